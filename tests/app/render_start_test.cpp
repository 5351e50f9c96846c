// `play` as a user starts it on a fresh install: before the first scene the store gets the
// first-run and control-settings values, and a store that already has a player's values keeps
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/child_process.h"
#include "app/game_setup.h"

namespace {

namespace fs = std::filesystem;

class PlayStart : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sixtyhunts-playstart-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays a few frames of the range (or of the game's own start, with no scene named) on the
    // store in `prefs` (through $SIXTYHUNTS_PREFS) and returns what the store holds afterwards.
    nlohmann::json play(const fs::path& prefs, bool range = true) {
        std::vector<std::string> args{"play",     "--frames", range ? "3" : "30", "--width", "160",
                                      "--height", "100"};
        // The game's own start runs on the shipped content alone, without the tests' fixtures.
        if (range) args.insert(args.end(), {"--scene", "test_range"});
        else args.insert(args.end(), {"--content", app::default_content_dir().string()});
        testing_support::Ended e = testing_support::run_binary(
            args, {"SIXTYHUNTS_PREFS=" + prefs.string(), "XDG_DATA_HOME=" + (dir / "data").string(),
                   "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"});
        if (e.status != 0 && e.output.find("no OpenGL context") != std::string::npos) {
            skipped = e.output;
            return {};
        }
        EXPECT_EQ(e.status, 0) << e.output;
        std::ifstream in(prefs);
        return nlohmann::json::parse(in, nullptr, false);
    }
    fs::path dir;
    std::string skipped;
};

TEST_F(PlayStart, AFreshInstallGetsTheFirstRunValues) {
    nlohmann::json stored = play(dir / "prefs.json");
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(stored.is_object()) << stored;
    EXPECT_EQ(stored["floats"]["audio"], 1.0);
    EXPECT_EQ(stored["floats"]["Yosa"], 60.0);
    EXPECT_EQ(stored["floats"]["Xosa"], 60.0);
    EXPECT_EQ(stored["ints"]["firstweapon"], 0);
    EXPECT_EQ(stored["ints"]["secondweapon"], 2);
    EXPECT_EQ(stored["ints"]["thirdweapon"], 4);
    EXPECT_EQ(stored["ints"]["money"], 1000);
    EXPECT_EQ(stored["ints"]["4"], 1);
}

// With no scene named, the loading screen leads to the main menu, whose banner leaves its mark.
TEST_F(PlayStart, TheGameOpensOnTheLoadingScreenThatLeadsToTheMenu) {
    nlohmann::json stored = play(dir / "prefs.json", false);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(stored.is_object()) << stored;
    EXPECT_EQ(stored["ints"]["Updatedeletes"], 1);
    EXPECT_EQ(stored["ints"]["thirdweapon"], 4);
    EXPECT_EQ(stored["floats"]["audio"], 1.0);
}

TEST_F(PlayStart, APlayersValuesAreKept) {
    fs::path prefs = dir / "prefs.json";
    std::ofstream(prefs) << R"({"format": "sixtyhunts-prefs", "version": 1,
        "ints": {"ad": 0, "firstweapon": 3, "money": 55},
        "floats": {"Yosa": 30.0, "audio": 0.25}})";
    nlohmann::json stored = play(prefs);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(stored.is_object()) << stored;
    EXPECT_EQ(stored["floats"]["audio"], 0.25);
    EXPECT_EQ(stored["floats"]["Yosa"], 30.0);
    EXPECT_FALSE(stored["floats"].contains("Xosa"));
    EXPECT_EQ(stored["ints"]["firstweapon"], 3);
    EXPECT_EQ(stored["ints"]["money"], 55);
    EXPECT_FALSE(stored["ints"].contains("secondweapon"));
}

}  // namespace
