// The advert layer's settings file: defaults, what it may set, what it refuses, and the shipped
// file.
#include "menus/ads_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/temp_folder.h"
#include "support/test_world.h"

namespace {

// These values apply when no file is read or when it leaves a key out, so they must be usable
// placement names by themselves.
TEST(AdsSettings, DefaultsAreThePlacementNames) {
    game::AdsSettings s;
    EXPECT_EQ(s.interstitial_android, "Interstitial_Android");
    EXPECT_EQ(s.interstitial_ios, "Interstitial_iOS");
    EXPECT_EQ(s.rewarded_android, "Rewarded_Android");
    EXPECT_EQ(s.rewarded_ios, "Rewarded_iOS");
    EXPECT_TRUE(s.test_mode);
}

TEST(AdsSettings, ReadsEveryKey) {
    game::AdsSettings s;
    std::string error;
    ASSERT_TRUE(game::parse_ads_settings(R"({"android_game_id": "111", "ios_game_id": "222",
        "test_mode": false, "interstitial_android": "I_A", "rewarded_android": "R-A",
        "orvel_app_id": "3333333",
        "promoted_games": [{"name": "One", "application_id": "com.x.one"}]})",
                                         s, error))
        << error;
    EXPECT_EQ(s.android_game_id, "111");
    EXPECT_EQ(s.ios_game_id, "222");
    EXPECT_FALSE(s.test_mode);
    // The two short ids also show that an underscore and a hyphen are both accepted in an id.
    EXPECT_EQ(s.interstitial_android, "I_A");
    // This key is absent from the text. Parsing changes what the file names and leaves the other
    // fields as they were.
    EXPECT_EQ(s.interstitial_ios, "Interstitial_iOS");
    EXPECT_EQ(s.rewarded_android, "R-A");
    EXPECT_EQ(s.orvel_app_id, "3333333");
    ASSERT_EQ(s.promoted_games.size(), 1u);
    EXPECT_EQ(s.promoted_games[0].application_id, "com.x.one");
}

TEST(AdsSettings, RefusesBadFilesWholeAndKeepsWhatWasThere) {
    // The cases run from text that is not an object through unknown keys, empty or malformed ids
    // and wrong value types to faults inside a promoted game.
    const char* bad[] = {
        "",
        "[]",
        R"({"android_game_id": "1", "colour": "red"})",
        R"({"android_game_id": ""})",
        R"({"android_game_id": "1 2"})",
        R"({"rewarded_android": "Rewarded\u0000"})",
        R"({"test_mode": 1})",
        R"({"orvel_app_id": 1234567})",
        R"({"promoted_games": {}})",
        R"({"promoted_games": [{"name": "A"}]})",
        R"({"promoted_games": [{"name": "A", "application_id": "com..a"}]})",
        R"({"promoted_games": [{"name": "A", "application_id": "market://x"}]})",
        R"({"promoted_games": [{"name": "", "application_id": "com.a"}]})",
        R"({"promoted_games": [{"name": "A", "application_id": "com.a", "x": 1}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        game::AdsSettings s;
        // Several texts hold a good android_game_id before or beside the fault. The mark must
        // survive those too, so nothing may be stored until the whole file has passed.
        s.android_game_id = "kept";
        std::string error;
        EXPECT_FALSE(game::parse_ads_settings(text, s, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(s.android_game_id, "kept");
    }
}

TEST(AdsSettings, ShippedFileIsValid) {
    auto world = testing_support::quiet_world();
    std::ifstream in(world->content_file(std::string(game::ads_settings_file)));
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    game::AdsSettings s;
    std::string error;
    ASSERT_TRUE(game::parse_ads_settings(text.str(), s, error)) << error;
    // A file may leave keys out and still parse, so the values the game needs are checked one by
    // one.
    EXPECT_FALSE(s.android_game_id.empty());
    EXPECT_FALSE(s.orvel_app_id.empty());
    EXPECT_FALSE(s.promoted_games.empty());
}

TEST(AdsSettings, DamagedOverlayIsOneWarningAndTheDefaults) {
    // Declared before the world, so the folder is deleted after the world that reads from it has
    // gone.
    app::TempFolder folder{"sixtyhunts-ads-settings-"};
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // world looks for it.
    std::ofstream(folder.path() / game::ads_settings_file) << R"({"android_game_id": 5})";
    engine::WorldOptions options;
    options.echo_log = false;
    options.overlay_dirs.push_back(folder.path());
    auto world = app::make_world(options);
    game::AdsSettings s = game::read_ads_settings(*world);
    // The empty id shows that the overlay's file takes the place of the shipped one as a whole: a
    // damaged overlay does not fall back to the shipped id.
    EXPECT_EQ(s.android_game_id, "");
    EXPECT_EQ(world->log().count(engine::LogLevel::warning), 1u);
}

}  // namespace
