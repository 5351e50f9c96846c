// Reading the mission table and the ammunition gains from content.
#include "player/content_tables.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/json_text.h"

namespace player {

namespace {

using engine::Json;

// Counts and gains stay far from the int limit so that adding them up cannot overflow.
constexpr int64_t max_count = 1'000'000;
// Checked before any row is read: a longer list is refused whole rather than cut short.
constexpr size_t max_rows = 10'000;

// The result refers into `object`, which must outlive it. A key present with a null value is found
// here and then fails the caller's type check.
const Json& member(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) throw ContentTableError(where + ": missing \"" + key + "\"");
    return *it;
}

// Returns a reference into `root`, so callers keep the parsed document in a variable while they
// walk the rows.
const Json& rows_of(const Json& root, const char* key) {
    if (!root.is_object()) throw ContentTableError("expected an object at the top");
    const Json& rows = member(root, key, "top");
    if (!rows.is_array()) throw ContentTableError("\"" + std::string(key) + "\" is not a list");
    if (rows.size() > max_rows) {
        throw ContentTableError("\"" + std::string(key) + "\" has more than " +
                                std::to_string(max_rows) + " rows");
    }
    return rows;
}

int count_of(const Json& row, const char* key, const std::string& where) {
    const Json& value = member(row, key, where);
    // A number written with a fraction, even 25.0, is stored as floating point and refused here.
    if (!value.is_number_integer())
        throw ContentTableError(where + ": \"" + key + "\" is not a whole number");
    // Unsigned values are compared as unsigned, because one beyond the int64_t range would not
    // survive the conversion: 18446744073709551615 would turn into -1. The signed branch has to
    // test the lower bound as well.
    bool in_range = value.is_number_unsigned()
                        ? value.get<uint64_t>() <= static_cast<uint64_t>(max_count)
                        : value.get<int64_t>() >= 0 && value.get<int64_t>() <= max_count;
    if (!in_range) {
        throw ContentTableError(where + ": \"" + key + "\" must be 0 to " +
                                std::to_string(max_count));
    }
    int64_t n = value.get<int64_t>();
    return static_cast<int>(n);
}

std::string text_of(const Json& row, const char* key, const std::string& where) {
    const Json& value = member(row, key, where);
    if (!value.is_string()) throw ContentTableError(where + ": \"" + key + "\" is not text");
    return value.get<std::string>();
}

// Keeps the rows in file order, which matters for the class list since the box searches it in that
// order. Repeated names are kept as separate entries.
std::vector<NamedGain> gains(const Json& root, const char* list, const char* name_key) {
    std::vector<NamedGain> out;
    const Json& rows = rows_of(root, list);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string where = std::string(list) + " row " + std::to_string(i);
        if (!rows[i].is_object()) throw ContentTableError(where + ": not an object");
        out.push_back({text_of(rows[i], name_key, where), count_of(rows[i], "gain", where)});
    }
    return out;
}

// Rethrows the parser's error as ContentTableError, the one type read_table catches and logs.
Json parse(std::string_view text) {
    try {
        return engine::parse_json_text(text);
    } catch (const engine::JsonTextError& e) {
        throw ContentTableError(e.what());
    }
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The message leaves out the file name because read_table puts it in front.
    if (!in) throw ContentTableError("cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads one table file, logging what keeps it from being used.
template <class Parse>
void read_table(engine::World& world, const char* name, Parse parse_into) {
    std::filesystem::path file = world.options().content_dir / name;
    // With an error code, exists() returns false instead of throwing, so a path that cannot be
    // examined is handled like an absent table.
    std::error_code ec;
    // A content folder without the table (a tool's or test's own folder) leaves it empty.
    if (!std::filesystem::exists(file, ec)) {
        world.log().info(std::string(name) + ": not in the content folder; the table is empty");
        return;
    }
    // The callbacks assign their table only after the whole text has parsed, so an error in the
    // last row still leaves the table empty, not half filled.
    try {
        parse_into(read_file(file));
    } catch (const ContentTableError& e) {
        world.log().error(std::string(name) + ": " + e.what());
    }
}

}  // namespace

// A row's position is its mission index, so a bad row throws instead of being skipped, which would
// shift every later mission. A first row with kills 7, monster 0 and label " fat ogres" becomes
// mission 0 with those values.
std::vector<MissionRow> parse_missions(std::string_view text) {
    Json root = parse(text);
    std::vector<MissionRow> out;
    const Json& rows = rows_of(root, "missions");
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string where = "mission " + std::to_string(i);
        if (!rows[i].is_object()) throw ContentTableError(where + ": not an object");
        out.push_back({count_of(rows[i], "kills", where), count_of(rows[i], "monster", where),
                       text_of(rows[i], "label", where)});
    }
    return out;
}

// Both lists are required: if either is missing or damaged, neither is returned.
AmmoGains parse_ammo_gains(std::string_view text) {
    Json root = parse(text);
    return {gains(root, "reference_firearms", "weapon"), gains(root, "weapon_classes", "class")};
}

// The two files are read independently, so a damaged mission table does not cost the ammunition
// gains. The system is added even when no content folder is set, with both tables empty.
void install_content_tables(engine::World& world) {
    auto tables = std::make_unique<ContentTables>();
    if (!world.options().content_dir.empty()) {
        read_table(world, "missions.json",
                   [&](const std::string& text) { tables->missions = parse_missions(text); });
        read_table(world, "ammo_gains.json",
                   [&](const std::string& text) { tables->ammo = parse_ammo_gains(text); });
    }
    // Comes last because the move empties `tables`, which the callbacks above write through.
    world.add_system(std::move(tables));
}

const ContentTables& content_tables(const engine::World& world) {
    // One shared empty object, so the returned reference stays valid when the world has no tables.
    static const ContentTables none;
    const ContentTables* tables = world.system<ContentTables>();
    return tables ? *tables : none;
}

}  // namespace player
