// Any bytes as the preference file: the store either takes them whole, and what it then saves
// reads back bit for bit the same and saves to the same text, or keeps the file aside byte for
// byte and starts empty.
#include <stdlib.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "platform/core/prefs.h"

namespace {

namespace fs = std::filesystem;

// One scratch folder for the whole run; every input leaves it empty again.
const fs::path& scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "prefs-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) __builtin_trap();
        return fs::path(pattern);
    }();
    return dir;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

bool same_value(const engine::PrefValue& a, const engine::PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* number = std::get_if<int32_t>(&a)) return *number == std::get<int32_t>(b);
    return std::bit_cast<uint32_t>(std::get<float>(a)) ==
           std::bit_cast<uint32_t>(std::get<float>(b));
}

bool same_entries(const engine::Prefs& a, const engine::Prefs& b) {
    const auto left = a.entries();
    const auto right = b.entries();
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i].first != right[i].first || !same_value(left[i].second, right[i].second)) {
            return false;
        }
    }
    return true;
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = scratch();
    const fs::path file = dir / "prefs.json";
    const std::string bytes = fuzz_support::text_of(data, size);
    write_text(file, bytes);

    engine::Log log;
    log.set_echo(false);
    engine::Prefs prefs(log);
    if (!prefs.open(file)) {
        // Set aside unchanged, and the store starts empty with a file it may replace.
        check(!prefs.memory_only() && prefs.entries().empty() && !fs::exists(file));
        size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            check(entry.path().filename().string().starts_with("prefs.json.corrupt-"));
            check(read_text(entry.path()) == bytes);
            fs::remove(entry.path());
            ++aside;
        }
        check(aside == 1);
        return 0;
    }
    check(prefs.flush());
    const std::string saved = read_text(file);
    engine::Prefs reopened(log);
    check(reopened.open(file));
    check(same_entries(prefs, reopened));
    check(reopened.flush());
    check(read_text(file) == saved);
    fs::remove(file);
    return 0;
}
