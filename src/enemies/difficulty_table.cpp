// Reading the difficulty tables: a bad row is named and mended from the row before it, so a
// mistake in one mission's numbers never leaves a level without monsters' values.
#include "enemies/difficulty_table.h"

#include <fstream>

#include "platform/core/class_info.h"
#include "platform/core/json_text.h"

namespace enemies {

namespace {

using engine::Json;

// Turns a JSON file of named tables, with one row of factors per mission, into a DifficultyTables
// system of the world. install_difficulty_tables has the file read and logs what went wrong,
// parse_difficulty_tables checks the overall shape, and read_table works through the rows. Errors
// of structure throw DifficultyTableError and leave the world with no tables, while a bad row is
// only noted in a shared list of problems and takes the last good row's values. The system is
// added even when the file is absent or rejected.
constexpr size_t max_tables = 64;
constexpr size_t max_rows = 10'000;
// This is 1,048,576 bytes; a file of exactly that size is still read.
constexpr std::uintmax_t max_file_bytes = 1 << 20;
// Factors past this would only overflow a monster's values; no mission needs them.
constexpr float max_factor = 100;
constexpr size_t max_shown_chars = 40;
constexpr size_t max_name_chars = 64;
// A badly damaged file is summed up after this many problems rather than flooding the log.
constexpr size_t max_problems = 50;

// Ties a JSON key to the field it fills. read_row and check_row_keys both walk the columns list,
// so a key added there is at once required and known.
struct Column {
    const char* key;
    float ObtiznostNastaveni::*member;
};

constexpr Column columns[] = {{"Zivot", &ObtiznostNastaveni::Zivot},
                              {"Rychlost", &ObtiznostNastaveni::Rychlost},
                              {"Utok", &ObtiznostNastaveni::Utok}};
constexpr const char* mission_key = "mission";

// The problems kept for the log: the first few, then how many more there were.
struct Problems {
    // Refers to a list owned by the caller, which must outlive this object.
    std::vector<std::string>& kept;
    size_t dropped = 0;
    void add(std::string text) {
        if (kept.size() < max_problems) kept.push_back(std::move(text));
        else ++dropped;
    }
};

// A value as the file wrote it, cut short so that a huge one cannot flood the log.
std::string shown(const Json& value) {
    std::string text = engine::dump_json_safely(value);
    if (text.size() <= max_shown_chars) return text;
    // Cut between characters, not inside one.
    size_t cut = max_shown_chars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // The limit counts bytes. If a three-byte UTF-8 character fills bytes 39 to 41, the cut steps
    // back from 40 to 39 and drops the character whole.
    return text.substr(0, cut) + "...";
}

// The row's factors, or the reason it cannot be used.
std::optional<ObtiznostNastaveni> read_row(const Json& row, std::string& why) {
    if (!row.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    // A row is used whole or not at all: the first missing or bad factor discards what was filled
    // so far, so one mission never mixes factors from two rows.
    ObtiznostNastaveni out;
    for (const Column& c : columns) {
        auto it = row.find(c.key);
        if (it == row.end()) {
            why = std::string("missing \"") + c.key + "\"";
            return std::nullopt;
        }
        std::optional<float> value = it->is_number() ? engine::json_float(*it) : std::nullopt;
        // Written as a negated comparison so that NaN is refused too. A factor of 0 fails and one
        // of exactly 100 passes.
        if (!value || !(*value > 0) || *value > max_factor) {
            why = std::string("\"") + c.key + "\" must be a number above 0 and at most 100, got " +
                  shown(*it);
            return std::nullopt;
        }
        out.*c.member = *value;
    }
    return out;
}

// Keys the reader does not know, and a mission number that disagrees with the row's place:
// the row is used, but the author hears of it.
void check_row_keys(const Json& row, size_t index, const std::string& where, Problems& problems) {
    // read_row already gives the reason for a row that is not an object, so nothing is added here.
    if (!row.is_object()) return;
    for (auto it = row.begin(); it != row.end(); ++it) {
        bool known = it.key() == mission_key;
        for (const Column& c : columns) known = known || it.key() == c.key;
        if (!known) problems.add(where + ": unknown key " + shown(Json(it.key())));
    }
    auto mission = row.find(mission_key);
    // The mark is optional and counts from 0. It must be an unsigned integer: in row 2, the text
    // "2" or the number 2.0 is reported although the value looks right.
    if (mission != row.end() &&
        !(mission->is_number_unsigned() && mission->get<uint64_t>() == index)) {
        problems.add(where + ": marked mission " + shown(*mission) +
                     "; its place makes it mission " + std::to_string(index));
    }
}

DifficultyTable read_table(const std::string& name, const Json& rows, Problems& problems) {
    // Throwing here gives up the whole file, not just this table, because the parser does not
    // catch it.
    if (!rows.is_array()) throw DifficultyTableError("\"" + name + "\" is not a list of rows");
    if (rows.size() > max_rows) {
        throw DifficultyTableError("\"" + name + "\" has more than " + std::to_string(max_rows) +
                                   " rows");
    }
    DifficultyTable table{name, {}};
    std::optional<ObtiznostNastaveni> last_good;
    std::optional<size_t> last_good_index;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string where = name + " row " + std::to_string(i);
        check_row_keys(rows[i], i, where, problems);
        std::string why;
        std::optional<ObtiznostNastaveni> row = read_row(rows[i], why);
        if (row) {
            last_good = row;
            last_good_index = i;
        } else {
            problems.add(where + ": " + why + "; " +
                         (last_good_index ? "the mission takes row " +
                                                std::to_string(*last_good_index) + "'s values"
                                          : "monsters keep their own values there"));
        }
        // One entry is added per row, good or bad, so the index stays the mission number. Values
        // carry forward only: if row 0 is bad and row 1 good, entry 0 stays empty, while a bad row
        // 2 gets row 1's values.
        table.rows.push_back(row ? row : last_good);
    }
    if (table.rows.size() < difficulty_rows) {
        problems.add(
            name + " has " + std::to_string(table.rows.size()) + " rows, " +
            std::to_string(difficulty_rows) + " expected (one per mission); missions " +
            std::to_string(table.rows.size()) + " to " + std::to_string(difficulty_rows - 1) +
            (last_good_index ? " take row " + std::to_string(*last_good_index) + "'s values"
                             : " keep the monsters' own values"));
        // Fills the missing missions from the last good row, or with empty entries if there was
        // none. A table longer than difficulty_rows keeps its extra rows.
        table.rows.resize(difficulty_rows, last_good);
    }
    return table;
}

std::string read_file(const std::filesystem::path& file) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec))
        throw DifficultyTableError("cannot be read");
    // Checked before the buffer is allocated, so the size on disk cannot demand more memory than
    // the limit.
    if (size > max_file_bytes) {
        throw DifficultyTableError("larger than " + std::to_string(max_file_bytes) + " bytes");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DifficultyTableError("cannot be read");
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Trims the buffer to what was really read, in case the file became shorter after its size was
    // taken.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

}  // namespace

DifficultyFile parse_difficulty_tables(std::string_view text) {
    Json root;
    try {
        root = engine::parse_json_text(text);
    } catch (const engine::JsonTextError& e) {
        // Converted to the one error type that install_difficulty_tables catches, so bad JSON ends
        // up in the log.
        throw DifficultyTableError(e.what());
    }
    if (!root.is_object())
        throw DifficultyTableError("expected an object of named tables at the top");
    if (root.size() > max_tables) {
        throw DifficultyTableError("more than " + std::to_string(max_tables) + " tables");
    }
    DifficultyFile out;
    // One collector serves all the tables, so the limit on problems holds for the file as a whole.
    Problems problems{out.problems};
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key().empty()) throw DifficultyTableError("a table without a name");
        if (it.key().size() > max_name_chars) {
            throw DifficultyTableError("a table name longer than " +
                                       std::to_string(max_name_chars) + " characters");
        }
        out.tables.push_back(read_table(it.key(), it.value(), problems));
    }
    // Added directly, past the limit in add: 60 problems give 50 entries and a last line telling
    // of 10 more.
    if (problems.dropped)
        out.problems.push_back("and " + std::to_string(problems.dropped) + " more problems");
    return out;
}

// Returns a pointer into the tables vector, valid only until that vector changes, or null for an
// unknown name.
DifficultyTable* DifficultyTables::find(std::string_view name) {
    for (DifficultyTable& t : tables) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

void install_difficulty_tables(engine::World& world) {
    auto tables = std::make_unique<DifficultyTables>();
    if (!world.options().content_dir.empty()) {
        std::filesystem::path file = world.content_file(difficulty_file);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            world.log().info(std::string(difficulty_file) +
                             ": not in the content folder; there are no difficulty tables");
        } else {
            try {
                DifficultyFile read = parse_difficulty_tables(read_file(file));
                for (const std::string& p : read.problems)
                    world.log().error(std::string(difficulty_file) + ": " + p);
                // Reached only after the whole file has parsed, so an error on the way leaves the
                // system empty instead of half filled.
                tables->tables = std::move(read.tables);
            } catch (const DifficultyTableError& e) {
                world.log().error(std::string(difficulty_file) + ": " + e.what() +
                                  "; there are no difficulty tables");
            }
        }
    }
    world.add_system(std::move(tables));
}

DifficultyTables* difficulty_tables(engine::World& world) {
    return world.system<DifficultyTables>();
}

}  // namespace enemies
