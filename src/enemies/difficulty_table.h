// The monsters' difficulty per mission: named tables of factors on a monster's health, speed and
// attack, one row per mission, read once when the world starts from content/difficulty.json.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace enemies {

// One mission's factors. Every monster that names the table shares these records.
struct ObtiznostNastaveni {
    float Zivot = 1;     // on health and maximum health
    float Rychlost = 1;  // on the seek speed, and over 2.5 on the moving animation's speed
    float Utok = 2;      // on the attack damage, halved
};

// The rows a table should have: one per mission.
inline constexpr size_t difficulty_rows = 60;

// A table by name. An empty row (one that could not be read, with no good row before it) keeps
// a monster at its own values, as a mission past the end of the table does.
struct DifficultyTable {
    std::string name;
    std::vector<std::optional<ObtiznostNastaveni>> rows;
};

struct DifficultyFile {
    std::vector<DifficultyTable> tables;
    // What was wrong with rows that were read anyway, each naming the table and the row.
    std::vector<std::string> problems;
};

// A file that cannot be used at all; the message says what and where.
struct DifficultyTableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// {"monster_difficulty": [{"mission": 0, "Zivot": 1, "Rychlost": 1, "Utok": 1}, ...], ...}
// A bad row takes the values of the row before it; a table of fewer than sixty rows is filled
// up with its last row. Both are listed in `problems`.
DifficultyFile parse_difficulty_tables(std::string_view text);

// The world's tables. Rows are changed in place by the monsters that read them, so one change
// is seen by every monster.
class DifficultyTables : public engine::EngineSystem {
public:
    std::vector<DifficultyTable> tables;
    DifficultyTable* find(std::string_view name);
};

// The file that holds the tables, in the content folder (or an overlay laid over it).
inline constexpr const char* difficulty_file = "difficulty.json";

// Reads the file; a missing or damaged one is logged and leaves no tables, a bad row is logged
// with the file and the row.
void install_difficulty_tables(engine::World& world);
// The world's tables; null for a world started without them.
DifficultyTables* difficulty_tables(engine::World& world);

}  // namespace enemies
