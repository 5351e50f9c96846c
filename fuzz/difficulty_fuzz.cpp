// Any bytes given to the difficulty-table reader come back as tables or a DifficultyTableError;
// every row of an accepted table holds factors a monster can be scaled by, every table has a
// row for each mission, and the problems listed stay few and short.
#include <cstddef>
#include <cstdint>

#include "enemies/difficulty_table.h"
#include "fuzz_support.h"

namespace {

bool usable(float factor) { return factor > 0 && factor <= 100; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        enemies::DifficultyFile file =
            enemies::parse_difficulty_tables(fuzz_support::text_of(data, size));
        for (const enemies::DifficultyTable& table : file.tables) {
            if (table.name.empty() || table.rows.size() < enemies::difficulty_rows)
                __builtin_trap();
            for (const auto& row : table.rows) {
                if (row && !(usable(row->Zivot) && usable(row->Rychlost) && usable(row->Utok)))
                    __builtin_trap();
            }
        }
        if (file.problems.size() > 51) __builtin_trap();
        for (const std::string& p : file.problems) {
            if (p.size() > 400) __builtin_trap();
        }
    } catch (const enemies::DifficultyTableError&) {
    }
    return 0;
}
