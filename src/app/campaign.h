// `autoplay --campaign`: the bot plays the missions in order in one running game, headless. It
// goes through the main menu as a player does: buys weapons and sets its loadout in the weapon
// shop with the coins it has won, starts each mission with the menu's mission buttons or from the
// win panel's next-level button, and restarts a lost mission up to its tries. One table row per
// mission, then a summary.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bot.h"

namespace app {

// What the bot knows of a weapon from the shop's table: how well it does with it.
struct WeaponRating {
    std::string object;  // the weapon object's name in the player's rig
    std::string name;    // the shop's name
    // Damage per second over a magazine and its reload, at the weapon's own range; 0 for
    // the weapons the bot does not fight with (melee, launchers, the flame thrower).
    float score = 0;
};

// Reads the weapon table (content/weapons.json's text); rows it cannot use score 0.
std::vector<WeaponRating> rate_weapons(std::string_view weapons_json);

// The loadout the bot wants: its three best owned weapons, each left in the slot it already
// holds (the shop refuses a weapon that sits in another slot), the rest in the free slots best
// first. `owned[i]` is weapon i's lock flag cleared; `slots` the stored loadout.
std::vector<int> wanted_loadout(const std::vector<WeaponRating>& ratings,
                                const std::vector<bool>& owned, const int (&slots)[3]);

// After a win on `current`: the map the win panel's next level leads to when the campaign should
// take it there rather than go back to the menu, which would open `next_mission` on its own map.
// It is taken when it `exists`, differs from the menu's map and has been played fewer times
// (`plays`), so the six maps come up about equally often; the menu never opens "Hra 5" and
// "Hra 6" at all. None: back to the menu and its shop.
std::optional<std::string> next_level_route(const std::vector<std::string>& build_list,
                                            std::string_view current, int next_mission,
                                            const std::function<bool(const std::string&)>& exists,
                                            const std::function<int(const std::string&)>& plays);

// One mission of the campaign as the table prints it.
struct CampaignRow {
    int mission = 0;
    std::string map;  // the level scene it was played on
    int tries = 0;
    bool won = false;
    double game_seconds = 0;  // over all tries
    int kills = 0;            // on the last try
    int money = 0;            // stored coins after the mission
    float xp = 0;             // stored experience after the mission
    int deaths = 0;
    std::vector<int> bought;  // weapons the shop visit before the mission bought
    std::string note;         // what the shop did, a missing map, how the mission was started
};

struct CampaignResult {
    std::vector<CampaignRow> rows;
    int won = 0;
    int lost = 0;
    double game_seconds = 0;
    double real_seconds = 0;
    // Weapons bought and loadout slots changed through the shop over the run.
    int bought = 0;
    int loadout_changes = 0;
};

// Plays missions `options.from` to `options.to`; the table and summary go to `out`, problems to
// `err`. Returns 0 when at least `options.min_wins` missions were won (all of them when not given),
// 1 when fewer, 2 when the run could not start.
int run_campaign(const AutoplayOptions& options, std::ostream& out, std::ostream& err,
                 CampaignResult* result = nullptr);

}  // namespace app
