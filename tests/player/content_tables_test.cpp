// The mission table and the ammunition gains come from content: what the shipped files hold, what
// a damaged file does to a world, and which texts the readers refuse.
#include "player/content_tables.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/temp_folder.h"
#include "support/test_world.h"

namespace {

using player::ContentTableError;

// Only the kill goals repeat: row 30 asks for 7 kills like row 0 but has monster 30, since the
// monster number is the row's own index. Labels carry a leading space, so text placed before them
// needs none.
TEST(ContentTables, TheShippedMissionTableHasSixtyRowsRepeatingTheFirstThirtyGoals) {
    auto world = testing_support::quiet_world();
    const auto& missions = player::content_tables(*world).missions;
    // Assert rather than expect, because the fixed indexes below, up to 59, would run past a
    // shorter table.
    ASSERT_EQ(missions.size(), 60u);
    const int kills[30] = {7, 8, 8, 5, 6, 7, 6, 8, 7, 5, 8, 6, 5, 6, 5,
                           4, 8, 4, 5, 7, 8, 7, 5, 6, 5, 6, 7, 8, 5, 6};
    for (size_t i = 0; i < missions.size(); ++i) {
        EXPECT_EQ(missions[i].kills, kills[i % 30]) << i;
        EXPECT_EQ(missions[i].monster, static_cast<int>(i)) << i;
        EXPECT_EQ(missions[i].label.front(), ' ') << i;
    }
    EXPECT_EQ(missions[0].label, " fat ogres");
    EXPECT_EQ(missions[29].label, " crascs");
    EXPECT_EQ(missions[59].label, " manticoras");
}

// The class gains are compared place by place, so moving a row in the content file fails this test
// even when its values are unchanged. Names must match in case too, as in "FlameThrower" and
// "minigun".
TEST(ContentTables, TheShippedGainsKeepTheirOrder) {
    auto world = testing_support::quiet_world();
    const auto& ammo = player::content_tables(*world).ammo;
    ASSERT_EQ(ammo.by_weapon_name.size(), 9u);
    const std::pair<const char*, int> classes[] = {
        {"shotgun", 25},  {"revolver", 25}, {"machinegun", 100}, {"FlameThrower", 50},
        {"minigun", 100}, {"sniper", 25},   {"crossbow", 25},    {"RPG", 10},
        {"slugger", 50},  {"Thumper", 25},  {"pulser", 50}};
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(ammo.by_class.size(), std::size(classes));
    for (size_t i = 0; i < std::size(classes); ++i) {
        EXPECT_EQ(ammo.by_class[i].name, classes[i].first);
        EXPECT_EQ(ammo.by_class[i].gain, classes[i].second);
    }
}

// The two files stand or fall separately. The mission row lacks its label, so the whole mission
// table is empty and the log names the file, the row counted from 0 and the field. The world is
// still made, and the valid ammunition file beside it loads its one gain.
TEST(ContentTables, ADamagedTableIsAnErrorAndLeavesTheMissionsEmpty) {
    app::TempFolder folder("sixtyhunts-tables-");
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // make_world reads the folder.
    std::ofstream(folder.path() / "missions.json")
        << R"({"missions": [{"kills": 7, "monster": 0}]})";
    std::ofstream(folder.path() / "ammo_gains.json")
        << R"({"reference_firearms": [{"weapon": "arms@pistol", "gain": 25}], "weapon_classes": []})";
    engine::WorldOptions options;
    options.echo_log = false;
    options.content_dir = folder.path();
    auto world = app::make_world(options);
    EXPECT_TRUE(player::content_tables(*world).missions.empty());
    EXPECT_TRUE(world->log().contains("missions.json: mission 0: missing \"label\""));
    ASSERT_EQ(player::content_tables(*world).ammo.by_weapon_name.size(), 1u);
    EXPECT_EQ(player::content_tables(*world).ammo.by_weapon_name[0].gain, 25);
}

TEST(ContentTables, TheReadersRefuseWhatTheGameCannotUse) {
    // Each pair is a text and a part of the message it must cause. The monster number
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, and must be
    // reported as out of range instead of wrapping round.
    const std::pair<const char*, const char*> missions[] = {
        {"", "syntax"},
        {"[]", "expected an object at the top"},
        {"{}", "top: missing \"missions\""},
        {R"({"missions": {}})", "\"missions\" is not a list"},
        {R"({"missions": [3]})", "mission 0: not an object"},
        {R"({"missions": [{"kills": 1.5, "monster": 0, "label": ""}]})",
         "mission 0: \"kills\" is not a whole number"},
        {R"({"missions": [{"kills": -1, "monster": 0, "label": ""}]})",
         "mission 0: \"kills\" must be 0 to 1000000"},
        {R"({"missions": [{"kills": 1, "monster": 18446744073709551615, "label": ""}]})",
         "mission 0: \"monster\" must be 0 to 1000000"},
        {R"({"missions": [{"kills": 1, "monster": 0, "label": 4}]})",
         "mission 0: \"label\" is not text"},
    };
    for (auto [text, want] : missions) {
        try {
            player::parse_missions(text);
            // Reached only when the reader did not throw; it records the failure and lets the
            // remaining texts run.
            ADD_FAILURE() << "accepted " << text;
        } catch (const ContentTableError& e) {
            EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
        }
    }
    // The first text lacks the "weapon_classes" list; the second has both lists but a gain of two
    // million. Only the error's type is checked here, not its message.
    EXPECT_THROW(player::parse_ammo_gains(R"({"reference_firearms": []})"), ContentTableError);
    EXPECT_THROW(
        player::parse_ammo_gains(
            R"({"reference_firearms": [{"weapon": "x", "gain": 2000000}], "weapon_classes": []})"),
        ContentTableError);
    // A valid text shows the reader does not refuse everything. Zero kills is allowed, and monster
    // 3 in row 0 shows that the reader itself does not tie the monster number to the row.
    auto fine =
        player::parse_missions(R"({"missions": [{"kills": 0, "monster": 3, "label": " x"}]})");
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_EQ(fine[0].monster, 3);
}

}  // namespace
