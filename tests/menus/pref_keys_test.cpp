// The key table, the menu-start blocks that write the first values, and the player level.
#include "menus/pref_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using engine::Prefs;

namespace {

// Each test gets its own log and its own temporary directory. Tests about one menu start open the
// store in memory; tests about a key missing from the file open it on file twice, editing the JSON
// between the two.
class PrefKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.set_echo(false);
        // mkdtemp replaces the six X characters in place, so the path has to live in a writable
        // string, and dir is taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-keys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The store has no delete; a key is removed by rewriting the file without it, as a player
    // editing or restoring the file would.
    void remove_from_file(const std::string& section, const std::string& key) {
        nlohmann::json doc;
        {
            // The inner scope closes the reader before the same path is opened for writing below.
            std::ifstream in(file);
            doc = nlohmann::json::parse(in);
        }
        // An erase count of 1 proves the key really was in the file. A failed ASSERT leaves only
        // this helper, not the calling test, so callers check has_key again after reopening.
        ASSERT_EQ(doc[section].erase(key), 1u);
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before a test opens it again.
        std::ofstream(file) << doc.dump(2);
    }

    engine::Log log;
    fs::path dir;
    fs::path file;
};

TEST_F(PrefKeysTest, FreshStoreHoldsEveryFirstValue) {
    Prefs prefs(log);
    prefs.open_in_memory();
    game::run_menu_start_blocks(prefs);

    for (int weapon = 0; weapon < game::weapon_count; ++weapon) {
        // The owned weapons are the same three that the slot keys below point at: 0, 2 and 4.
        const bool starts_owned = weapon == 0 || weapon == 2 || weapon == 4;
        EXPECT_EQ(prefs.get_int(game::weapon_owned_key(weapon)), starts_owned ? 1 : 0) << weapon;
    }
    EXPECT_EQ(prefs.get_int("firstweapon"), 0);
    EXPECT_EQ(prefs.get_int("secondweapon"), 2);
    EXPECT_EQ(prefs.get_int("thirdweapon"), 4);
    EXPECT_EQ(prefs.get_int("money"), 1000);
    EXPECT_EQ(prefs.get_float("xp"), 1000.0f);
    // The player level is computed from xp (1000 gives 1). The stored "level" key is a separate
    // value that starts at 0.
    EXPECT_EQ(game::player_level(prefs.get_float("xp")), 1);
    EXPECT_EQ(prefs.get_int("level"), 0);
    EXPECT_EQ(prefs.get_float("audio"), 1.0f);
    EXPECT_EQ(prefs.get_float("Yosa"), 60.0f);
    EXPECT_EQ(prefs.get_float("Xosa"), 60.0f);
    EXPECT_EQ(prefs.get_int("SetQualityLevel"), 0);
    EXPECT_TRUE(prefs.has_key("ad"));
    EXPECT_TRUE(prefs.has_key("remindValue"));
    EXPECT_EQ(prefs.get_int("ReklamaZacatek"), 0);

    // Exactly the keys with a first value exist, each with its type and value.
    size_t with_first = 0;
    for (const game::PrefKey& key : game::pref_keys()) {
        SCOPED_TRACE(std::string(key.name));
        if (!key.first) {
            EXPECT_FALSE(prefs.has_key(key.name));
            continue;
        }
        ++with_first;
        ASSERT_TRUE(prefs.has_key(key.name));
        // Reading a key through the getter of the other type gives 0, which is how the stored type
        // is checked. It tells the types apart only for rows whose first value is not 0, such as
        // money at 1000.
        if (key.type == game::PrefType::int32) {
            EXPECT_EQ(prefs.get_int(key.name), static_cast<int32_t>(*key.first));
            EXPECT_EQ(prefs.get_float(key.name), 0.0f);
        } else {
            EXPECT_EQ(prefs.get_float(key.name), static_cast<float>(*key.first));
            EXPECT_EQ(prefs.get_int(key.name), 0);
        }
    }
    // The loop proved that each row with a first value is present, so equal counts mean that the
    // blocks wrote no key outside the table.
    EXPECT_EQ(prefs.entries().size(), with_first);
    EXPECT_EQ(log.count(engine::LogLevel::error), 0u);
}

TEST_F(PrefKeysTest, BlocksAreIndependent) {
    Prefs prefs(log);
    prefs.open_in_memory();
    game::run_first_run_block(prefs);
    EXPECT_TRUE(prefs.has_key("ad"));
    EXPECT_TRUE(prefs.has_key("ReklamaZacatek"));
    EXPECT_FALSE(prefs.has_key("Yosa"));
    EXPECT_FALSE(prefs.has_key("audio"));

    // A second empty store, so that nothing written by the first-run block can count towards the
    // three entries expected here.
    Prefs controls(log);
    controls.open_in_memory();
    game::run_control_settings_block(controls);
    EXPECT_EQ(controls.entries().size(), 3u);
    EXPECT_EQ(controls.get_float("Yosa"), 60.0f);
    EXPECT_EQ(controls.get_float("Xosa"), 60.0f);
    EXPECT_EQ(controls.get_float("audio"), 1.0f);
}

TEST_F(PrefKeysTest, SecondMenuStartOnlyRewritesReklamaZacatek) {
    Prefs prefs(log);
    prefs.open_in_memory();
    game::run_menu_start_blocks(prefs);
    // The values set here differ from the first values, so a block that wrongly ran again would
    // show up in the comparison.
    prefs.set_int("money", 5000);
    prefs.set_int("7", 1);
    prefs.set_int("firstweapon", 7);
    prefs.set_int("level", 12);
    prefs.set_float("xp", 3500.0f);
    prefs.set_float("Yosa", 20.0f);
    prefs.set_float("Xosa", 30.0f);
    prefs.set_float("audio", 0.5f);
    prefs.set_int("ReklamaZacatek", 5);
    // This is a copy taken before the second start. Only ReklamaZacatek is changed in it, from 5
    // to 0, and comparing whole stores also catches added or lost keys.
    auto expected = prefs.entries();
    for (auto& [key, value] : expected) {
        if (key == "ReklamaZacatek") value = int32_t{0};
    }

    game::run_menu_start_blocks(prefs);
    EXPECT_EQ(prefs.get_int("ReklamaZacatek"), 0);
    EXPECT_EQ(prefs.entries(), expected);
}

TEST_F(PrefKeysTest, RemovingOnlyYosaRestoresTheControlSettingsAndKeepsProgress) {
    {
        // The first store lives in its own scope and is flushed, so it is gone before the file is
        // edited and cannot write the removed key back.
        Prefs prefs(log);
        ASSERT_TRUE(prefs.open(file));
        game::run_menu_start_blocks(prefs);
        prefs.set_int("money", 5000);
        prefs.set_int("7", 1);
        prefs.set_float("Xosa", 30.0f);
        prefs.set_float("audio", 0.25f);
        ASSERT_TRUE(prefs.flush());
    }
    remove_from_file("floats", "Yosa");

    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    ASSERT_FALSE(prefs.has_key("Yosa"));
    game::run_menu_start_blocks(prefs);
    EXPECT_EQ(prefs.get_float("Yosa"), 60.0f);
    // Xosa and audio were still in the file as 30 and 0.25. The absence of Yosa alone makes the
    // block write all three control values again.
    EXPECT_EQ(prefs.get_float("Xosa"), 60.0f);
    EXPECT_EQ(prefs.get_float("audio"), 1.0f);
    // The "ad" key is still in the file, so the first-run block does not run and progress stays.
    EXPECT_EQ(prefs.get_int("money"), 5000);
    EXPECT_EQ(prefs.get_int("7"), 1);
}

TEST_F(PrefKeysTest, RemovingOnlyAdResetsProgressAndKeepsTheControlSettings) {
    {
        Prefs prefs(log);
        ASSERT_TRUE(prefs.open(file));
        game::run_menu_start_blocks(prefs);
        prefs.set_int("money", 5000);
        prefs.set_int("showToast", 1);
        prefs.set_int("level", 12);
        prefs.set_float("xp", 3500.0f);
        prefs.set_int("SetQualityLevel", 3);
        prefs.set_int("7", 1);
        // Weapon 0 is taken away and weapon 7 given, so the reset has to correct ownership in both
        // directions.
        prefs.set_int("0", 0);
        prefs.set_int("firstweapon", 7);
        prefs.set_int("zmacklytlacitko", 2);
        prefs.set_int("vypnout3", 1);
        prefs.set_float("Yosa", 20.0f);
        prefs.set_float("Xosa", 30.0f);
        prefs.set_float("audio", 0.5f);
        ASSERT_TRUE(prefs.flush());
    }
    remove_from_file("ints", "ad");

    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    ASSERT_FALSE(prefs.has_key("ad"));
    game::run_menu_start_blocks(prefs);
    EXPECT_TRUE(prefs.has_key("ad"));
    EXPECT_EQ(prefs.get_int("money"), 1000);
    EXPECT_EQ(prefs.get_int("showToast"), 0);
    EXPECT_EQ(prefs.get_int("level"), 0);
    EXPECT_EQ(prefs.get_float("xp"), 1000.0f);
    EXPECT_EQ(prefs.get_int("SetQualityLevel"), 0);
    EXPECT_EQ(prefs.get_int("7"), 0);
    EXPECT_EQ(prefs.get_int("0"), 1);
    EXPECT_EQ(prefs.get_int("firstweapon"), 0);
    EXPECT_EQ(prefs.get_int("zmacklytlacitko"), 0);
    // Yosa is still present, so the control block leaves its three values as the player set them.
    EXPECT_EQ(prefs.get_float("Yosa"), 20.0f);
    EXPECT_EQ(prefs.get_float("Xosa"), 30.0f);
    EXPECT_EQ(prefs.get_float("audio"), 0.5f);
    // The banner's keys belong to the banner, not to the first-run block.
    EXPECT_EQ(prefs.get_int("vypnout3"), 1);
}

TEST_F(PrefKeysTest, TableDescribesEveryKey) {
    std::set<std::string_view> names;
    for (const game::PrefKey& key : game::pref_keys()) {
        // insert reports false for a name already in the set, so two rows with one name fail here.
        EXPECT_TRUE(names.insert(key.name).second) << "duplicate " << key.name;
        EXPECT_FALSE(key.meaning.empty()) << key.name;
    }
    for (int weapon = 0; weapon < game::weapon_count; ++weapon) {
        const game::PrefKey* key = game::find_pref_key(std::to_string(weapon));
        ASSERT_NE(key, nullptr) << weapon;
        EXPECT_EQ(key->type, game::PrefType::int32);
        EXPECT_EQ(*key->first, weapon == 0 || weapon == 2 || weapon == 4 ? 1.0 : 0.0);
    }
    // Lookup is exact: a number past the last weapon finds nothing, and "yosa" is not "Yosa".
    EXPECT_EQ(game::find_pref_key("23"), nullptr);
    EXPECT_EQ(game::find_pref_key("yosa"), nullptr);
    ASSERT_NE(game::find_pref_key("Yosa"), nullptr);
    EXPECT_EQ(game::find_pref_key("Yosa")->type, game::PrefType::float32);
    EXPECT_EQ(game::find_pref_key("xp")->type, game::PrefType::float32);
    EXPECT_FALSE(game::find_pref_key("utok")->first.has_value());

    // One row stands for the whole numbered family. The key built for 12 finds the row named by
    // the bare prefix, and "vypnout0" gives the very same row.
    const game::PrefKey* banner = game::find_pref_key(game::banner_dismissed_key(12));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->name, "vypnout");
    EXPECT_EQ(banner->form, game::PrefForm::numbered);
    EXPECT_FALSE(banner->first.has_value());
    EXPECT_EQ(game::find_pref_key("vypnout0"), banner);
    // The prefix alone, a number with a leading zero and a non-digit suffix are refused, so each
    // banner number has a single spelling.
    EXPECT_EQ(game::find_pref_key("vypnout"), nullptr);
    EXPECT_EQ(game::find_pref_key("vypnout03"), nullptr);
    EXPECT_EQ(game::find_pref_key("vypnoutx"), nullptr);

    for (const char* name : {"remindValue", "ReklamaZacatek", "SkoreDomy"}) {
        ASSERT_NE(game::find_pref_key(name), nullptr) << name;
        // These rows are marked as not read, though the menu-start blocks do write remindValue and
        // ReklamaZacatek.
        EXPECT_FALSE(game::find_pref_key(name)->read) << name;
    }
    EXPECT_TRUE(game::find_pref_key("ad")->read);
    EXPECT_FALSE(game::find_pref_key("SkoreDomy")->first.has_value());
}

// The names code uses are the strings stored files hold, and each is a row of the table.
TEST(PrefKeyNames, EveryNamedKeyIsTheStoredStringAndATableRow) {
    namespace pref = game::pref;
    // The right-hand strings are spelled out on purpose. Changing a constant would orphan the
    // values in players' existing files, and this comparison makes that visible.
    const std::pair<std::string_view, const char*> names[] = {
        {pref::first_run_marker, "ad"},
        {pref::rated, "showToast"},
        {pref::mission, "level"},
        {pref::experience, "xp"},
        {pref::coins, "money"},
        {pref::quality_level, "SetQualityLevel"},
        {pref::first_weapon, "firstweapon"},
        {pref::second_weapon, "secondweapon"},
        {pref::third_weapon, "thirdweapon"},
        {pref::choosing_slot, "zmacklytlacitko"},
        {pref::look_sensitivity_y, "Yosa"},
        {pref::look_sensitivity_x, "Xosa"},
        {pref::volume, "audio"},
        {pref::attack_flag, "utok"},
        {pref::banner_reset, "Updatedeletes"},
        {pref::banner_shown, "poutac"},
        {pref::banner_index, "index"},
        {pref::banner_counter, "indexNahoda"},
        {pref::remind, "remindValue"},
        {pref::advert_at_start, "ReklamaZacatek"},
        {pref::building_score, "SkoreDomy"},
        {pref::controls_seen, "controls_seen"}};
    for (auto [name, stored] : names) {
        EXPECT_EQ(name, stored);
        const game::PrefKey* row = game::find_pref_key(name);
        ASSERT_NE(row, nullptr) << stored;
        EXPECT_EQ(row->name, name);
    }
    EXPECT_EQ(pref::banner_dismissed, "vypnout");
    EXPECT_EQ(game::find_pref_key(game::banner_dismissed_key(3))->name, pref::banner_dismissed);
    // Every row but the weapon ownership family has a name above.
    size_t named = std::size(names) + 1 + game::weapon_count;
    // The sum is the 22 names listed, 1 for the numbered banner row and one row per weapon. A new
    // row needs an entry in the list above, or this count fails.
    EXPECT_EQ(game::pref_keys().size(), named);
}

TEST(PlayerLevel, IsXpOverOneThousandTruncated) {
    EXPECT_EQ(game::player_level(999.9f), 0);
    EXPECT_EQ(game::player_level(1000.0f), 1);
    EXPECT_EQ(game::player_level(2999.9f), 2);
    // This is the largest float below 3000, so the division must not round it up to the next
    // level.
    EXPECT_EQ(game::player_level(std::nextafter(3000.0f, 0.0f)), 2);
    EXPECT_EQ(game::player_level(3000.0f), 3);
    EXPECT_EQ(game::player_level(0.0f), 0);
    // Truncation goes towards zero: -1.5 becomes -1, where rounding down would give -2.
    EXPECT_EQ(game::player_level(-1500.0f), -1);
    // Converting a float beyond the range of int is undefined in C++, so the result has to be
    // capped before the cast. The same holds for NaN, which gives 0.
    EXPECT_EQ(game::player_level(std::numeric_limits<float>::max()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(game::player_level(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
