// The campaign through the real loop: missions played in turn from a menu with the weapon shop,
// the coins won spent in the shop and the loadout set there, the store left consistent, a lost
// mission tried again, and the campaign's arguments read or refused.
#include "app/campaign.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "app/bot.h"
#include "app/game_setup.h"
#include "menus/game_manager.h"
#include "menus/pref_keys.h"
#include "menus/shop_catalog.h"
#include "platform/core/json_text.h"
#include "platform/core/prefs.h"
#include "support/fixture_setup.h"

namespace {

namespace fs = std::filesystem;

struct Campaigned {
    int status;
    app::CampaignResult result;
    std::string output;
    std::string errors;
};

Campaigned campaign(app::AutoplayOptions o) {
    o.campaign = true;
    std::ostringstream out, err;
    Campaigned c;
    c.status = app::run_campaign(o, out, err, &c.result);
    c.output = out.str();
    c.errors = err.str();
    return c;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The map the menu opens for the mission, or "Hra" standing in while that map is not there.
std::string expected_map(int mission) {
    std::string planned(*game::mission_scene(mission));
    return fs::exists(app::default_content_dir() / "scenes" / (planned + ".json")) ? planned
                                                                                   : "Hra";
}

std::vector<app::WeaponRating> shipped_ratings() {
    return app::rate_weapons(read_text(app::default_content_dir() / "weapons.json"));
}

// A store in a scratch folder the test reads afterwards.
struct Store {
    Store() {
        dir = fs::temp_directory_path() /
              ("campaign_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir);
        file = dir / "prefs.json";
    }
    ~Store() { fs::remove_all(dir); }
    fs::path dir, file;
    static inline int counter = 0;
};

// Three missions from a fresh install: every row in order on a map that exists, the coins won
// spent in the shop on weapons the player level allows, the loadout moved to them, and every
// coin accounted for in the store.
TEST(CampaignTest, ThreeMissionsSpendTheirWinningsInTheShop) {
    Store store;
    app::AutoplayOptions o;
    o.from = 0;
    o.to = 2;
    o.seed = 4;
    o.max_seconds = 400;
    o.prefs_file = store.file;
    Campaigned c = campaign(o);
    ASSERT_NE(c.status, 2) << c.errors;
    ASSERT_EQ(c.result.rows.size(), 3u) << c.output;
    EXPECT_GE(c.result.won, 2) << c.output;
    // The table: a header, a row per mission, the summary.
    std::istringstream lines(c.output);
    std::vector<std::string> table;
    for (std::string l; std::getline(lines, l);) table.push_back(l);
    ASSERT_EQ(table.size(), 5u) << c.output;
    EXPECT_EQ(table.front().rfind("mission  map", 0), 0u) << table.front();
    EXPECT_EQ(table.back().rfind("summary  won=", 0), 0u) << table.back();
    EXPECT_NE(table.back().find("speed-up="), std::string::npos);

    engine::Log log;
    engine::Prefs prefs(log);
    ASSERT_TRUE(prefs.open(store.file)) << store.file;
    const std::vector<app::WeaponRating> ratings = shipped_ratings();
    const game::ShopCatalog shop =
        game::parse_shop_catalog(read_text(app::default_content_dir() / "weapons.json"));
    const engine::Json missions =
        engine::parse_json_text(read_text(app::default_content_dir() / "missions.json"));
    int before = 1000;  // the first-run coins
    std::set<int> bought;
    for (size_t m = 0; m < c.result.rows.size(); ++m) {
        const app::CampaignRow& row = c.result.rows[m];
        SCOPED_TRACE("mission " + std::to_string(m) + ": " + table[m + 1]);
        EXPECT_EQ(row.mission, static_cast<int>(m));
        // A win takes the mission's whole kill goal.
        if (row.won) EXPECT_EQ(row.kills, missions["missions"][m]["kills"].get<int>());
        EXPECT_EQ(row.map, expected_map(static_cast<int>(m)));
        EXPECT_EQ(table[m + 1].find(std::to_string(m)), table[m + 1].find_first_not_of(' '));
        // Where the menu's map is not there yet the row says so.
        if (row.map != *game::mission_scene(static_cast<int>(m)))
            EXPECT_NE(row.note.find("missing, played on Hra"), std::string::npos);
        // Every coin: the balance after the mission is the one before, less the shop's prices,
        // plus the win's pay of 300 to 899 coins (nothing for a loss).
        int paid = 0;
        for (int w : row.bought) {
            EXPECT_TRUE(bought.insert(w).second) << "bought twice: " << w;
            EXPECT_EQ(prefs.get_int(game::weapon_owned_key(w)), 1) << w;
            EXPECT_GT(ratings[static_cast<size_t>(w)].score, 0) << w;
            paid += shop.rows[static_cast<size_t>(w)].price;
        }
        int pay = row.money - (before - paid);
        if (row.won) {
            EXPECT_GE(pay, 300);
            EXPECT_LE(pay, 899);
        } else {
            EXPECT_EQ(pay, 0);
        }
        before = row.money;
        EXPECT_GE(row.tries, 1);
        EXPECT_LE(row.tries, 3);
        // Every try but a winning last one was lost.
        EXPECT_LE(row.deaths, row.won ? row.tries - 1 : row.tries);
    }
    EXPECT_EQ(prefs.get_int(game::pref::coins), c.result.rows.back().money);
    // At least one weapon was bought and put into the loadout.
    EXPECT_GE(c.result.bought, 1) << c.output;
    EXPECT_GE(c.result.loadout_changes, 1) << c.output;
    int slots[3] = {prefs.get_int(game::pref::first_weapon),
                    prefs.get_int(game::pref::second_weapon),
                    prefs.get_int(game::pref::third_weapon)};
    std::set<int> distinct(slots, slots + 3);
    EXPECT_EQ(distinct.size(), 3u);
    for (int w : slots) EXPECT_EQ(prefs.get_int(game::weapon_owned_key(w)), 1) << w;
    EXPECT_TRUE(std::any_of(slots, slots + 3, [&](int w) { return bought.count(w) > 0; }));
}

// A mission not won in time is restarted, up to three tries in all, and then counted as lost;
// the campaign goes on to the next mission from the menu.
TEST(CampaignTest, ALostMissionIsTriedThreeTimesThenTheCampaignGoesOn) {
    app::AutoplayOptions o;
    o.from = 0;
    o.to = 1;
    o.max_seconds = 4;
    Campaigned c = campaign(o);
    ASSERT_EQ(c.status, 1) << c.output << c.errors;
    ASSERT_EQ(c.result.rows.size(), 2u) << c.output;
    for (const app::CampaignRow& row : c.result.rows) {
        EXPECT_FALSE(row.won);
        EXPECT_EQ(row.tries, 3);
        EXPECT_EQ(row.map, expected_map(row.mission));
        // Three tries of four seconds each, and no more.
        EXPECT_NEAR(row.game_seconds, 12, 0.1) << row.note;
        EXPECT_NE(row.note.find("time-out"), std::string::npos) << row.note;
    }
    EXPECT_EQ(c.result.lost, 2);
    EXPECT_NE(c.output.find("summary  won=0/2  lost=2  tries=6"), std::string::npos) << c.output;
    // Passed once no win is asked for.
    o.min_wins = 0;
    o.to = 0;
    EXPECT_EQ(campaign(o).status, 0);
}

// A death is restarted too: mission 32 with the first-run loadout kills the bot, and every try
// after a death starts the mission afresh; a lost mission pays nothing.
TEST(CampaignTest, ADeathIsFollowedByARestartOfTheSameMission) {
    Store store;
    app::AutoplayOptions o;
    o.from = 32;
    o.to = 32;
    o.max_seconds = 120;
    o.prefs_file = store.file;
    Campaigned c = campaign(o);
    ASSERT_NE(c.status, 2) << c.errors;
    ASSERT_EQ(c.result.rows.size(), 1u);
    const app::CampaignRow& row = c.result.rows.front();
    EXPECT_GE(row.deaths, 1) << c.output;
    EXPECT_GE(row.tries, row.deaths + (row.won ? 1 : 0)) << c.output;
    EXPECT_GE(row.tries, 2) << c.output;
    if (!row.won) {
        EXPECT_EQ(row.tries, 3);
        EXPECT_EQ(row.money, 1000);
        EXPECT_FLOAT_EQ(row.xp, 1000);
    }
    engine::Log log;
    engine::Prefs prefs(log);
    ASSERT_TRUE(prefs.open(store.file));
    EXPECT_EQ(prefs.get_int(game::pref::mission), 32);
}

// The bot's choice in the shop: the firearms it fights with rate above the pistol it starts
// with, the weapons it cannot aim (melee, launchers) not at all; the loadout keeps a wanted
// weapon in its slot so that the shop never refuses a slot change.
TEST(CampaignTest, TheBotRatesTheFirearmsAndKeepsWeaponsInTheirSlots) {
    const std::vector<app::WeaponRating> r = shipped_ratings();
    ASSERT_EQ(r.size(), 23u);
    EXPECT_EQ(r[1].score, 0);            // knife
    EXPECT_EQ(r[22].score, 0);           // rocket launcher
    EXPECT_GT(r[9].score, r[0].score);   // rifle over pistol
    EXPECT_GT(r[18].score, r[2].score);  // machine gun over the submachine gun
    std::vector<bool> owned(23, false);
    owned[0] = owned[2] = owned[4] = owned[9] = true;
    // The rifle takes the place of the weakest, the two others stay where they are.
    const int start[3] = {0, 2, 4};
    std::vector<int> want = app::wanted_loadout(r, owned, start);
    EXPECT_EQ(std::count(want.begin(), want.end(), 9), 1);
    EXPECT_EQ(std::set<int>(want.begin(), want.end()).size(), 3u);
    for (int s = 0; s < 3; ++s)
        if (want[static_cast<size_t>(s)] != 9) EXPECT_EQ(want[static_cast<size_t>(s)], start[s]);
    // With fewer than three weapons nothing moves.
    std::vector<bool> two(23, false);
    two[0] = two[2] = true;
    EXPECT_EQ(app::wanted_loadout(r, two, start), (std::vector<int>{0, 2, 4}));
    // A table it cannot read rates nothing.
    EXPECT_TRUE(app::rate_weapons("{ not json").empty());
    EXPECT_TRUE(app::rate_weapons("{\"weapons\": 3}").empty());
}

struct ArgumentCase {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
};

TEST(CampaignTest, CampaignArgumentsAreReadOrRefusedWithAReason) {
    const ArgumentCase cases[] = {
        {{"--campaign"}, ""},
        {{"--campaign", "--from", "3", "--to", "7", "--min-wins", "4", "--seed", "9"}, ""},
        {{"--campaign", "--max-seconds", "90"}, ""},
        {{"--campaign", "--from", "7", "--to", "3"}, "--from 7 comes after --to 3"},
        {{"--campaign", "--to", "x"}, "--to needs a mission number"},
        {{"--campaign", "--from", "-1"}, "--from needs a mission number"},
        {{"--campaign", "--min-wins"}, "--min-wins needs a mission number"},
        {{"--from", "2"}, "--from belongs to --campaign"},
        {{"--to", "2", "--mission", "1"}, "--to belongs to --campaign"},
        {{"--campaign", "--mission", "4"}, "--mission plays one mission"},
        {{"--scene", "Hra", "--campaign"}, "--scene plays one mission"},
        {{"--campaign", "--idle"}, "--idle plays one mission"},
    };
    for (const ArgumentCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        app::AutoplayOptions o;
        std::string error;
        bool ok = app::parse_autoplay_args(c.args, o, error);
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        } else {
            EXPECT_TRUE(ok) << error;
            EXPECT_TRUE(o.campaign);
        }
    }
    app::AutoplayOptions o;
    std::string error;
    ASSERT_TRUE(app::parse_autoplay_args(
        {"--campaign", "--from", "3", "--to", "7", "--min-wins", "4", "--max-seconds", "90"}, o,
        error));
    EXPECT_EQ(o.from, 3);
    EXPECT_EQ(o.to, 7);
    EXPECT_EQ(o.min_wins, 4);
    EXPECT_FLOAT_EQ(o.max_seconds, 90);
    // Missions past the last one are refused before anything is played.
    app::AutoplayOptions past;
    past.to = 60;
    Campaigned c = campaign(past);
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.errors.find("there is no mission 60 (missions run from 0 to 59)"),
              std::string::npos)
        << c.errors;
    EXPECT_TRUE(c.output.empty());
    app::AutoplayOptions beyond;
    ASSERT_TRUE(app::parse_autoplay_args({"--campaign", "--from", "70"}, beyond, error)) << error;
    c = campaign(beyond);
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.errors.find("there is no mission 70"), std::string::npos) << c.errors;
}

// After a win the campaign takes the win panel's next level when that map has been played less
// than the one the menu would open for the next mission, so the six maps come up about equally
// often; the menu never opens "Hra 5" and "Hra 6" at all.
TEST(CampaignTest, TheNextLevelButtonEvensOutTheMapsPlayed) {
    const std::vector<std::string> full = {"loading", "menu",  "Hra",   "Hra 2",     "Hra 3",
                                           "Hra 4",   "Hra 5", "Hra 6", "test_range"};
    auto all = [](const std::string&) { return true; };
    // The first four maps played once each, "Hra 3" three times, the last two never.
    auto some_played = [](const std::string& s) {
        return s == "Hra 3" ? 3 : (s == "Hra 5" || s == "Hra 6") ? 0 : 1;
    };
    struct Case {
        const char* current;
        int next_mission;
        const char* next;  // empty: back to the menu
    };
    const Case cases[] = {{"Hra", 1, ""},         // the menu's own map
                          {"Hra", 2, "Hra 2"},    // the menu would open "Hra 3", played more
                          {"Hra 3", 5, ""},       // "Hra 4" and "Hra 2" played as often
                          {"Hra 4", 8, "Hra 5"},  // never played
                          {"Hra 5", 9, "Hra 6"}, {"Hra 6", 7, ""}, {"Hra 6", 6, "Hra"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " then mission " + std::to_string(c.next_mission));
        std::optional<std::string> route =
            app::next_level_route(full, c.current, c.next_mission, all, some_played);
        EXPECT_EQ(route.value_or(""), c.next);
    }
    // A map in the list whose file is missing, a list without the last maps, or a scene that is
    // not a level: the menu.
    auto no_hra_5 = [](const std::string& s) { return s != "Hra 5"; };
    EXPECT_FALSE(app::next_level_route(full, "Hra 4", 8, no_hra_5, some_played));
    EXPECT_FALSE(app::next_level_route({"loading", "menu", "Hra", "Hra 2", "Hra 3", "Hra 4"},
                                       "Hra 4", 8, all, some_played));
    EXPECT_FALSE(app::next_level_route(full, "menu", 8, all, some_played));
    // The sixty missions in turn: each map is played ten times, give or take two.
    std::map<std::string, int> played;
    auto plays = [&](const std::string& s) { return played.count(s) ? played.at(s) : 0; };
    std::string map = "Hra";
    for (int mission = 0; mission < 60; ++mission) {
        ++played[map];
        std::optional<std::string> next = app::next_level_route(full, map, mission + 1, all, plays);
        map = next ? *next : std::string(*game::mission_scene(mission + 1));
    }
    ASSERT_EQ(played.size(), 6u);
    for (const auto& [name, count] : played) {
        SCOPED_TRACE(name);
        EXPECT_GE(count, 8);
        EXPECT_LE(count, 12);
    }
}

}  // namespace
