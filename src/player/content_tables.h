// The game's per-mission table and the ammunition boxes' gains, read from content files once when
// the world starts: content/missions.json and content/ammo_gains.json.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace player {

// One row per mission index: how many monsters to kill, which monster (an index into the level's
// monster list) and the words the kill counter shows after the count.
struct MissionRow {
    int kills = 0;
    int monster = 0;
    std::string label;
};

struct NamedGain {
    std::string name;
    int gain = 0;
};

struct AmmoGains {
    // A reference firearm's gain by the name of its weapon object.
    std::vector<NamedGain> by_weapon_name;
    // The other weapons' gains by class name, in the order the box looks for them in hand.
    std::vector<NamedGain> by_class;
};

// A content table that cannot be used; the message says what and where.
struct ContentTableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// {"missions": [{"kills": 7, "monster": 0, "label": " fat ogres"}, ...]}
std::vector<MissionRow> parse_missions(std::string_view text);
// {"reference_firearms": [{"weapon": "arms@pistol", "gain": 25}, ...],
//  "weapon_classes": [{"class": "shotgun", "gain": 25}, ...]}
AmmoGains parse_ammo_gains(std::string_view text);

// The tables as the world read them at its start.
class ContentTables : public engine::EngineSystem {
public:
    std::vector<MissionRow> missions;
    AmmoGains ammo;
};

// Reads both files from the world's content folder; a file that is missing or damaged is logged
// as an error and leaves its table empty.
void install_content_tables(engine::World& world);
// The world's tables; empty ones for a world started without them.
const ContentTables& content_tables(const engine::World& world);

}  // namespace player
