// The preference store: reads, types, durability round trips, corrupt files set aside, write
// failures, and a writer killed at random moments that must leave the old or the new file.
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::Prefs;
using engine::PrefValue;

namespace {

// Binary mode keeps the bytes as given, with no line-ending changes, so tests can compare a file
// with the string they wrote. The stream closes on return, which puts the text in the file before
// the store opens it.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// An empty file gives an empty string: inserting an empty buffer only sets the fail bit on `text`,
// and str() still returns "". The "empty" corrupt case relies on this.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Directory iteration has no fixed order, so the names are sorted to let callers compare them with
// a literal list.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// For `prefs.json` this matches names starting with `prefs.json.corrupt-`. What follows the hyphen
// is left open, so tests depend on the prefix and the contents, not on the whole name.
std::vector<fs::path> set_aside_files(const fs::path& file) {
    std::vector<fs::path> found;
    const std::string prefix = file.filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A string literal with the NULs inside it.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    // N counts the closing NUL, hence N - 1. For "nul\0inside" N is 11 and the string gets 10
    // characters, where building it from a plain pointer would stop after "nul".
    return std::string(text, N - 1);
}

// A path as the store's messages show it.
std::string quoted(const fs::path& path) {
    std::string text = path.string();
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

// Floats are compared as bit patterns because == calls 0.0 and -0.0 equal and a NaN unequal to
// itself. Both would hide or fake a difference in a round trip.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Position counts: the same pairs in another order are not equal. Keys and types are compared
// before values, so `1` and `1.0f` under one key differ.
bool same_entries(const std::vector<std::pair<std::string, PrefValue>>& a,
                  const std::vector<std::pair<std::string, PrefValue>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Equal indexes are settled here first, because the std::get calls on `b` below would
        // throw if it held the other type.
        if (a[i].first != b[i].first || a[i].second.index() != b[i].second.index()) return false;
        if (const auto* number = std::get_if<int32_t>(&a[i].second)) {
            if (*number != std::get<int32_t>(b[i].second)) return false;
        } else if (bits(std::get<float>(a[i].second)) != bits(std::get<float>(b[i].second))) {
            return false;
        }
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and a log with
// nothing counted by earlier tests.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.set_echo(false);
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and `pattern`
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Only the path is set. The file does not exist yet, so a test that opens it straight away
        // gets the missing-file case.
        file = dir / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    engine::Log log;
    fs::path dir;
    fs::path file;
};

TEST_F(PrefsTest, MissingKeysReadZero) {
    Prefs prefs(log);
    prefs.open_in_memory();
    EXPECT_EQ(prefs.get_int("level"), 0);
    // The bit comparison demands positive zero; == would also accept -0.0f.
    EXPECT_EQ(bits(prefs.get_float("xp")), bits(0.0f));
    // Asked after the two reads, this shows that reading a missing key does not create it.
    EXPECT_FALSE(prefs.has_key("level"));
    EXPECT_FALSE(prefs.dirty());
    EXPECT_TRUE(prefs.entries().empty());
}

TEST_F(PrefsTest, TypeMismatchReadsZeroAndWritesReplaceTheType) {
    Prefs prefs(log);
    prefs.open_in_memory();
    prefs.set_int("money", 1000);
    prefs.set_float("xp", 1000.5f);
    EXPECT_EQ(prefs.get_int("money"), 1000);
    // A key holds one value of one type. Reading it as the other type gives zero, not a
    // conversion: money is 1000 as an int and 0.0f as a float.
    EXPECT_EQ(prefs.get_float("money"), 0.0f);
    EXPECT_EQ(prefs.get_float("xp"), 1000.5f);
    EXPECT_EQ(prefs.get_int("xp"), 0);
    EXPECT_TRUE(prefs.has_key("money"));
    EXPECT_TRUE(prefs.has_key("xp"));

    prefs.set_int("xp", 7);
    EXPECT_EQ(prefs.get_int("xp"), 7);
    EXPECT_EQ(prefs.get_float("xp"), 0.0f);
    prefs.set_float("money", 2.5f);
    EXPECT_EQ(prefs.get_float("money"), 2.5f);
    EXPECT_EQ(prefs.get_int("money"), 0);
    // Still two entries after four writes, since changing the type replaces the entry and does not
    // add a second one under the same name.
    EXPECT_EQ(prefs.entries().size(), 2u);
}

TEST_F(PrefsTest, KeysAreCaseSensitive) {
    Prefs prefs(log);
    prefs.open_in_memory();
    prefs.set_float("Yosa", 60.0f);
    EXPECT_FALSE(prefs.has_key("yosa"));
    EXPECT_FALSE(prefs.has_key("YOSA"));
    EXPECT_EQ(prefs.get_float("yosa"), 0.0f);
    prefs.set_float("yosa", 1.0f);
    EXPECT_EQ(prefs.get_float("Yosa"), 60.0f);
    EXPECT_EQ(prefs.get_float("yosa"), 1.0f);
}

TEST_F(PrefsTest, DirtyTracksChangesSinceTheLastGoodFlush) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    EXPECT_FALSE(prefs.dirty());
    prefs.set_int("level", 3);
    EXPECT_TRUE(prefs.dirty());
    ASSERT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    // Writing the value already held changes nothing.
    prefs.set_int("level", 3);
    EXPECT_FALSE(prefs.dirty());
    // The same number as the other type is a change.
    prefs.set_float("level", 3.0f);
    EXPECT_TRUE(prefs.dirty());
    ASSERT_TRUE(prefs.flush());
    // The value ends where the last flush left it, yet the store stays dirty: the flag follows
    // writes that changed something and is not worked out by comparing with the file.
    prefs.set_float("level", -0.0f);
    prefs.set_float("level", 3.0f);
    EXPECT_TRUE(prefs.dirty());
}

TEST_F(PrefsTest, InMemoryStoreHasNoFile) {
    Prefs prefs(log);
    prefs.open_in_memory();
    prefs.set_int("level", 1);
    EXPECT_TRUE(prefs.dirty());
    // With no file to write, a flush still succeeds and clears the dirty flag, so callers need no
    // special case for an in-memory store. The values stay readable.
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    EXPECT_TRUE(prefs.path().empty());
    EXPECT_EQ(prefs.get_int("level"), 1);
    EXPECT_EQ(log.count(LogLevel::error), 0u);
}

TEST_F(PrefsTest, MissingFileStartsEmptyAndIsCreatedByTheFirstFlush) {
    Prefs prefs(log);
    EXPECT_TRUE(prefs.open(file));
    EXPECT_EQ(prefs.path(), file);
    EXPECT_TRUE(prefs.entries().empty());
    // Opening must not create the file; only a flush does.
    EXPECT_FALSE(fs::exists(file));
    prefs.set_int("ad", 0);
    ASSERT_TRUE(prefs.flush());
    EXPECT_TRUE(fs::exists(file));
    // Nothing but the store itself is left in the folder.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(log.count(LogLevel::warning) + log.count(LogLevel::error), 0u);
}

TEST_F(PrefsTest, FileHasTheDocumentedShape) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.set_int("money", 1000);
    prefs.set_float("xp", 1000.0f);
    prefs.set_float("odd", std::numeric_limits<float>::infinity());
    ASSERT_TRUE(prefs.flush());
    // Parsing the text, instead of comparing it with a fixed string, leaves spacing and key order
    // free to change.
    const auto doc = nlohmann::json::parse(read_text(file));
    EXPECT_EQ(doc["format"], "sixtyhunts-prefs");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["ints"], nlohmann::json({{"money", 1000}}));
    EXPECT_EQ(doc["floats"]["xp"], 1000.0);
    // JSON has no number for infinity, so it is stored as a string among the floats.
    EXPECT_EQ(doc["floats"]["odd"], "inf");
}

TEST_F(PrefsTest, CreatesAMissingParentFolder) {
    const fs::path nested = dir / "a" / "b" / "prefs.json";
    Prefs prefs(log);
    // Two levels of folder are missing here, and that counts as an empty store, not as a failed
    // open.
    ASSERT_TRUE(prefs.open(nested));
    prefs.set_int("level", 5);
    ASSERT_TRUE(prefs.flush());
    Prefs reopened(log);
    ASSERT_TRUE(reopened.open(nested));
    EXPECT_EQ(reopened.get_int("level"), 5);
}

TEST_F(PrefsTest, ValuesSurviveFlushAndReopenBitExact) {
    // Values that a decimal round trip easily loses: both zeros, subnormals up to the largest one
    // (0x007fffff), the neighbours of 1, the limits, and NaNs that differ in sign and payload. The
    // literal 16777217.0f is already rounded to 16777216 by the compiler, as a float has 24 bits
    // of precision.
    const std::vector<float> floats = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.1f,
        1.0f / 3.0f,
        60.0f,
        1000.4f,
        2999.9f,
        123456.789f,
        16777217.0f,
        1e-30f,
        std::numeric_limits<float>::min(),
        -std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::bit_cast<float>(uint32_t{0x007fffff}),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::epsilon(),
        std::nextafter(1.0f, 2.0f),
        std::nextafter(1.0f, 0.0f),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        std::bit_cast<float>(uint32_t{0x7fc12345}),
        std::bit_cast<float>(uint32_t{0xffc00001}),
        std::bit_cast<float>(uint32_t{0x7f800001}),
    };
    // The minimum has no positive counterpart in 32 bits, so code that reads the digits and then
    // negates them would overflow on it. Its neighbour is here to catch an error by one.
    const std::vector<int32_t> ints = {
        0,
        1,
        -1,
        1000,
        std::numeric_limits<int32_t>::max(),
        std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::min() + 1,
    };
    // These keys need JSON escaping, look like JSON themselves, differ only in case, hold a NUL,
    // or are empty or long. Each must come back as exactly the same bytes.
    const std::vector<std::string> odd_keys = {
        "",
        "Key",
        "key",
        "with \"quotes\"",
        "back\\slash",
        "line\nbreak",
        "tab\tand\rreturn",
        "\x01\x1f control",
        bytes("nul\0inside"),
        "\u00fcn\u00efc\u00f6d\u00e9",
        "\u65e5\u672c\u8a9e",
        "\U0001f3af target",
        "{\"json\": [1, 2]}",
        "  spaces  ",
        "/slash/",
        "0",
        "vypnout12",
        std::string(500, 'x'),
    };

    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    // The "f" and "i" prefixes keep the three groups of keys apart. A shared name would let a
    // later write replace an earlier value.
    for (size_t i = 0; i < floats.size(); ++i) prefs.set_float("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < ints.size(); ++i) prefs.set_int("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < odd_keys.size(); ++i) {
        prefs.set_int(odd_keys[i], static_cast<int32_t>(i));
    }
    ASSERT_TRUE(prefs.flush());

    // A log of its own, so that the warning count below covers the reopening alone.
    engine::Log reopen_log;
    reopen_log.set_echo(false);
    Prefs reopened(reopen_log);
    ASSERT_TRUE(reopened.open(file));
    EXPECT_EQ(reopen_log.count(LogLevel::warning), 0u);
    EXPECT_FALSE(reopened.dirty());
    for (size_t i = 0; i < floats.size(); ++i) {
        EXPECT_EQ(bits(reopened.get_float("f" + std::to_string(i))), bits(floats[i]))
            << "float " << i << " = " << floats[i];
    }
    for (size_t i = 0; i < ints.size(); ++i) {
        EXPECT_EQ(reopened.get_int("i" + std::to_string(i)), ints[i]);
    }
    for (size_t i = 0; i < odd_keys.size(); ++i) {
        // The empty key was stored with its index, 0, which is also what a missing key reads as.
        // Only has_key tells the two apart.
        EXPECT_TRUE(reopened.has_key(odd_keys[i])) << "key " << i;
        EXPECT_EQ(reopened.get_int(odd_keys[i]), static_cast<int32_t>(i)) << "key " << i;
    }
    EXPECT_TRUE(same_entries(reopened.entries(), prefs.entries()));
    const auto entries = reopened.entries();
    // Entries come out in key order, which is what lets same_entries compare two stores position
    // by position.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST_F(PrefsTest, KeyThatIsNotUtf8IsRefusedWithAnError) {
    Prefs prefs(log);
    prefs.open_in_memory();
    // The byte 0xff never occurs in UTF-8, and 0xc0 0xaf is an overlong form of "/", which UTF-8
    // forbids. Each refused write logs one error, hence two below, and leaves the store unchanged.
    prefs.set_int("bad\xff", 1);
    prefs.set_float("\xc0\xaf", 1.0f);
    EXPECT_FALSE(prefs.has_key("bad\xff"));
    EXPECT_FALSE(prefs.has_key("\xc0\xaf"));
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(log.count(LogLevel::error), 2u);
}

// `name` labels the failure trace. `bytes` is the exact file content, kept as a std::string so
// that it can hold NULs.
struct CorruptCase {
    const char* name;
    std::string bytes;
};

// A store file with the right header around the given sections.
std::string with_sections(const std::string& ints, const std::string& floats) {
    // The sections are pasted in unchecked, so a case can pass something of the wrong kind, such
    // as `[]` for the ints.
    return R"({"format": "sixtyhunts-prefs", "version": 1, "ints": )" + ints + R"(, "floats": )" +
           floats + "}";
}

TEST_F(PrefsTest, HandWrittenFileIsRead) {
    // Covers forms the store must accept from an editor: a whole number among the floats, a
    // decimal that rounds to the largest float, and a NaN given by its bits in hexadecimal.
    write_text(file, with_sections(R"({"money": 1000, "neg": -5, "max": 2147483647})",
                                   R"({"xp": 1000, "pi": 3.14159, "big": 3.4028234663852886e38,
                                       "up": "inf", "down": "-inf", "nan": "nan:7fc00001"})"));
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    EXPECT_EQ(log.count(LogLevel::warning), 0u);
    EXPECT_EQ(prefs.get_int("money"), 1000);
    EXPECT_EQ(prefs.get_int("neg"), -5);
    EXPECT_EQ(prefs.get_int("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(prefs.get_float("xp"), 1000.0f);
    EXPECT_EQ(prefs.get_float("pi"), 3.14159f);
    EXPECT_EQ(prefs.get_float("big"), std::numeric_limits<float>::max());
    EXPECT_EQ(prefs.get_float("up"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.get_float("down"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(bits(prefs.get_float("nan")), 0x7fc00001u);
    EXPECT_FALSE(prefs.dirty());
}

// Most cases break one rule in a file that is otherwise well formed. 2147483648 and -2147483649
// lie one step outside int32_t, and 1e39 is beyond the largest float, about 3.4e38. "nan:3f800000"
// holds the bits of 1.0, so it is no NaN. "key in both" is refused because a key has a single
// type.
const std::vector<CorruptCase> corrupt_cases = {
    {"empty", ""},
    {"truncated", R"({"format": "sixtyhunts-prefs", "version": 1, "ints": {"money": 10)"},
    {"garbage", bytes("\x89PNG\r\n\x1a\n\0\0\xff\xfe garbage")},
    {"invalid utf-8", with_sections("{\"\xff\": 1}", "{}")},
    {"array", "[1, 2, 3]"},
    {"wrong format", R"({"format": "other", "version": 1, "ints": {}, "floats": {}})"},
    {"no version", R"({"format": "sixtyhunts-prefs", "ints": {}, "floats": {}})"},
    {"version 2", R"({"format": "sixtyhunts-prefs", "version": 2, "ints": {}, "floats": {}})"},
    {"no ints", R"({"format": "sixtyhunts-prefs", "version": 1, "floats": {}})"},
    {"no floats", R"({"format": "sixtyhunts-prefs", "version": 1, "ints": {}})"},
    {"ints an array", with_sections("[]", "{}")},
    {"int too big", with_sections(R"({"a": 2147483648})", "{}")},
    {"int too small", with_sections(R"({"a": -2147483649})", "{}")},
    {"fraction in ints", with_sections(R"({"a": 1.5})", "{}")},
    {"string in ints", with_sections(R"({"a": "1"})", "{}")},
    {"string in floats", with_sections("{}", R"({"a": "one"})")},
    {"nan that is a number", with_sections("{}", R"({"a": "nan:3f800000"})")},
    {"short nan", with_sections("{}", R"({"a": "nan:7fc"})")},
    {"null in floats", with_sections("{}", R"({"a": null})")},
    {"bool in floats", with_sections("{}", R"({"a": true})")},
    {"float too big", with_sections("{}", R"({"a": 1e39})")},
    {"key in both", with_sections(R"({"a": 1})", R"({"a": 1.0})")},
};

TEST_F(PrefsTest, CorruptFileIsSetAsideWithAWarningAndTheStoreStartsEmpty) {
    for (const auto& bad : corrupt_cases) {
        SCOPED_TRACE(bad.name);
        // Without a fresh folder, files set aside by earlier cases would add up and the count of
        // one below would fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_text(file, bad.bytes);
        // Resets the counts, so the single warning asserted below belongs to this case.
        log.clear();

        Prefs prefs(log);
        EXPECT_FALSE(prefs.open(file));
        EXPECT_TRUE(prefs.entries().empty());
        EXPECT_FALSE(prefs.dirty());
        EXPECT_FALSE(fs::exists(file));
        const auto aside = set_aside_files(file);
        ASSERT_EQ(aside.size(), 1u);
        // The bad file is kept byte for byte, so its owner can still recover something from it.
        EXPECT_EQ(read_text(aside[0]), bad.bytes);
        ASSERT_EQ(log.count(LogLevel::warning), 1u);
        EXPECT_TRUE(log.contains(quoted(file)));
        EXPECT_TRUE(log.contains(quoted(aside[0])));

        // The store works from empty and writes a new file; the bad one stays aside.
        prefs.set_int("ad", 0);
        ASSERT_TRUE(prefs.flush());
        Prefs reopened(log);
        EXPECT_TRUE(reopened.open(file));
        EXPECT_EQ(reopened.entries().size(), 1u);
        EXPECT_EQ(read_text(aside[0]), bad.bytes);
    }
}

TEST_F(PrefsTest, FolderInPlaceOfTheFileIsSetAside) {
    // The inner folder makes it non-empty, so it has to be moved as a whole, contents included.
    fs::create_directories(file / "inside");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    const auto aside = set_aside_files(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
    prefs.set_int("ad", 0);
    EXPECT_TRUE(prefs.flush());
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(PrefsTest, EachCorruptFileKeepsItsOwnName) {
    write_text(file, "first bad");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    write_text(file, "second bad");
    // The same store is opened again on the same path, in quick succession. The names must still
    // differ, or a later bad file would replace an earlier one.
    EXPECT_FALSE(prefs.open(file));
    write_text(file, "third bad");
    EXPECT_FALSE(prefs.open(file));
    const auto aside = set_aside_files(file);
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& path : aside) contents.push_back(read_text(path));
    // Sorted by content, because the order of the set-aside names need not be the order in which
    // they were made.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad", "second bad", "third bad"}));
}

TEST_F(PrefsTest, UnwritableLocationLogsAnErrorKeepsTheValuesAndStaysDirty) {
    // Even root cannot create a file below a regular file.
    const fs::path blocker = dir / "blocker";
    write_text(blocker, "not a folder");
    const fs::path target = blocker / "prefs.json";
    Prefs prefs(log);
    // A path below a regular file opens like a missing file. The trouble shows only at the flush.
    ASSERT_TRUE(prefs.open(target));
    prefs.set_int("money", 1234);
    prefs.set_float("xp", 1500.0f);

    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(prefs.get_int("money"), 1234);
    EXPECT_EQ(prefs.get_float("xp"), 1500.0f);
    ASSERT_EQ(log.count(LogLevel::error), 1u);
    EXPECT_TRUE(log.contains(quoted(target)));

    // The next frame retries; the same failure is not logged again at every frame.
    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(log.count(LogLevel::error), 1u);

    // With the blocker gone, the next flush makes a folder of that name and writes the values.
    // They were not set again: staying dirty is what carried them over.
    fs::remove(blocker);
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    Prefs reopened(log);
    ASSERT_TRUE(reopened.open(target));
    EXPECT_EQ(reopened.get_int("money"), 1234);
    EXPECT_EQ(reopened.get_float("xp"), 1500.0f);
}

TEST_F(PrefsTest, TargetThatCannotBeReplacedFailsTheFlush) {
    Prefs prefs(log);
    // The order matters. Had the folder been there already, open would have set it aside and the
    // flush would have succeeded.
    ASSERT_TRUE(prefs.open(file));
    // A non-empty folder appears where the file should go after the store was opened.
    fs::create_directories(file / "inside");
    prefs.set_int("level", 2);
    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(log.count(LogLevel::error), 1u);
    EXPECT_TRUE(log.contains(quoted(file)));
    // The temporary file does not linger.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"prefs.json"});
}

pid_t dead_process_id() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, so the child cannot
    // print or clean up on the test's behalf. The wait that follows reaps it, as an unreaped child
    // would still count as an existing process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(PrefsTest, LeftoverTemporaryFilesDoNotDisturbAReopen) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.set_int("level", 9);
    ASSERT_TRUE(prefs.flush());
    const std::string dead = "prefs.json.tmp-" + std::to_string(dead_process_id());
    const std::string own = "prefs.json.tmp-" + std::to_string(::getpid());
    // A half-written store, as a killed writer would leave. It must be neither read nor reported
    // as corrupt.
    write_text(dir / dead, "{\"format\": \"sixty");
    // A file carrying this process's own id is removed on open as well, while a suffix that is not
    // a number is left alone.
    write_text(dir / own, "");
    write_text(dir / "prefs.json.tmp-other", "not ours");

    Prefs reopened(log);
    ASSERT_TRUE(reopened.open(file));
    EXPECT_EQ(log.count(LogLevel::warning), 0u);
    EXPECT_EQ(reopened.get_int("level"), 9);
    // Leftovers of writers that are gone are removed; a name the store never makes is left.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"prefs.json", "prefs.json.tmp-other"}));
}

// The child side of the killed-writer test: bursts of equal values, each made durable, counted
// in `progress` once its flush has returned.
[[noreturn]] void run_writer(const fs::path& file, std::atomic<int32_t>& progress) {
    engine::Log log;
    log.set_echo(false);
    Prefs prefs(log);
    // The exit codes tell a failed open (2) from a failed flush (3) in the status the parent
    // prints.
    if (!prefs.open(file)) ::_exit(2);
    // Carries on from the value on disk, so "a" keeps rising from round to round and the parent
    // can work out what to expect.
    int32_t value = prefs.get_int("a");
    for (int32_t burst = 1; burst <= 100000; ++burst) {
        ++value;
        // All keys get the same number in a burst, so a file mixing two bursts would show unequal
        // values.
        prefs.set_int("a", value);
        prefs.set_int("b", value);
        prefs.set_int("c", value);
        // Filler makes the file a few kilobytes, so the kill lands inside a write more often.
        for (int i = 0; i < 100; ++i) prefs.set_int("filler" + std::to_string(i), value);
        if (!prefs.flush()) ::_exit(3);
        // Must come after the flush. A kill between the two leaves the file one burst ahead of
        // `progress`, never behind it.
        progress.store(burst);
    }
    ::_exit(0);
}

TEST_F(PrefsTest, KilledWriterLeavesTheOldOrTheNewFile) {
    using Clock = std::chrono::steady_clock;
    // A shared mapping stays common to both processes after a fork. In ordinary memory the child
    // would count in its own copy and the parent would see 0 forever.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<int32_t>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) std::atomic<int32_t>(0);
    // The fixed seed repeats the same draws on each run; the exact moment of the kill still varies
    // with the machine.
    std::mt19937 random(20240611);
    int32_t before = 0;

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Reset before the fork, so it cannot wipe out a count the child has already stored.
        progress->store(0);
        // At least 2, because the burst time below is divided by threshold - 1.
        const int32_t threshold = std::uniform_int_distribution<int32_t>(2, 12)(random);
        const auto forked = Clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // run_writer does not return, so the child never goes on to run the rest of the tests.
        if (child == 0) run_writer(file, *progress);

        // Time the bursts, so that the kill can land anywhere within the next one or two.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        auto first_done = Clock::time_point();
        // Waits for enough finished bursts, but for ten seconds at most. If the deadline ends the
        // wait, the check of `done` below fails the test.
        while ((progress->load() < threshold || !fs::exists(file)) && Clock::now() < deadline) {
            if (first_done == Clock::time_point() && progress->load() >= 1) {
                first_done = Clock::now();
            }
            ::usleep(50);
        }
        // When the writer got through its first bursts before the first look, time from the fork
        // instead; and never wait long, so that a loaded machine cannot stall the test.
        if (first_done == Clock::time_point()) first_done = forked;
        // From the first burst seen to the threshold there are threshold - 1 bursts: 8 ms at a
        // threshold of 5 gives 2 ms each, so the kill falls 0 to 4 ms later. The cap of 50 ms
        // keeps that delay under 100 ms.
        const auto burst = std::min<Clock::duration>((Clock::now() - first_done) / (threshold - 1),
                                                     std::chrono::milliseconds(50));
        const auto kill_at =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               burst * std::uniform_real_distribution<double>(0.0, 2.0)(random));
        // Spin rather than sleep: a sleep would round the moment of the kill.
        while (Clock::now() < kill_at) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended before the kill, status " << status;
        // Read after the child has been reaped, so the count can no longer change.
        const int32_t done = progress->load();
        ASSERT_GE(done, threshold);

        engine::Log check_log;
        check_log.set_echo(false);
        Prefs prefs(check_log);
        EXPECT_TRUE(prefs.open(file));
        EXPECT_EQ(check_log.count(LogLevel::warning), 0u);
        const int32_t a = prefs.get_int("a");
        EXPECT_EQ(prefs.get_int("b"), a);
        EXPECT_EQ(prefs.get_int("c"), a);
        // The last key set in a burst, so it would show a burst saved only in part.
        EXPECT_EQ(prefs.get_int("filler99"), a);
        // Every burst whose flush returned is there; the one in flight may be too.
        EXPECT_TRUE(a == before + done || a == before + done + 1)
            << "a = " << a << ", before = " << before << ", done = " << done;
        // An empty store gives the next rounds no base to count from, so they would only repeat
        // the failure.
        if (!prefs.has_key("a")) break;
        // Taken from the file and not from `done`, since the burst in flight may have been saved
        // too.
        before = a;
    }
    // The last reopen removed whatever temporary file the last writer left.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"prefs.json"});
    ::munmap(shared, sizeof(std::atomic<int32_t>));
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // Copied into a string, because the pointer from getenv may stop being valid once the
        // variable is changed. An unset variable leaves `saved_` empty, which differs from one set
        // to "".
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~EnvGuard() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(PrefsTest, DefaultPathComesFromTheEnvironmentOrSdl) {
    // Both guards come before the first change, so they save the original values and restore them
    // even when an expectation fails.
    EnvGuard prefs_env("SIXTYHUNTS_PREFS");
    EnvGuard data_home("XDG_DATA_HOME");
    ::setenv("SIXTYHUNTS_PREFS", (dir / "from-env.json").c_str(), 1);
    EXPECT_EQ(Prefs::default_path(), dir / "from-env.json");

    ::unsetenv("SIXTYHUNTS_PREFS");
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // With the override gone, the path lies below the data folder. Pointing that at the test's own
    // folder keeps the user's real preferences out of it, and TearDown removes whatever is made
    // there.
    EXPECT_EQ(Prefs::default_path(), dir / "sixtyhunts" / "sixtyhunts" / "prefs.json");
}

}  // namespace
