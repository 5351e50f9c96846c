// The one table of every preference key the game uses (type, first value, meaning), the blocks
// that write the first values at menu start, and the player level derived from "xp".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/prefs.h"

namespace game {

// The keys by name; the table below and every reader and writer use these.
namespace pref {
inline constexpr std::string_view first_run_marker = "ad";
inline constexpr std::string_view rated = "showToast";
inline constexpr std::string_view mission = "level";
inline constexpr std::string_view experience = "xp";
inline constexpr std::string_view coins = "money";
inline constexpr std::string_view quality_level = "SetQualityLevel";
inline constexpr std::string_view first_weapon = "firstweapon";
inline constexpr std::string_view second_weapon = "secondweapon";
inline constexpr std::string_view third_weapon = "thirdweapon";
inline constexpr std::string_view choosing_slot = "zmacklytlacitko";
inline constexpr std::string_view look_sensitivity_y = "Yosa";
inline constexpr std::string_view look_sensitivity_x = "Xosa";
inline constexpr std::string_view volume = "audio";
// 1 for two seconds after a monster's blow landed on the player.
inline constexpr std::string_view attack_flag = "utok";
inline constexpr std::string_view banner_reset = "Updatedeletes";
inline constexpr std::string_view banner_shown = "poutac";
inline constexpr std::string_view banner_index = "index";
inline constexpr std::string_view banner_counter = "indexNahoda";
// The family "vypnout" + n; see banner_dismissed_key.
inline constexpr std::string_view banner_dismissed = "vypnout";
inline constexpr std::string_view remind = "remindValue";
inline constexpr std::string_view advert_at_start = "ReklamaZacatek";
inline constexpr std::string_view building_score = "SkoreDomy";
// 1 once the controls overlay has been shown at a level's start.
inline constexpr std::string_view controls_seen = "controls_seen";
}  // namespace pref

enum class PrefType { int32, float32 };

// `numbered`: a family of keys, the name followed by n in decimal with nothing between.
enum class PrefForm { single, numbered };

struct PrefKey {
    std::string_view name;
    PrefType type;
    // The value the first-run or control-settings block writes; empty for keys that stay absent
    // until the Part that owns them writes them.
    std::optional<double> first;
    PrefForm form;
    // False for keys the game writes and never reads; they are listed so stored data stays
    // recognisable.
    bool read;
    std::string_view meaning;
};

inline constexpr int weapon_count = 23;

// Every key, in the order of the key list: progress, settings, banner, then written-only keys.
std::span<const PrefKey> pref_keys();

// The row for `key`, matching "vypnout7" to the "vypnout" family; null for a key not in the table.
const PrefKey* find_pref_key(std::string_view key);

// "0" … "22": whether weapon n is owned (1 owned, any other value not).
std::string weapon_owned_key(int weapon);
// "vypnout" + n: banner n has been dismissed.
std::string banner_dismissed_key(int banner);

// Writes `key`'s first value from the table with its type; a key without one is left alone.
void write_first_value(engine::Prefs& prefs, const PrefKey& key);

// Steps 1 and 2 of the first-run block: the progress first values when "ad" is missing, then
// "ReklamaZacatek" = 0 every time.
void run_first_run_block(engine::Prefs& prefs);
// Step 3: the control settings' first values when "Yosa" is missing.
void run_control_settings_block(engine::Prefs& prefs);
// All three steps in order, as the main menu runs them when it is created.
void run_menu_start_blocks(engine::Prefs& prefs);

// Player level = xp / 1000 truncated toward zero (clamped to the int range).
int player_level(float xp);

}  // namespace game
