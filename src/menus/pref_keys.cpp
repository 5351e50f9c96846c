// The preference key table and the menu-start blocks that write the first values.
#include "menus/pref_keys.h"

#include <algorithm>
#include <cassert>

#include "platform/core/math.h"

namespace game {

namespace {

// Holds a constant table of the stored preferences and uses it to seed missing values when the
// menu starts. The start blocks list the key names to write, find_pref_key turns each name into
// its row, and the row's type decides whether an int or a float is stored. The presence of "ad"
// guards the progress values and that of "Yosa" the control values, so settings a player has
// changed are kept. The table, weapon_count and the key lists must agree, because seeding a name
// without a first value trips an assert.
constexpr auto absent = std::nullopt;

constexpr PrefKey int_key(std::string_view name, std::optional<double> first,
                          std::string_view meaning) {
    return {name, PrefType::int32, first, PrefForm::single, true, meaning};
}

constexpr PrefKey float_key(std::string_view name, std::optional<double> first,
                            std::string_view meaning) {
    return {name, PrefType::float32, first, PrefForm::single, true, meaning};
}

// Weapons 0, 2 and 4 start as owned, the same three that the loadout slots start with, so a new
// player's slots hold weapons they own.
constexpr PrefKey owned_key(std::string_view name, int first) {
    return int_key(name, first, "weapon owned: 1 owned, any other value not owned");
}

// Takes the row by value and returns the changed copy, so it can wrap a finished row inside the
// constexpr table.
constexpr PrefKey numbered(PrefKey key) {
    key.form = PrefForm::numbered;
    return key;
}

constexpr PrefKey written_only(PrefKey key) {
    key.read = false;
    return key;
}

// The rows "0" to "22" must cover weapon_count, since the first-run loop looks up every index
// below it as a key.
constexpr PrefKey key_table[] = {
    int_key(pref::first_run_marker, 0, "first-run marker; only its existence matters"),
    int_key(pref::rated, 0, "1 once the player has accepted the rate request"),
    int_key(pref::mission, 0, "mission index, 0-based"),
    float_key(pref::experience, 1000, "experience; player level = xp / 1000 truncated"),
    int_key(pref::coins, 1000, "coins"),
    int_key(pref::quality_level, 0, "graphics quality level, 0 to 5"),
    int_key(pref::first_weapon, 0, "weapon index carried in loadout slot 1"),
    int_key(pref::second_weapon, 2, "weapon index carried in loadout slot 2"),
    int_key(pref::third_weapon, 4, "weapon index carried in loadout slot 3"),
    int_key(pref::choosing_slot, 0, "loadout slot being chosen: 0 first, 1 second, 2 third"),
    owned_key("0", 1),
    owned_key("1", 0),
    owned_key("2", 1),
    owned_key("3", 0),
    owned_key("4", 1),
    owned_key("5", 0),
    owned_key("6", 0),
    owned_key("7", 0),
    owned_key("8", 0),
    owned_key("9", 0),
    owned_key("10", 0),
    owned_key("11", 0),
    owned_key("12", 0),
    owned_key("13", 0),
    owned_key("14", 0),
    owned_key("15", 0),
    owned_key("16", 0),
    owned_key("17", 0),
    owned_key("18", 0),
    owned_key("19", 0),
    owned_key("20", 0),
    owned_key("21", 0),
    owned_key("22", 0),
    float_key(pref::look_sensitivity_y, 60, "vertical look sensitivity"),
    float_key(pref::look_sensitivity_x, 60, "horizontal look sensitivity"),
    float_key(pref::volume, 1, "master volume, 0 to 1"),
    int_key(pref::attack_flag, absent,
            "1 while a melee hit landed on the player in the last 2 seconds"),
    int_key(pref::banner_reset, absent, "banner reset marker: 0 or absent resets the banner once"),
    int_key(pref::banner_shown, absent, "1 once the banner has been up for one second"),
    int_key(pref::banner_index, absent, "which banner of the list is shown"),
    int_key(pref::banner_counter, absent, "banner start counter, stepping 0, 1, 2, 0"),
    numbered(int_key(pref::banner_dismissed, absent,
                     "1: banner n's store page was opened; never shown again")),
    int_key(pref::controls_seen, absent, "1 once the controls overlay has shown in a level"),
    written_only(int_key(pref::remind, 0, "written by the first-run block")),
    written_only(
        int_key(pref::advert_at_start, 0, "written 0 at menu start, pause, next level, death")),
    written_only(int_key(pref::building_score, absent, "a destroyed building's score times 4")),
};

// Step 1's write order; the weapon ownership keys "0" … "22" follow in index order.
constexpr std::string_view progress_keys[] = {
    pref::first_run_marker, pref::rated,        pref::remind,        pref::mission,
    pref::experience,       pref::coins,        pref::quality_level, pref::first_weapon,
    pref::second_weapon,    pref::third_weapon, pref::choosing_slot};

constexpr std::string_view control_keys[] = {pref::look_sensitivity_y, pref::look_sensitivity_x,
                                             pref::volume};

// Accepts only the form std::to_string gives a non-negative number: "0" and "12" pass, while "",
// "07" and "-1" do not.
bool is_decimal_index(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void write_first_value(engine::Prefs& prefs, std::string_view name) {
    const PrefKey* key = find_pref_key(name);
    assert(key && key->first && "every key a block writes has a first value in the table");
    // With asserts compiled out, a name missing from the table is skipped instead of dereferencing
    // null.
    if (key) write_first_value(prefs, *key);
}

}  // namespace

std::span<const PrefKey> pref_keys() { return key_table; }

// A numbered row matches only with an index behind its name: "vypnout7" leaves "7" and matches,
// but plain "vypnout" leaves nothing and gives null. The pointer refers to the static table, so it
// stays valid.
const PrefKey* find_pref_key(std::string_view key) {
    for (const PrefKey& row : key_table) {
        if (row.form == PrefForm::single && key == row.name) return &row;
        if (row.form == PrefForm::numbered && key.starts_with(row.name) &&
            is_decimal_index(key.substr(row.name.size()))) {
            return &row;
        }
    }
    return nullptr;
}

std::string weapon_owned_key(int weapon) { return std::to_string(weapon); }

std::string banner_dismissed_key(int banner) {
    return std::string(pref::banner_dismissed) + std::to_string(banner);
}

// Overwrites whatever is stored, so callers must check first that the value is missing. A numbered
// row is refused by the assert because its name alone is not a complete key.
void write_first_value(engine::Prefs& prefs, const PrefKey& key) {
    assert(key.form == PrefForm::single);
    if (!key.first) return;
    if (key.type == PrefType::int32) {
        prefs.set_int(key.name, static_cast<int32_t>(*key.first));
    } else {
        prefs.set_float(key.name, static_cast<float>(*key.first));
    }
}

void run_first_run_block(engine::Prefs& prefs) {
    if (!prefs.has_key(pref::first_run_marker)) {
        for (std::string_view name : progress_keys) write_first_value(prefs, name);
        for (int weapon = 0; weapon < weapon_count; ++weapon) {
            // The temporary string lives until the call returns, which is long enough because the
            // lookup goes on with the table row's own name.
            write_first_value(prefs, weapon_owned_key(weapon));
        }
    }
    prefs.set_int(pref::advert_at_start, 0);
}

void run_control_settings_block(engine::Prefs& prefs) {
    // This guard is separate from "ad", so a store that has progress but no control settings still
    // gets them.
    if (prefs.has_key(pref::look_sensitivity_y)) return;
    for (std::string_view name : control_keys) write_first_value(prefs, name);
}

void run_menu_start_blocks(engine::Prefs& prefs) {
    run_first_run_block(prefs);
    run_control_settings_block(prefs);
}

// Experience 2999 gives level 2, and the first-run value of 1000 gives level 1.
int player_level(float xp) {
    // In double the division is exact enough that no xp below a multiple of 1000 rounds up to it.
    return engine::saturate_to_int(static_cast<double>(xp) / 1000.0);
}

}  // namespace game
