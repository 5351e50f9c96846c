// When the preference store reaches the disk: at most once a second of real time while a fight
// writes every frame, at once at checkpoints (scene switch, pause, win, loss, another file, the
// end of a run), failed saves retried once a second, and a game killed at any instant leaves a
// file that holds the last checkpoint or later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/scenario.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::Prefs;
using player::playercontroller;

// What another reader finds in the file now: it must open it as it is, without a warning.
int32_t read_back(const fs::path& file, const char* key) {
    engine::Log log;
    log.set_echo(false);
    Prefs reader(log);
    EXPECT_TRUE(reader.open(file));
    EXPECT_EQ(log.count(LogLevel::warning), 0u);
    return reader.get_int(key);
}

class PrefsDurabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-durable-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A new world whose store is a new file.
    Prefs& fresh_world() {
        fs::remove(file);
        world = testing_support::quiet_world();
        EXPECT_TRUE(world->prefs().open(file));
        return world->prefs();
    }

    int32_t on_disk(const char* key) const { return read_back(file, key); }

    // Writes a key every frame, as a fight does, until the store has just been saved, so that
    // the next second has no save due.
    void fight_until_saved() {
        Prefs& prefs = world->prefs();
        const int64_t saved = prefs.durable_writes();
        for (int frame = 0; frame < 200 && prefs.durable_writes() == saved; ++frame) {
            prefs.set_int("hits", prefs.get_int("hits") + 1);
            world->step();
        }
        ASSERT_GT(prefs.durable_writes(), saved);
    }

    std::unique_ptr<engine::World> world;
    fs::path dir;
    fs::path file;
};

struct Fight {
    const char* what;
    float time_scale;
    float frame_time;
};

TEST_F(PrefsDurabilityTest, AFightWritingEveryFrameSavesAboutOnceASecond) {
    // A paused or frozen game keeps saving: the second is one of real time.
    const Fight fights[] = {{"60 frames a second", 1, 1.0f / 60},
                            {"frozen", 0, 1.0f / 60},
                            {"slow motion at 144 frames a second", 0.25f, 1.0f / 144}};
    for (const Fight& fight : fights) {
        SCOPED_TRACE(fight.what);
        Prefs& prefs = fresh_world();
        world->set_time_scale(fight.time_scale);
        const int frames = static_cast<int>(std::lround(10 / fight.frame_time));
        const int64_t before = prefs.durable_writes();
        for (int frame = 1; frame <= frames; ++frame) {
            prefs.set_int("utok", frame % 2);
            prefs.set_int("hits", frame);
            world->step(fight.frame_time);
            // Reads see every write at once.
            ASSERT_EQ(prefs.get_int("hits"), frame);
        }
        const int64_t writes = prefs.durable_writes() - before;
        EXPECT_GE(writes, 9);
        EXPECT_LE(writes, 11);
        // The file is never more than a second behind.
        const int second = static_cast<int>(std::lround(1 / fight.frame_time));
        EXPECT_GE(on_disk("hits"), frames - second - 1);
        // Once the writes stop, the last values reach the file within a second.
        world->step_frames(second + 1, fight.frame_time);
        EXPECT_EQ(on_disk("hits"), frames);
        EXPECT_EQ(prefs.durable_writes() - before, writes + 1);
        EXPECT_FALSE(prefs.dirty());
        // Nothing changed, nothing written.
        world->step_frames(3 * second, fight.frame_time);
        EXPECT_EQ(prefs.durable_writes() - before, writes + 1);
    }
}

struct Checkpoint {
    const char* what;
    std::function<void(engine::World&, playercontroller&)> act;
    // A scene load shows its progress for a frame, then switches.
    int frames = 1;
};

TEST_F(PrefsDurabilityTest, CheckpointsSaveAtOnce) {
    const Checkpoint checkpoints[] = {
        {"scene switch",
         [](engine::World& w, playercontroller&) { w.load_scene("vitals_fixture"); }, 2},
        {"restart", [](engine::World&, playercontroller& pc) { pc.restart(); }, 2},
        {"scene loaded at once",
         [](engine::World& w, playercontroller&) { w.load_scene_now("vitals_fixture"); }},
        {"pause", [](engine::World&, playercontroller& pc) { pc.pause(); }},
        {"win", [](engine::World&, playercontroller& pc) { pc.konec(); }},
        {"loss",
         [](engine::World&, playercontroller& pc) {
             pc.ARpoints = 0;
             pc.entity().send_message("Damage", 5000.0f);
         }},
    };
    for (const Checkpoint& checkpoint : checkpoints) {
        SCOPED_TRACE(checkpoint.what);
        Prefs& prefs = fresh_world();
        prefs.set_int("money", 1000);
        world->load_scene_now("vitals_fixture");
        world->step();
        auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
        fight_until_saved();
        prefs.set_int("marker", 7);
        checkpoint.act(*world, *pc);
        world->step_frames(checkpoint.frames);
        EXPECT_EQ(on_disk("marker"), 7);
        EXPECT_EQ(on_disk("hits"), prefs.get_int("hits"));
        EXPECT_EQ(on_disk("money"), prefs.get_int("money"));
    }
}

TEST_F(PrefsDurabilityTest, AStoreThatCannotBeSavedIsRetriedOnceASecond) {
    engine::Log log;
    log.set_echo(false);
    Prefs prefs(log);
    // A plain file where the store's folder should be: no save can succeed.
    const fs::path blocker = dir / "folder";
    std::ofstream(blocker) << "in the way";
    ASSERT_TRUE(prefs.open(blocker / "prefs.json"));
    prefs.set_int("level", 3);
    prefs.flush_if_due(0.0);
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(log.count(LogLevel::error), 1u);
    fs::remove(blocker);
    prefs.flush_if_due(0.5);
    EXPECT_TRUE(prefs.dirty());
    EXPECT_FALSE(fs::exists(blocker / "prefs.json"));
    prefs.flush_if_due(1.0);
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(prefs.durable_writes(), 1);
    EXPECT_TRUE(fs::exists(blocker / "prefs.json"));
}

TEST_F(PrefsDurabilityTest, ACheckpointWithNothingChangedWritesNothing) {
    Prefs& prefs = fresh_world();
    EXPECT_TRUE(prefs.checkpoint());
    EXPECT_EQ(prefs.durable_writes(), 0);
    EXPECT_FALSE(fs::exists(file));
    prefs.set_int("level", 2);
    EXPECT_TRUE(prefs.checkpoint());
    EXPECT_TRUE(prefs.checkpoint());
    EXPECT_EQ(prefs.durable_writes(), 1);
    EXPECT_EQ(on_disk("level"), 2);
}

// Changes made within the last second are not lost when the store moves to another file or
// the scenario runner ends.
TEST_F(PrefsDurabilityTest, SwitchingFilesAndEndingARunSaveWhatChanged) {
    const fs::path other = dir / "other.json";
    {
        app::ScenarioOptions options;
        options.prefs_file = file;
        std::ostringstream out;
        app::ScenarioRunner runner(options, out);
        std::istringstream script(
            "pref set int level 1\nstep\npref set int level 2\nstep\n"
            "prefs " +
            other.string() +
            "\npref set int level 5\nstep\n"
            "pref set int level 6\nstep\n");
        ASSERT_EQ(runner.run(script), 0);
        EXPECT_EQ(on_disk("level"), 2);
    }
    file = other;
    EXPECT_EQ(on_disk("level"), 6);
}

// The scenario for the killed game: a counter written every frame, and a scene load (a
// checkpoint) every `every` frames, followed by a query that prints the counter it saved.
std::string counting_scenario(int frames, int every) {
    std::string text = "seed 1\n";
    for (int frame = 1; frame <= frames; ++frame) {
        text += "pref set int counter " + std::to_string(frame) + "\nstep\n";
        if (frame % every == 0) text += "load vitals_fixture\npref counter\n";
    }
    return text;
}

// The counter of the last checkpoint the run printed, 0 when none.
int32_t last_checkpoint(const fs::path& output) {
    std::ifstream in(output);
    int32_t counter = 0;
    for (std::string line; std::getline(in, line);) {
        // The line being written when the kill came may be cut short.
        const auto reply = nlohmann::json::parse(line, nullptr, false);
        if (reply.is_object() && reply.value("key", "") == "counter") counter = reply["int"];
    }
    return counter;
}

size_t lines_in(const fs::path& output) {
    std::ifstream in(output);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

TEST_F(PrefsDurabilityTest, AGameKilledAtAnyInstantLeavesTheLastCheckpointOrLater) {
    constexpr int frames = 6000;
    const fs::path scenario = dir / "count.sim";
    const fs::path output = dir / "out.jsonl";
    std::ofstream(scenario) << counting_scenario(frames, 150);
    std::mt19937 random(20240612);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(file);
        // Some kills come at start-up, the others after a few checkpoints.
        const size_t wait_for = std::uniform_int_distribution<size_t>(0, 3)(random);
        const auto pause =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 15000)(random));
        const int in = ::open(scenario.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(in, 0);
            ::dup2(out, 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(SIXTYHUNTS_BINARY, SIXTYHUNTS_BINARY, "sim", "--prefs", file.c_str(), "-",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in);
        ::close(out);
        // Never wait long for the checkpoints, so that a loaded machine cannot stall the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lines_in(output) < wait_for && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(pause);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
            << "sim ended with status " << WEXITSTATUS(status);

        const int32_t checkpoint = last_checkpoint(output);
        if (!fs::exists(file)) {
            EXPECT_EQ(checkpoint, 0) << "a checkpoint passed but there is no file";
            continue;
        }
        const int32_t counter = read_back(file, "counter");
        EXPECT_GE(counter, 1);
        EXPECT_LE(counter, frames);
        EXPECT_GE(counter, checkpoint);
    }
}

}  // namespace
