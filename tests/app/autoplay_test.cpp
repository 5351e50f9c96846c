// The autoplay bot on the fixture arena: it wins a mission through the named inputs alone, the
// run ends on time, the lines come in the order things happened, and bad arguments are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/bot.h"
#include "app/child_process.h"
#include "app/game_setup.h"
#include "platform/core/json_text.h"

namespace {

namespace fs = std::filesystem;

// The fixture arena: a walled floor with a cover wall, the full player rig and, for the
// mission with the shortest kill goal, four idle monsters.
constexpr const char* arena = "bot_arena";
constexpr int four_kill_mission = 15;

struct Played {
    int status;
    std::vector<std::string> lines;
    std::string errors;
};

Played play(app::AutoplayOptions options) {
    std::ostringstream out, err;
    int status = app::run_autoplay(options, out, err);
    Played r{status, {}, err.str()};
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

app::AutoplayOptions arena_mission() {
    app::AutoplayOptions o;
    o.scene = arena;
    o.mission = four_kill_mission;
    o.mission_given = true;
    o.max_seconds = 120;
    return o;
}

// The event word of a line ("kill", "win", ...) and its game time.
std::string event(const std::string& line) {
    std::smatch m;
    static const std::regex shape(R"(^t=\s*[0-9.]+\s+(\S+))");
    return std::regex_search(line, m, shape) ? m[1].str() : line.substr(0, line.find(' '));
}

double time_of(const std::string& line) { return std::stod(line.substr(2)); }

std::string field(const std::string& line, const std::string& name) {
    std::smatch m;
    std::regex pattern(name + "=(\\S+)");
    return std::regex_search(line, m, pattern) ? m[1].str() : "";
}

TEST(AutoplayTest, TheBotWinsTheMissionKillingEveryMonsterInTurn) {
    Played r = play(arena_mission());
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.lines.size(), 7u);
    std::vector<std::string> events;
    for (const std::string& l : r.lines) {
        std::string e = event(l);
        if (e != "hit" && e != "pickup") events.push_back(e);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start", "kill", "kill", "kill", "kill", "win",
                                                "summary"}));
    // The kill lines count the goal down, the clock only runs forward, and the win follows the
    // last kill after the level's pause before the win panel.
    std::vector<std::string> kills;
    double last = 0, last_kill = 0, win = 0;
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
        double t = time_of(r.lines[i]);
        EXPECT_GE(t, last) << r.lines[i];
        last = t;
        if (event(r.lines[i]) == "kill") {
            kills.push_back(field(r.lines[i], "left"));
            last_kill = t;
        }
        if (event(r.lines[i]) == "win") win = t;
    }
    EXPECT_EQ(kills, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_NEAR(win - last_kill, 2.0, 0.1);
    const std::string& summary = r.lines.back();
    EXPECT_EQ(field(summary, "mission"), "15");
    EXPECT_EQ(field(summary, "result"), "win");
    EXPECT_EQ(field(summary, "kills"), "4");
    EXPECT_EQ(field(summary, "health"), "100");
    EXPECT_NEAR(std::stod(field(summary, "time")), win, 0.01);
    // Four monsters of 100 health against 25 a round: at least sixteen rounds left the gun.
    EXPECT_GE(std::stoi(field(summary, "shots")), 16);
}

// The other fixtures: monsters that run at the player and strike (one kind strong enough to
// kill at a blow, for mission 17), a wounded player without regeneration beside a health box,
// and a pistol with one magazine and no reserve beside an ammunition box.
TEST(AutoplayTest, HitsPickupsAndTheEndingAreReportedAsTheyHappen) {
    struct Case {
        const char* scene;
        int mission;
        int status;
        const char* ending;
        bool hits;
        const char* pickup;  // the one box used, if any
        bool pickup_first;
    };
    const Case cases[] = {
        {"bot_brawl", 15, 0, "win", true, nullptr, false},
        {"bot_brawl", 17, 1, "death", true, nullptr, false},
        {"bot_wounded", 15, 0, "win", false, "health", true},
        // Twelve rounds and no reserve cannot kill four monsters: the win needs the ammo box.
        {"bot_scarce", 15, 0, "win", false, "ammo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " mission " + std::to_string(c.mission));
        app::AutoplayOptions o = arena_mission();
        o.scene = c.scene;
        o.mission = c.mission;
        Played r = play(o);
        EXPECT_EQ(r.status, c.status) << r.errors;
        ASSERT_GE(r.lines.size(), 3u);
        // The ending is the last event, once, with the summary after it.
        EXPECT_EQ(event(r.lines[r.lines.size() - 2]), c.ending);
        EXPECT_EQ(field(r.lines.back(), "result"), c.ending);
        std::vector<std::string> events;
        double last = 0;
        int last_health = 100, last_armour = 1000;
        for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
            events.push_back(event(r.lines[i]));
            double t = time_of(r.lines[i]);
            EXPECT_GE(t, last) << r.lines[i];
            last = t;
            if (events.back() == "hit") {
                // Each hit takes armour or health: neither ever comes back on a hit line.
                int health = std::stoi(field(r.lines[i], "health"));
                int armour = std::stoi(field(r.lines[i], "armour"));
                EXPECT_TRUE(health < last_health || armour < last_armour) << r.lines[i];
                last_health = health;
                last_armour = armour;
            }
        }
        EXPECT_EQ(std::count(events.begin(), events.end(), c.ending), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), "hit") > 0, c.hits);
        EXPECT_EQ(std::count(events.begin(), events.end(), "pickup"), c.pickup ? 1 : 0);
        for (size_t i = 0; c.pickup && i < events.size(); ++i) {
            if (events[i] == "pickup") EXPECT_EQ(field(r.lines[i], "box"), c.pickup);
        }
        if (c.pickup_first) {
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[1], "pickup");
        }
        if (std::string(c.ending) == "death") {
            EXPECT_EQ(field(r.lines.back(), "health"), "0");
            EXPECT_EQ(events[events.size() - 2], "hit");
        } else {
            EXPECT_EQ(field(r.lines.back(), "kills"), "4");
        }
    }
}

// The roaming kinds have no agent: the bot still finds and fights them, and their corpses'
// reports win the mission.
TEST(AutoplayTest, TheBotHuntsTheRoamingKindsToo) {
    app::AutoplayOptions o = arena_mission();
    o.scene = "Hra";
    o.mission = 19;  // giant rats
    Played r = play(o);
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(field(r.lines.back(), "result"), "win");
    EXPECT_EQ(field(r.lines.back(), "kills"), "7");
}

TEST(AutoplayTest, TheSameSeedPlaysTheSameGame) {
    Played a = play(arena_mission());
    Played b = play(arena_mission());
    EXPECT_EQ(a.lines, b.lines);
}

TEST(AutoplayTest, NobodyAtTheControlsRunsOutOfTimeAtTheGivenSecond) {
    struct Case {
        bool idle;
        float seconds;
    };
    // Idle for long enough to win; the bot itself stopped before it could have.
    for (Case c : {Case{true, 40}, Case{false, 3}}) {
        app::AutoplayOptions o = arena_mission();
        o.idle = c.idle;
        o.max_seconds = c.seconds;
        Played r = play(o);
        EXPECT_EQ(r.status, 1);
        ASSERT_GE(r.lines.size(), 3u);
        EXPECT_EQ(event(r.lines[r.lines.size() - 2]), "time-out");
        const std::string& summary = r.lines.back();
        EXPECT_EQ(field(summary, "result"), "time-out");
        EXPECT_NEAR(std::stod(field(summary, "time")), c.seconds, 0.021);
        EXPECT_EQ(field(summary, "kills"), "0");
        if (c.idle) EXPECT_EQ(field(summary, "shots"), "0");
    }
}

TEST(AutoplayTest, AWinIsStoredInTheGivenStore) {
    fs::path dir =
        fs::temp_directory_path() / ("sixtyhunts-autoplay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    app::AutoplayOptions o = arena_mission();
    o.prefs_file = dir / "prefs.json";
    ASSERT_EQ(play(o).status, 0);
    std::ifstream in(o.prefs_file);
    std::stringstream text;
    text << in.rdbuf();
    engine::Json stored = engine::parse_json_text(text.str());
    // The first-run values a fresh store starts from, then the win's pay on top.
    engine::Log log;
    engine::Prefs fresh(log);
    fresh.open_in_memory();
    app::run_start_blocks(fresh);
    EXPECT_EQ(stored["ints"]["level"], four_kill_mission);
    EXPECT_GE(stored["ints"]["money"].get<int>(), fresh.get_int("money") + 300) << text.str();
    EXPECT_GE(stored["floats"]["xp"].get<float>(), fresh.get_float("xp") + 300) << text.str();
    fs::remove_all(dir);
}

TEST(AutoplayTest, AScenesOrMissionThatDoesNotExistStopsWithExitTwo) {
    app::AutoplayOptions o = arena_mission();
    o.scene = "bot_nowhere";
    Played r = play(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_NE(r.errors.find("there is no scene \"bot_nowhere\""), std::string::npos) << r.errors;
    o = arena_mission();
    o.mission = 60;
    r = play(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("there is no mission 60"), std::string::npos) << r.errors;
}

TEST(AutoplayTest, ArgumentsAreReadOrRefusedWithAReason) {
    app::AutoplayOptions o;
    std::string error;
    ASSERT_TRUE(
        app::parse_autoplay_args({"--mission", "3", "--seed", "4294967295", "--prefs", "p.json",
                                  "--max-seconds", "2.5", "--scene", "bot_x", "--idle"},
                                 o, error))
        << error;
    EXPECT_EQ(o.mission, 3);
    EXPECT_TRUE(o.mission_given);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.prefs_file, "p.json");
    EXPECT_EQ(o.max_seconds, 2.5f);
    EXPECT_EQ(o.scene, "bot_x");
    EXPECT_TRUE(o.idle);
    // Without --scene the mission's own level plays, the one the main menu opens for it.
    EXPECT_TRUE(app::AutoplayOptions{}.scene.empty());
    const std::pair<int, const char*> levels[] = {{0, "Hra"},   {1, "Hra 2"}, {2, "Hra 3"},
                                                  {3, "Hra 4"}, {4, "Hra"},   {59, "Hra 4"}};
    for (auto [mission, scene] : levels) EXPECT_EQ(app::mission_scene(mission), scene) << mission;
    const std::vector<std::vector<std::string>> refused = {
        {"--mission"},
        {"--mission", "-1"},
        {"--mission", "3x"},
        {"--seed", "4294967296"},
        {"--max-seconds", "0"},
        {"--max-seconds", "nan"},
        {"--max-seconds", "1e9"},
        {"--scene", "../secrets"},
        {"--scene", ""},
        {"--prefs"},
        {"--fly"},
        {"Hra"},
    };
    for (const auto& args : refused) {
        app::AutoplayOptions any;
        std::string why;
        EXPECT_FALSE(app::parse_autoplay_args(args, any, why)) << args[0];
        EXPECT_FALSE(why.empty()) << args[0];
    }
}

TEST(AutoplayTest, TheExecutableReportsTheEndingByItsExitStatus) {
    fs::path dir =
        fs::temp_directory_path() / ("sixtyhunts-autoplay-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tmp");
    std::vector<std::string> env = {"TMPDIR=" + (dir / "tmp").string(), "SDL_AUDIODRIVER=dummy"};
    testing_support::Ended win =
        testing_support::run_binary({"autoplay", "--scene", arena, "--mission", "15"}, env);
    EXPECT_EQ(win.status, 0) << win.output;
    EXPECT_NE(win.output.find("result=win"), std::string::npos) << win.output;
    testing_support::Ended idle = testing_support::run_binary(
        {"autoplay", "--scene", arena, "--mission", "15", "--idle", "--max-seconds", "5"}, env);
    EXPECT_EQ(idle.status, 1) << idle.output;
    EXPECT_NE(idle.output.find("result=time-out"), std::string::npos) << idle.output;
    testing_support::Ended missing =
        testing_support::run_binary({"autoplay", "--scene", "bot_nowhere"}, env);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("there is no scene \"bot_nowhere\""), std::string::npos)
        << missing.output;
    testing_support::Ended bad = testing_support::run_binary({"autoplay", "--seed", "x"}, env);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("usage: sixtyhunts autoplay"), std::string::npos) << bad.output;
    // The fresh stores went with their runs.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    fs::remove_all(dir);
}

// The shipped first mission on its own map: with the starting loadout the bot wins it for at
// least two seeds of three.
TEST(AutoplayTest, TheBotWinsTheFirstMissionOfTheGameForMostSeeds) {
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    int wins = 0;
    std::string outputs;
    for (const char* seed : {"1", "2", "3"}) {
        testing_support::Ended run =
            testing_support::run_binary({"autoplay", "--mission", "0", "--seed", seed}, env);
        ASSERT_NE(run.status, 2) << run.output;
        wins += run.status == 0;
        outputs += run.output;
    }
    EXPECT_GE(wins, 2) << outputs;
}

// Started with no command and no display, the game plays its first mission headless.
TEST(AutoplayTest, WithoutADisplayTheBotPlaysTheFirstMission) {
    testing_support::Ended run =
        testing_support::run_binary({}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"});
    EXPECT_NE(run.output.find("summary  mission=0"), std::string::npos) << run.output;
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.output;
}

}  // namespace
