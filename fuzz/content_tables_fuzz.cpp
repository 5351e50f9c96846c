// Any bytes given to the mission-table and ammunition-gain readers come back as a table or a
// ContentTableError, and every value in an accepted table is within what the game can add up.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "player/content_tables.h"

namespace {

bool usable(int n) { return n >= 0 && n <= 1'000'000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz_support::text_of(data, size);
    try {
        for (const player::MissionRow& row : player::parse_missions(text)) {
            if (!usable(row.kills) || !usable(row.monster)) __builtin_trap();
        }
    } catch (const player::ContentTableError&) {
    }
    try {
        player::AmmoGains gains = player::parse_ammo_gains(text);
        for (const auto* list : {&gains.by_weapon_name, &gains.by_class}) {
            for (const player::NamedGain& row : *list) {
                if (!usable(row.gain)) __builtin_trap();
            }
        }
    } catch (const player::ContentTableError&) {
    }
    return 0;
}
