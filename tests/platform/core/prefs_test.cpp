// The preference store: reads, types, durability round trips, corrupt files set aside, write
// failures, and a writer killed at random moments that must leave the old or the new file.
#include "platform/core/prefs.h"
#include "platform/devices/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

// Exercises engine::Prefs against real files in a folder made anew for each test: values go in
// through set_int and set_float, out to disk by flush, and back through a second Prefs opened on
// the same path. The helpers read and write raw bytes beside the store, to plant a damaged file or
// compare what is left. PrefsTest holds the log, folder and path; tests that loop over cases empty
// the folder and clear the log before each case, because log counts add up. The killed-writer test
// forks writers and follows them through one shared counter.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that cannot be opened gives an empty string, the same as a file with nothing in it.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory_iterator has no fixed order; sorting lets tests compare the result with a
    // written list.
    std::sort(names.begin(), names.end());
    return names;
}

// Looks in the file's own folder for names such as prefs.json.corrupt-1. For a store behind a
// link, the caller chooses whether to ask about the link or its target.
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
    // N counts the closing NUL, hence N - 1. Building the string from a plain pointer would stop
    // at the first NUL inside, while bytes("nul\0inside") keeps all 10 characters.
    return std::string(text, N - 1);
}

// A path as the store's messages show it.
std::string quoted(const fs::path& path) {
    std::string text = path.string();
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

// Comparing bits tells -0.0 from 0.0, which == takes as equal, and lets a NaN match itself, which
// == never does.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

bool same_entries(const std::vector<std::pair<std::string, PrefValue>>& a,
                  const std::vector<std::pair<std::string, PrefValue>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Comparing the held types here also guards the code below: std::get throws when the other
        // entry holds the other type.
        if (a[i].first != b[i].first || a[i].second.index() != b[i].second.index()) return false;
        if (const auto* number = std::get_if<int32_t>(&a[i].second)) {
            if (*number != std::get<int32_t>(b[i].second)) return false;
        } else if (bits(std::get<float>(a[i].second)) != bits(std::get<float>(b[i].second))) {
            return false;
        }
    }
    return true;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.set_echo(false);
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-prefs-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // buffer, and pattern is the real folder name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.json";
    }
    // remove_all deletes a symbolic link itself and not what it leads to, so the case that links
    // to /dev/null cleans up without touching the device.
    void TearDown() override { fs::remove_all(dir); }

    // Opens `file`, which must be set aside whole with one warning naming both paths; the store
    // then starts empty and saves a new file. Returns the aside file (empty when there is none).
    fs::path open_expecting_set_aside() {
        Prefs prefs(log);
        EXPECT_FALSE(prefs.open(file));
        EXPECT_FALSE(prefs.memory_only());
        EXPECT_TRUE(prefs.entries().empty());
        EXPECT_FALSE(prefs.dirty());
        EXPECT_FALSE(fs::exists(file));
        const auto aside = set_aside_files(file);
        // Exactly one warning is expected, so a caller must come with a fresh or cleared log.
        EXPECT_EQ(log.count(LogLevel::warning), 1u);
        EXPECT_TRUE(log.contains(quoted(file)));
        EXPECT_EQ(aside.size(), 1u);
        // Without this return aside[0] would read past an empty list. Callers take the empty path
        // as a failure already recorded and go on to their next case.
        if (aside.size() != 1) return {};
        EXPECT_TRUE(log.contains(quoted(aside[0])));

        // Setting 0 on a missing key is a change although a missing key also reads 0, so this
        // flush has something to write. Finding one entry after the reopen shows that nothing of
        // the old file came back.
        prefs.set_int("ad", 0);
        EXPECT_TRUE(prefs.flush());
        Prefs reopened(log);
        EXPECT_TRUE(reopened.open(file));
        EXPECT_EQ(reopened.entries().size(), 1u);
        return aside[0];
    }

    engine::Log log;
    fs::path dir;
    fs::path file;
};

TEST_F(PrefsTest, MissingKeysReadZero) {
    Prefs prefs(log);
    prefs.open_in_memory();
    EXPECT_EQ(prefs.get_int("level"), 0);
    // The bits must be those of +0.0; a plain comparison would let -0.0 pass.
    EXPECT_EQ(bits(prefs.get_float("xp")), bits(0.0f));
    // Reading a missing key must not create it or mark the store as changed.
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
    // The getter of the other type does not convert: 1000 stored as an int reads as 0.0f, and
    // further down 1000.5f reads as 0.
    EXPECT_EQ(prefs.get_float("money"), 0.0f);
    EXPECT_EQ(prefs.get_float("xp"), 1000.5f);
    EXPECT_EQ(prefs.get_int("xp"), 0);
    EXPECT_TRUE(prefs.has_key("money"));
    EXPECT_TRUE(prefs.has_key("xp"));

    // A key holds one value of one type. The new int pushes out the float 1000.5, so after both
    // swaps there are still 2 entries and not 4.
    prefs.set_int("xp", 7);
    EXPECT_EQ(prefs.get_int("xp"), 7);
    EXPECT_EQ(prefs.get_float("xp"), 0.0f);
    prefs.set_float("money", 2.5f);
    EXPECT_EQ(prefs.get_float("money"), 2.5f);
    EXPECT_EQ(prefs.get_int("money"), 0);
    EXPECT_EQ(prefs.entries().size(), 2u);
}

TEST_F(PrefsTest, KeysAreCaseSensitive) {
    Prefs prefs(log);
    prefs.open_in_memory();
    prefs.set_float("Yosa", 60.0f);
    EXPECT_FALSE(prefs.has_key("yosa"));
    EXPECT_FALSE(prefs.has_key("YOSA"));
    EXPECT_EQ(prefs.get_float("yosa"), 0.0f);
    // Writing the second spelling adds a second key and leaves the first at 60.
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
    // The value goes away from the flushed 3.0 and comes back, and the store is still dirty: a
    // change marks it, and the end result is not compared with the file.
    prefs.set_float("level", -0.0f);
    prefs.set_float("level", 3.0f);
    EXPECT_TRUE(prefs.dirty());
}

TEST_F(PrefsTest, InMemoryStoreHasNoFile) {
    Prefs prefs(log);
    prefs.open_in_memory();
    prefs.set_int("level", 1);
    EXPECT_TRUE(prefs.dirty());
    // With open_in_memory there is no file by choice, so flush succeeds and clears the dirty mark.
    // A store that fell back to memory after a failed open refuses the flush instead.
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    EXPECT_TRUE(prefs.path().empty());
    EXPECT_EQ(prefs.get_int("level"), 1);
    EXPECT_EQ(log.count(LogLevel::error), 0u);
}

TEST_F(PrefsTest, MissingFileStartsEmptyAndIsCreatedByTheFirstFlush) {
    Prefs prefs(log);
    // A missing file is a normal first start: open returns true, logs nothing and leaves the disk
    // untouched until the first flush.
    EXPECT_TRUE(prefs.open(file));
    EXPECT_EQ(prefs.path(), file);
    EXPECT_TRUE(prefs.entries().empty());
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
    // JSON has no number for infinity, so the file holds it as the string "inf" among the floats.
    prefs.set_float("odd", std::numeric_limits<float>::infinity());
    ASSERT_TRUE(prefs.flush());
    const auto doc = nlohmann::json::parse(read_text(file));
    EXPECT_EQ(doc["format"], "sixtyhunts-prefs");
    EXPECT_EQ(doc["version"], 1);
    // The whole section is compared, so a float with a whole value, like xp at 1000.0, would be
    // noticed if it slipped in among the ints and lost its type.
    EXPECT_EQ(doc["ints"], nlohmann::json({{"money", 1000}}));
    EXPECT_EQ(doc["floats"]["xp"], 1000.0);
    EXPECT_EQ(doc["floats"]["odd"], "inf");
}

TEST_F(PrefsTest, CreatesAMissingParentFolder) {
    // Neither a nor b exists yet, so both levels have to be made by the time flush returns.
    const fs::path nested = dir / "a" / "b" / "prefs.json";
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(nested));
    prefs.set_int("level", 5);
    ASSERT_TRUE(prefs.flush());
    Prefs reopened(log);
    ASSERT_TRUE(reopened.open(nested));
    EXPECT_EQ(reopened.get_int("level"), 5);
}

TEST_F(PrefsTest, ValuesSurviveFlushAndReopenBitExact) {
    // These are values where a trip through decimal text easily loses bits: fractions with no
    // exact binary form, the ends of the normal and subnormal ranges, the neighbours of 1,
    // infinities, and NaNs that differ in sign or payload.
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
    const std::vector<int32_t> ints = {
        0,
        1,
        -1,
        1000,
        std::numeric_limits<int32_t>::max(),
        std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::min() + 1,
    };
    // Keys that need escaping in JSON, hold control characters or an inner NUL, go beyond ASCII,
    // or look like JSON or a number themselves. "Key" and "key" must stay two entries.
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
    // The prefixes keep the sets apart. Under a shared name such as "0" the int written later
    // would replace the float, since a key holds one type.
    for (size_t i = 0; i < floats.size(); ++i) prefs.set_float("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < ints.size(); ++i) prefs.set_int("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < odd_keys.size(); ++i) {
        // The value is the key's own index, so two keys that were swapped or merged on the way
        // show up as a wrong number.
        prefs.set_int(odd_keys[i], static_cast<int32_t>(i));
    }
    ASSERT_TRUE(prefs.flush());

    // A log of its own, so that the warning count below speaks of the reopen alone.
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
        EXPECT_TRUE(reopened.has_key(odd_keys[i])) << "key " << i;
        EXPECT_EQ(reopened.get_int(odd_keys[i]), static_cast<int32_t>(i)) << "key " << i;
    }
    // The loops above look up known keys and would miss an extra entry; comparing the whole lists
    // finds one.
    EXPECT_TRUE(same_entries(reopened.entries(), prefs.entries()));
    const auto entries = reopened.entries();
    // Entries come in key order, although the keys were set in the order of the lists above.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST_F(PrefsTest, KeyThatIsNotUtf8IsRefusedWithAnError) {
    Prefs prefs(log);
    prefs.open_in_memory();
    // The byte 0xff cannot occur in UTF-8, and 0xc0 0xaf is an overlong form that UTF-8 forbids.
    // JSON text has to be UTF-8, so such keys are turned away when set, with one error each,
    // rather than at the save.
    prefs.set_int("bad\xff", 1);
    prefs.set_float("\xc0\xaf", 1.0f);
    EXPECT_FALSE(prefs.has_key("bad\xff"));
    EXPECT_FALSE(prefs.has_key("\xc0\xaf"));
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(log.count(LogLevel::error), 2u);
}

// The bytes are the exact file content, inner NULs included, and are compared later with the file
// that was set aside.
struct CorruptCase {
    const char* name;
    std::string bytes;
};

// A store file with the right header around the given sections.
std::string with_sections(const std::string& ints, const std::string& floats) {
    // Both arguments are pasted in as they are, so a case can pass broken text: "[]" and "{}" give
    // a store whose ints are an array.
    return R"({"format": "sixtyhunts-prefs", "version": 1, "ints": )" + ints + R"(, "floats": )" +
           floats + "}";
}

TEST_F(PrefsTest, HandWrittenFileIsRead) {
    // The number 1000 stands in both sections and takes its type from the section. A NaN is
    // written as its eight hex digits, which come back as exactly those bits.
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
    // The largest float itself is accepted; 1e39 in the corrupt cases is beyond it and condemns
    // the file.
    EXPECT_EQ(prefs.get_float("big"), std::numeric_limits<float>::max());
    EXPECT_EQ(prefs.get_float("up"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.get_float("down"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(bits(prefs.get_float("nan")), 0x7fc00001u);
    EXPECT_FALSE(prefs.dirty());
}

// One bad value condemns the whole file; the good ones beside it are not rescued. 2147483648 and
// -2147483649 lie one step outside int32_t, and 3f800000 is the bit pattern of 1.0, so it is
// refused as a NaN. A key may not stand in both sections, since a key has one type.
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
        // A file set aside by the case before would be counted again, and the helper expects
        // exactly one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_text(file, bad.bytes);
        log.clear();

        // The store works from empty and writes a new file; the bad one stays aside as it was.
        const fs::path aside = open_expecting_set_aside();
        if (aside.empty()) continue;
        // Setting aside must keep every byte, so that nothing is lost from a file the store could
        // not read.
        EXPECT_EQ(read_text(aside), bad.bytes);
    }
}

// What lstat says about a path, to show that the store left it exactly as it was.
struct Identity {
    mode_t type = 0;
    // Inode and device together name one file. A new file renamed over the path would have another
    // inode even with the same name and content.
    ino_t inode = 0;
    dev_t device = 0;
    // For a device node this is the device it stands for, while st_dev above is the one the node
    // is stored on.
    dev_t rdev = 0;
    std::string link;
    bool operator==(const Identity&) const = default;
};

Identity identity_of(const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself where stat would follow it. A path that is not there gives an
    // Identity of zeros.
    if (::lstat(path.c_str(), &info) != 0) return {};
    // The mask keeps the file type and drops the permission bits.
    Identity id{info.st_mode & S_IFMT, info.st_ino, info.st_dev, info.st_rdev, {}};
    if (S_ISLNK(info.st_mode)) id.link = fs::read_symlink(path).string();
    return id;
}

// On Linux the null device is the character device with major 1 and minor 3. A save that renamed a
// file over /dev/null would leave a regular file there, and this would turn false.
bool is_the_null_device(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(1, 3);
}

struct OddPathCase {
    const char* name;
    // The word the warning uses for what is there.
    const char* kind;
    // Puts the odd thing at the path; false when this machine does not allow it.
    std::function<bool(const fs::path& dir, const fs::path& file)> make;
};

// The kind must appear in the logged warning. A link is judged by what it leads to, so the link to
// /dev/null counts as a device, while a loop leads nowhere and is reported as links.
const std::vector<OddPathCase> odd_path_cases = {
    {"FIFO", "FIFO",
     [](const fs::path&, const fs::path& file) { return ::mkfifo(file.c_str(), 0644) == 0; }},
    {"device node", "device",
     [](const fs::path&, const fs::path& file) {
         // Another node of the null device, made in the test's own folder.
         return ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
     }},
    {"link to /dev/null", "device",
     [](const fs::path&, const fs::path& file) {
         fs::create_symlink("/dev/null", file);
         return true;
     }},
    {"folder", "folder",
     [](const fs::path&, const fs::path& file) {
         // A folder with something in it cannot be replaced by renaming a file or an empty folder
         // over it.
         fs::create_directories(file / "inside");
         return true;
     }},
    {"socket", "socket",
     [](const fs::path&, const fs::path& file) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (fd < 0 || file.string().size() >= sizeof address.sun_path) return false;
         // The copy leaves out the closing NUL. The size check keeps one byte spare, and the
         // address was zeroed, so the path still ends properly.
         std::copy_n(file.c_str(), file.string().size(), address.sun_path);
         const bool bound =
             ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         // Closing the descriptor does not remove the socket's name from the folder, so the odd
         // path stays for the test.
         return bound;
     }},
    {"link loop", "symbolic links",
     [](const fs::path& dir, const fs::path& file) {
         fs::create_symlink("loop", file);
         // Link texts are resolved from the folder the link lies in. prefs.json leads to loop and
         // loop leads back to prefs.json, so following them never arrives.
         fs::create_symlink(file.filename(), dir / "loop");
         return true;
     }},
};

// Something that is not a regular file is neither read nor renamed nor replaced: the store runs
// in memory for this run, says so once, and refuses every save.
TEST_F(PrefsTest, PathThatIsNotARegularFileIsLeftAsItIs) {
    // Checked before the first case, so that the same check after each case can blame this test
    // for a change.
    ASSERT_TRUE(is_the_null_device("/dev/null"));
    for (const auto& odd : odd_path_cases) {
        SCOPED_TRACE(odd.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Making a device node, for example, needs rights that an ordinary user lacks; such a case
        // is skipped with a note and not failed.
        if (!odd.make(dir, file)) {
            std::printf("skipped \"%s\": %s\n", odd.name, std::strerror(errno));
            continue;
        }
        const Identity before = identity_of(file);
        // The same list afterwards shows that no temporary or set-aside file was added. A fixed
        // list would not do, because the link loop starts with two names.
        const auto names = names_in(dir);
        log.clear();

        // A FIFO with no writer would block a plain open for ever; this returns.
        Prefs prefs(log);
        EXPECT_FALSE(prefs.open(file));
        EXPECT_TRUE(prefs.memory_only());
        EXPECT_TRUE(prefs.entries().empty());
        ASSERT_EQ(log.count(LogLevel::warning), 1u);
        EXPECT_TRUE(log.contains(quoted(file)));
        EXPECT_TRUE(log.contains(odd.kind));
        EXPECT_TRUE(log.contains("memory only"));

        // The values work in memory; saves are refused without another word.
        prefs.set_int("money", 1000);
        prefs.set_float("xp", 1500.0f);
        EXPECT_FALSE(prefs.flush());
        EXPECT_FALSE(prefs.flush());
        // The values never reached a disk, so the store goes on calling itself changed.
        EXPECT_TRUE(prefs.dirty());
        EXPECT_EQ(prefs.get_int("money"), 1000);
        EXPECT_EQ(prefs.get_float("xp"), 1500.0f);
        EXPECT_EQ(log.count(LogLevel::warning), 1u);
        EXPECT_EQ(log.count(LogLevel::error), 0u);

        EXPECT_EQ(identity_of(file), before);
        EXPECT_EQ(names_in(dir), names);
        EXPECT_TRUE(set_aside_files(file).empty());
        EXPECT_TRUE(is_the_null_device("/dev/null"));
    }
}

TEST_F(PrefsTest, FolderInPlaceOfTheFileIsLeftAsItIs) {
    fs::create_directories(file / "inside");
    // A file inside the folder shows that its content survives, which the checks on the path alone
    // cannot tell.
    write_text(file / "inside" / "keep.txt", "kept");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    EXPECT_TRUE(set_aside_files(file).empty());
    prefs.set_int("ad", 0);
    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(read_text(file / "inside" / "keep.txt"), "kept");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"prefs.json"});
}

// Larger than any store the game writes: set aside by its size alone, never read whole, even
// when the text would be a good store.
TEST_F(PrefsTest, HugeFileIsSetAsideUnread) {
    struct HugeCase {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<HugeCase> cases = {
        {"sparse, 16 GiB",
         [](const fs::path& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             // ASSERT_GE leaves only this lambda on failure, and it needs a function that returns
             // void.
             ASSERT_GE(fd, 0);
             // ftruncate lengthens the file without writing data, so on file systems with sparse
             // files it takes almost no space. With off_t on the left the shift is done in that
             // type; 16 << 30 does not fit an int.
             EXPECT_EQ(::ftruncate(fd, off_t{16} << 30), 0);
             ::close(fd);
         }},
        {"a good store padded past 4 MiB",
         [](const fs::path& path) {
             // Spaces after the closing brace are valid JSON, so the text alone would be accepted.
             // The 4194305 spaces put the file over 4 MiB whatever the store text adds, which
             // leaves size as the one reason to refuse it.
             write_text(path,
                        with_sections(R"({"money": 5})", "{}") + std::string((4u << 20) + 1, ' '));
         }},
    };
    for (const auto& huge : cases) {
        SCOPED_TRACE(huge.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        huge.make(file);
        const auto size = fs::file_size(file);
        log.clear();

        const fs::path aside = open_expecting_set_aside();
        EXPECT_TRUE(log.contains("larger than"));
        if (aside.empty()) continue;
        // Sizes are compared instead of contents, since one of these files is 16 GiB long.
        EXPECT_EQ(fs::file_size(aside), size);
    }
}

// A broken file whose aside name cannot be made (here: longer than a file name may be) stays
// byte for byte as it was: the store runs in memory and refuses every save.
TEST_F(PrefsTest, FileThatCannotBeSetAsideIsNeverOverwritten) {
    // The temporary name (".tmp-" and a process id) still fits; the aside name does not.
    const fs::path long_file = dir / (std::string(238, 'p') + ".json");
    // The NUL and the byte 0xff would be lost or changed by a careless rewrite, so the comparison
    // at the end would notice one.
    const std::string broken = bytes("{\"format\": \"sixtyhunts-prefs\", \"ver\0\xff");
    write_text(long_file, broken);

    Prefs prefs(log);
    // The name has 238 + 5 = 243 bytes and the usual limit is 255. Adding ".corrupt-" makes 252,
    // which leaves 3 bytes for the rest of the aside name.
    EXPECT_FALSE(prefs.open(long_file));
    EXPECT_TRUE(prefs.memory_only());
    ASSERT_EQ(log.count(LogLevel::warning), 1u);
    EXPECT_TRUE(log.contains(quoted(long_file)));
    EXPECT_TRUE(log.contains("memory only"));

    for (int save = 0; save < 3; ++save) {
        // Each round sets a new value, so there is something to save every time and a store that
        // gave in on a later try would be caught.
        prefs.set_int("level", save + 1);
        EXPECT_FALSE(prefs.flush());
        EXPECT_TRUE(prefs.dirty());
        EXPECT_EQ(prefs.get_int("level"), save + 1);
    }
    EXPECT_EQ(log.count(LogLevel::warning), 1u);
    EXPECT_EQ(log.count(LogLevel::error), 0u);
    EXPECT_EQ(read_text(long_file), broken);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{long_file.filename().string()});

    // Opening again gives the same answer and still leaves the file alone.
    Prefs again(log);
    EXPECT_FALSE(again.open(long_file));
    EXPECT_FALSE(again.flush());
    EXPECT_EQ(read_text(long_file), broken);
}

// One way for the store's path to lead elsewhere. The text returned by make is what the link must
// still say after the saves, so a relative link rewritten as an absolute one fails.
struct LinkCase {
    const char* name;
    // Makes `link` lead to `target` and returns the link's text.
    std::function<std::string(const fs::path& dir, const fs::path& link, const fs::path& target)>
        make;
    // When false, the first save has to create the target through the link, and the test expects
    // money to read 0 instead of 1000 before that.
    bool target_exists;
};

const std::vector<LinkCase> link_cases = {
    {"absolute link",
     [](const fs::path&, const fs::path& link, const fs::path& target) {
         fs::create_symlink(target, link);
         return target.string();
     },
     true},
    {"relative link",
     [](const fs::path&, const fs::path& link, const fs::path&) {
         // The relative text counts from the folder of the link, not from the working directory of
         // the test.
         fs::create_symlink("real/store.json", link);
         return std::string("real/store.json");
     },
     true},
    {"link to a link",
     [](const fs::path& dir, const fs::path& link, const fs::path&) {
         // Two steps: prefs.json leads to middle, and middle leads to real/store.json. The save
         // must land at the end of the chain and not replace the link in between.
         fs::create_symlink("real/store.json", dir / "middle");
         fs::create_symlink("middle", link);
         return std::string("middle");
     },
     true},
    {"link to a file not made yet",
     [](const fs::path&, const fs::path& link, const fs::path& target) {
         fs::create_symlink(target, link);
         return target.string();
     },
     false},
};

// Saving through a link writes the file it leads to; the link stays a link.
TEST_F(PrefsTest, LinkIsFollowedAndKept) {
    for (const auto& link_case : link_cases) {
        SCOPED_TRACE(link_case.name);
        fs::remove_all(dir);
        // The folder real is made for each case, so in the last one only the file itself is
        // missing.
        fs::create_directories(dir / "real");
        const fs::path target = dir / "real" / "store.json";
        if (link_case.target_exists) {
            write_text(target, with_sections(R"({"money": 1000})", "{}"));
        }
        const std::string link_text = link_case.make(dir, file, target);
        log.clear();

        Prefs prefs(log);
        ASSERT_TRUE(prefs.open(file));
        EXPECT_FALSE(prefs.memory_only());
        EXPECT_EQ(prefs.get_int("money"), link_case.target_exists ? 1000 : 0);
        prefs.set_int("money", 2000);
        ASSERT_TRUE(prefs.flush());
        // A second save goes through whatever the first one left. Had the first replaced the link
        // with a file, the target would lack this level.
        prefs.set_int("level", 3);
        ASSERT_TRUE(prefs.flush());
        EXPECT_EQ(log.count(LogLevel::warning) + log.count(LogLevel::error), 0u);

        ASSERT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file).string(), link_text);
        // symlink_status does not follow links, so the target itself must be a regular file.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        const auto doc = nlohmann::json::parse(read_text(target));
        EXPECT_EQ(doc["ints"], nlohmann::json({{"level", 3}, {"money", 2000}}));
        // No temporary file is left in either folder.
        EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"store.json"});

        Prefs reopened(log);
        ASSERT_TRUE(reopened.open(file));
        EXPECT_EQ(reopened.get_int("money"), 2000);
        EXPECT_EQ(reopened.get_int("level"), 3);
    }
}

// A broken file behind a link is set aside where it lies; the link stays and leads to the new one.
TEST_F(PrefsTest, BrokenFileBehindALinkIsSetAsideAndTheLinkKept) {
    fs::create_directories(dir / "real");
    const fs::path target = dir / "real" / "store.json";
    write_text(target, "not a store");
    fs::create_symlink(target, file);

    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    EXPECT_FALSE(prefs.memory_only());
    ASSERT_TRUE(fs::is_symlink(file));
    // The aside name is built from the target, store.json.corrupt- and a suffix, in the target's
    // folder. Nothing of the kind may appear beside the link.
    const auto aside = set_aside_files(target);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_text(aside[0]), "not a store");
    EXPECT_TRUE(set_aside_files(file).empty());

    prefs.set_int("ad", 0);
    ASSERT_TRUE(prefs.flush());
    ASSERT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), target);
    Prefs reopened(log);
    ASSERT_TRUE(reopened.open(file));
    EXPECT_TRUE(reopened.has_key("ad"));
    // The save that made the new store must leave the file set aside earlier unchanged.
    EXPECT_EQ(read_text(aside[0]), "not a store");
}

TEST_F(PrefsTest, EachCorruptFileKeepsItsOwnName) {
    write_text(file, "first bad");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    // The same path goes bad three times in quick succession. If the aside name were reused, a
    // later file would overwrite an earlier one and fewer than three would remain.
    write_text(file, "second bad");
    EXPECT_FALSE(prefs.open(file));
    write_text(file, "third bad");
    EXPECT_FALSE(prefs.open(file));
    const auto aside = set_aside_files(file);
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& path : aside) contents.push_back(read_text(path));
    // The order of the aside names need not be the order in which the files went bad, so the
    // contents are sorted before the comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad", "second bad", "third bad"}));
}

TEST_F(PrefsTest, UnwritableLocationLogsAnErrorKeepsTheValuesAndStaysDirty) {
    // Even root cannot create a file below a regular file.
    const fs::path blocker = dir / "blocker";
    write_text(blocker, "not a folder");
    const fs::path target = blocker / "prefs.json";
    Prefs prefs(log);
    // Opening succeeds because there is no store file to read at that path; the trouble appears
    // only when flush tries to write.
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

    // With the plain file gone, the next flush can make a folder of that name and write the values
    // kept from before, without setting them again.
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
    ASSERT_TRUE(prefs.open(file));
    // A non-empty folder appears where the file should go after the store was opened.
    fs::create_directories(file / "inside");
    prefs.set_int("level", 2);
    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    // The path was good when opened, so this is a failed save and logs an error. A folder already
    // there at open gives one warning and a store in memory.
    EXPECT_EQ(log.count(LogLevel::error), 1u);
    EXPECT_TRUE(log.contains(quoted(file)));
    // The temporary file does not linger.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"prefs.json"});
}

// Gives the id of a process that has ended. waitpid clears the child away, so the id names no
// process unless the system hands it out again. _exit ends the child without running the exit
// handlers it copied from the test program.
pid_t dead_process_id() {
    const pid_t child = ::fork();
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
    // This process is alive, but its own temporary name left from before counts as a leftover too
    // and must be gone after the open.
    const std::string own = "prefs.json.tmp-" + std::to_string(::getpid());
    write_text(dir / dead, "{\"format\": \"sixty");
    write_text(dir / own, "");
    // What follows ".tmp-" is no process id, so the store cannot have made this name.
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
    // Exit codes 2 and 3 mark a failed open and a failed flush. The parent accepts only death by
    // SIGKILL, so either one fails the test with its status shown.
    if (!prefs.open(file)) ::_exit(2);
    // Counting goes on from what the last round left on disk, so each round has to find the values
    // of the one before.
    int32_t value = prefs.get_int("a");
    for (int32_t burst = 1; burst <= 100000; ++burst) {
        ++value;
        // The three keys and the filler all get the same value, so a file mixed from two bursts
        // would show keys that disagree.
        prefs.set_int("a", value);
        prefs.set_int("b", value);
        prefs.set_int("c", value);
        // Filler makes the file a few kilobytes, so the kill lands inside a write more often.
        for (int i = 0; i < 100; ++i) prefs.set_int("filler" + std::to_string(i), value);
        if (!prefs.flush()) ::_exit(3);
        // Stored only after flush has returned, so the counter never claims a burst that is not
        // yet saved. A kill between the two leaves the file one burst ahead.
        progress.store(burst);
    }
    ::_exit(0);
}

TEST_F(PrefsTest, KilledWriterLeavesTheOldOrTheNewFile) {
    using Clock = std::chrono::steady_clock;
    // MAP_SHARED lets the parent see what the child stores. Ordinary memory is split at the fork,
    // and the parent would read 0 for ever.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<int32_t>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) std::atomic<int32_t>(0);
    // The fixed seed repeats the thresholds and delay factors on every run; the exact moment of
    // each kill still depends on the machine.
    std::mt19937 random(20240611);
    int32_t before = 0;

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        progress->store(0);
        // At least 2, because the time per burst is divided by threshold - 1 below.
        const int32_t threshold = std::uniform_int_distribution<int32_t>(2, 12)(random);
        const auto forked = Clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) run_writer(file, *progress);

        // Time the bursts, so that the kill can land anywhere within the next one or two.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The default time_point stands for "first burst not seen yet".
        auto first_done = Clock::time_point();
        while ((progress->load() < threshold || !fs::exists(file)) && Clock::now() < deadline) {
            if (first_done == Clock::time_point() && progress->load() >= 1) {
                first_done = Clock::now();
            }
            ::usleep(50);
        }
        // When the writer got through its first bursts before the first look, time from the fork
        // instead; and never wait long, so that a loaded machine cannot stall the test.
        if (first_done == Clock::time_point()) first_done = forked;
        // The time from the first burst to the last needed one covers threshold - 1 bursts. With a
        // threshold of 6 and 10 ms this gives 2 ms per burst, and the factor between 0 and 2 puts
        // the kill up to 4 ms from now.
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
        // A writer that ended by itself was not interrupted, so the round would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended before the kill, status " << status;
        // Read after waitpid: the writer is gone and the count can no longer move.
        const int32_t done = progress->load();
        ASSERT_GE(done, threshold);

        engine::Log check_log;
        check_log.set_echo(false);
        Prefs prefs(check_log);
        EXPECT_TRUE(prefs.open(file));
        // A half-written store would be set aside with a warning, so none may be logged here.
        EXPECT_EQ(check_log.count(LogLevel::warning), 0u);
        const int32_t a = prefs.get_int("a");
        EXPECT_EQ(prefs.get_int("b"), a);
        EXPECT_EQ(prefs.get_int("c"), a);
        // filler99 is the last filler key set in a burst, so it must have reached the same value
        // as a.
        EXPECT_EQ(prefs.get_int("filler99"), a);
        // Every burst whose flush returned is there; the one in flight may be too.
        EXPECT_TRUE(a == before + done || a == before + done + 1)
            << "a = " << a << ", before = " << before << ", done = " << done;
        // Without the key there is no starting value for the next round, and the rounds after it
        // would only fail for the same reason.
        if (!prefs.has_key("a")) break;
        // Taken from the file and not from before + done, since the burst in flight may have been
        // saved; the next writer starts from this same value.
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
        // The value is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~EnvGuard() {
        // A variable that was not set before is removed again; setting it to an empty text would
        // leave it present.
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(PrefsTest, DefaultPathComesFromTheEnvironmentOrSdl) {
    // Both guards are made before the first setenv, so they save the values from outside the test
    // and put them back even when a check fails.
    EnvGuard prefs_env("SIXTYHUNTS_PREFS");
    EnvGuard data_home("XDG_DATA_HOME");
    ::setenv("SIXTYHUNTS_PREFS", (dir / "from-env.json").c_str(), 1);
    // The variable gives the whole file path and wins over the folder passed in.
    EXPECT_EQ(Prefs::default_path(engine::preference_folder()), dir / "from-env.json");

    ::unsetenv("SIXTYHUNTS_PREFS");
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // With the variable unset, prefs.json goes into the folder passed in, which here lies below
    // XDG_DATA_HOME and so inside the test's own folder.
    EXPECT_EQ(Prefs::default_path(engine::preference_folder()),
              dir / "sixtyhunts" / "sixtyhunts" / "prefs.json");
}

}  // namespace
