// The preference store: reading, validating and atomically replacing its JSON file.
#include "platform/core/prefs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/json_text.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Written by values_to_text and checked by values_from_json, so both must agree. Changing this or
// format_version makes open treat existing files as unreadable and rename them aside, which starts
// the player from empty values.
constexpr std::string_view format_name = "sixtyhunts-prefs";
constexpr int format_version = 1;
// Far more than any store the game writes; a larger file is set aside without being read.
constexpr off_t max_file_size = off_t{4} << 20;
// As many links as the kernel follows in one path.
constexpr int max_link_hops = 40;
// Seconds of real time between two flushes outside checkpoints.
constexpr double flush_interval = 1.0;

using Values = std::map<std::string, PrefValue, std::less<>>;

std::string errno_text(int error) { return std::generic_category().message(error); }

std::string quoted(const fs::path& path) {
    std::string text = path.string();
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

// A bare name such as "prefs.json" has no parent part. Its folder becomes "." because an empty
// path could not be opened, listed or synced.
fs::path folder_of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Well-formed UTF-8 as Unicode defines it (no overlong forms, surrogates or values past
// U+10FFFF): the only strings a JSON file can hold as keys.
bool valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // The cast matters where char is signed: a byte such as 0xE0 would otherwise be negative
        // and fail every range test below.
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // The bounds apply to the second byte alone, since that is where overlong forms,
        // surrogates and values that are too large show up. E0 80 80 fails because E0 needs at
        // least A0, ED A0 80 (a surrogate) because ED allows at most 9F, and F4 90 80 80 because
        // F4 allows at most 8F. Later bytes just need to be 80 to BF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Reached by a stray continuation byte (80 to BF), by C0 and C1, which could begin
            // nothing but overlong forms, and by F5 and above.
            return false;
        }
        // Since i is below the size here, the subtraction cannot wrap. The check must come before
        // the reads at i + 1 and i + k, which a string cut off inside a character would otherwise
        // take past its end.
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

// Tells set whether a write changes anything. Floats are compared by their bits: with ==, a NaN
// would differ from itself and make the store dirty on each repeated write, while a change from
// 0.0 to -0.0 would go unnoticed and not be saved.
bool same_value(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* value = std::get_if<int32_t>(&a)) return *value == std::get<int32_t>(b);
    return std::bit_cast<uint32_t>(std::get<float>(a)) ==
           std::bit_cast<uint32_t>(std::get<float>(b));
}

// JSON has no infinities or NaNs: those are written as strings, a NaN with its bits so that it
// reads back exactly.
json float_to_json(float value) {
    // Each float fits exactly in a double, so the number reads back as the same float. For
    // example, 0.1f is written as 0.10000000149011612.
    if (std::isfinite(value)) return static_cast<double>(value);
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // A 32-bit value takes at most 8 hex digits and to_chars writes no terminator; the ninth,
    // zeroed char ends the string. A NaN with bits 0x7FC00000 becomes "nan:7fc00000".
    char digits[9] = {};
    std::to_chars(digits, digits + 8, std::bit_cast<uint32_t>(value), 16);
    std::string bits(digits);
    return "nan:" + std::string(8 - bits.size(), '0') + bits;
}

bool float_from_json(const json& item, float& out) {
    if (item.is_number()) {
        const double value = item.get<double>();
        // Values beyond the float range, such as 1e39, are refused before the cast, which would be
        // undefined for them. The test is written as a negation so that a NaN, for which every
        // comparison is false, would be refused as well.
        if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
        out = static_cast<float>(value);
        return true;
    }
    if (!item.is_string()) return false;
    const auto& text = item.get_ref<const std::string&>();
    if (text == "inf" || text == "-inf") {
        out = text == "inf" ? std::numeric_limits<float>::infinity()
                            : -std::numeric_limits<float>::infinity();
        return true;
    }
    // The length is the 4 characters of "nan:" plus exactly 8 hex digits, matching what
    // float_to_json writes.
    if (text.size() != 12 || !text.starts_with("nan:")) return false;
    uint32_t bits = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 4, end, bits, 16);
    if (error != std::errc() || stop != end) return false;
    out = std::bit_cast<float>(bits);
    // Bits that are not a NaN are refused, so "nan:3f800000" cannot stand for 1.0. By then `out`
    // has been written, so callers must not use it when the result is false.
    return std::isnan(out);
}

bool int_from_json(const json& item, int32_t& out) {
    // The JSON library keeps non-negative numbers it parses as unsigned, so these are checked
    // first in their own type. Read as int64_t, a value above the signed range would wrap and
    // could pass as a small or negative number. 2147483647 is accepted and 2147483648 is not.
    if (item.is_number_unsigned()) {
        const auto value = item.get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        out = static_cast<int32_t>(value);
        return true;
    }
    // Refuses fractions, and also numbers written like 3.0, which the library holds as floating
    // point. What remains here is a signed integer.
    if (!item.is_number_integer()) return false;
    const auto value = item.get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// Checks the whole shape before taking anything, so that a file is either used whole or not at
// all. On failure `why` says what is wrong.
bool values_from_json(const json& doc, Values& out, std::string& why) {
    if (!doc.is_object()) {
        why = "not a JSON object";
        return false;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || *format != format_name) {
        why = "\"format\" is not \"" + std::string(format_name) + "\"";
        return false;
    }
    const auto version = doc.find("version");
    // A version written as 1.0 or "1" is refused, since it must be stored as an integer. Members
    // other than the four looked up here are ignored, and the next save drops them because
    // values_to_text does not write them.
    if (version == doc.end() || !version->is_number_integer() || *version != format_version) {
        why = "\"version\" is not " + std::to_string(format_version);
        return false;
    }
    const auto ints = doc.find("ints");
    const auto floats = doc.find("floats");
    if (ints == doc.end() || !ints->is_object() || floats == doc.end() || !floats->is_object()) {
        why = "\"ints\" or \"floats\" is missing or not an object";
        return false;
    }
    // Filled locally and moved to `out` at the very end, so a bad entry halfway through leaves the
    // caller's values untouched. That lets open set the file aside with the store still empty.
    Values values;
    for (const auto& [key, item] : ints->items()) {
        int32_t value = 0;
        if (!int_from_json(item, value)) {
            why = "int " + json(key).dump() + " is not a 32-bit integer: " + item.dump();
            return false;
        }
        values.emplace(key, value);
    }
    for (const auto& [key, item] : floats->items()) {
        float value = 0;
        if (!float_from_json(item, value)) {
            why = "float " + json(key).dump() + " is not a 32-bit float: " + item.dump();
            return false;
        }
        // Ints and floats share one map in memory, so a key has one type at a time. The ints are
        // already in, and a failed emplace here means the same key was among them.
        if (!values.emplace(key, value).second) {
            why = "key " + json(key).dump() + " is both an int and a float";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

// Splits the map by type into two objects, because JSON numbers alone do not tell an int from a
// float: 2.0f and 2 must come back as different types. dump throws on strings that are not UTF-8,
// which is why set refuses such keys.
std::string values_to_text(const Values& values) {
    json ints = json::object();
    json floats = json::object();
    for (const auto& [key, value] : values) {
        if (const auto* number = std::get_if<int32_t>(&value)) {
            ints[key] = *number;
        } else {
            floats[key] = float_to_json(std::get<float>(value));
        }
    }
    const json doc = {{"format", format_name},
                      {"version", format_version},
                      {"ints", std::move(ints)},
                      {"floats", std::move(floats)}};
    return doc.dump(2) + "\n";
}

// What lstat or fstat found, as messages name it.
std::string kind_of(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFLNK: return "a symbolic link";
        default: return "not a regular file";
    }
}

// Follows symbolic links in the last step of `file` (a relative one counts from the link's
// folder), so that saves replace the file a link leads to and never the link itself.
bool follow_links(const fs::path& file, fs::path& out, std::string& why) {
    fs::path at = file;
    // With the inclusive bound, a chain of 40 links still resolves: the last pass finds that the
    // end is no link. A chain of 41, or a loop of links, runs out and fails.
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat info {};
        // A failed lstat also ends the search successfully. A link to a file that does not exist
        // yet thus yields that file's path, and the first save creates it there. Any other lstat
        // error turns up again in read_store_file.
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            out = at;
            return true;
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(at, error);
        if (error) {
            why = "cannot read the link " + quoted(at) + ": " + error.message();
            return false;
        }
        at = next.is_absolute() ? next : folder_of(at) / next;
    }
    why = "too many symbolic links";
    return false;
}

// Decides what open does next: missing starts empty, read goes on to parsing, refused leaves the
// path alone and keeps the values in memory, and unreadable tries to rename the file aside.
enum class FileState { missing, read, refused, unreadable };

// Closes the descriptor on each return path of read_store_file. It must hold an open descriptor
// and must not be copied, or the same number would be closed twice.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

// Reads the store file. lstat first, so that a FIFO or a device is never even opened; then
// fstat on what was opened (without blocking or following a link), so that the check and the
// read concern the same file. `regular` says whether `seen` describes a regular file found there.
FileState read_store_file(const fs::path& file, std::string& out, std::string& why,
                          struct stat& seen, bool& regular) {
    regular = false;
    if (::lstat(file.c_str(), &seen) != 0) {
        // ENOTDIR means that a part of the path is not a folder, so no store file can exist there
        // either.
        if (errno == ENOENT || errno == ENOTDIR) return FileState::missing;
        why = errno_text(errno);
        return FileState::unreadable;
    }
    if (!S_ISREG(seen.st_mode)) {
        why = kind_of(seen.st_mode);
        return FileState::refused;
    }
    regular = true;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return FileState::missing;
        // A link put in its place since the lstat.
        why = error == ELOOP ? kind_of(S_IFLNK) : errno_text(error);
        return error == ELOOP ? FileState::refused : FileState::unreadable;
    }
    const FileDescriptor closer{fd};
    if (::fstat(fd, &seen) != 0) {
        why = errno_text(errno);
        return FileState::unreadable;
    }
    if (!S_ISREG(seen.st_mode)) {
        why = kind_of(seen.st_mode);
        return FileState::refused;
    }
    const std::string too_big = "larger than " + std::to_string(max_file_size >> 20) + " MiB";
    // Checked before reserve, so a huge file costs no memory. A file of exactly 4194304 bytes is
    // still accepted.
    if (seen.st_size > max_file_size) {
        why = too_big;
        return FileState::unreadable;
    }
    out.clear();
    out.reserve(static_cast<size_t>(seen.st_size));
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<size_t>(got));
            // The file may grow while it is read.
            if (out.size() > static_cast<size_t>(max_file_size)) {
                why = too_big;
                return FileState::unreadable;
            }
        } else if (got == 0) {
            return FileState::read;
        } else if (errno != EINTR) {
            why = errno_text(errno);
            return FileState::unreadable;
        }
    }
}

bool write_all(int fd, std::string_view text, std::string& error) {
    while (!text.empty()) {
        // write may take just part of the text, so the loop drops what was written and goes on
        // with the rest. A call interrupted by a signal before writing anything is simply
        // repeated.
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            error = errno_text(errno);
            return false;
        }
        text.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

// Writes `text` to `temp` and makes it durable; on failure removes it.
bool write_durable(const fs::path& temp, std::string_view text, std::string& error) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + quoted(temp) + ": " + errno_text(errno);
        return false;
    }
    bool ok = write_all(fd, text, error);
    // The data must reach the disk before flush renames the file. Otherwise a crash could leave
    // the new name pointing to an empty or partial file, with the old one already gone.
    if (ok && ::fsync(fd) != 0) {
        error = errno_text(errno);
        ok = false;
    }
    // The descriptor is closed whether or not the write worked. close can itself report a delayed
    // write error, which counts as a failure, but it must not replace an earlier and more telling
    // message.
    if (::close(fd) != 0 && ok) {
        error = errno_text(errno);
        ok = false;
    }
    if (!ok) {
        error = "cannot write " + quoted(temp) + ": " + error;
        ::unlink(temp.c_str());
    }
    return ok;
}

// Makes a rename in `folder` durable. Some file systems cannot sync a folder at all; there the
// rename is as durable as it gets.
bool sync_folder(const fs::path& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open folder " + quoted(folder) + ": " + errno_text(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) error = "cannot sync folder " + quoted(folder) + ": " + errno_text(errno);
    ::close(fd);
    return ok;
}

}  // namespace

Prefs::Prefs(Log& log) : log_(&log) {}

void Prefs::start_over(const fs::path& file) {
    // Must come first: the flush it may start still needs the old path, target, values and
    // memory_only_ flag. The fields reset below include those that this flush sets, such as
    // flushed_since_due_check_.
    checkpoint();
    path_ = file;
    target_ = file;
    values_.clear();
    dirty_ = false;
    memory_only_ = false;
    last_flush_error_.clear();
    last_flush_time_.reset();
    flushed_since_due_check_ = false;
}

bool Prefs::open(const fs::path& file) {
    start_over(file);

    std::string why;
    // If this fails, target_ keeps the value start_over gave it, the path as passed in, so
    // messages name a single path.
    if (!follow_links(file, target_, why)) {
        keep_in_memory_only("prefs: cannot follow " + quoted(file) + " (" + why + ")");
        return false;
    }
    std::string text;
    struct stat seen {};
    bool regular = false;
    const FileState state = read_store_file(target_, text, why, seen, regular);
    if (state == FileState::refused) {
        keep_in_memory_only("prefs: " + shown_path() + " is " + why + ", not a regular file");
        return false;
    }
    // Runs once target_ is known and not refused, because temporary files lie beside the real file
    // and not beside a link to it. It comes before the state is acted on, so leftovers also go
    // when the store file is missing or unreadable.
    remove_stale_temp_files();
    if (state == FileState::missing) {
        log_->info("prefs: no file " + shown_path() + " yet; starting from empty values");
        return true;
    }
    // Identifies the file by device and inode for set_aside. Without a regular file the identity
    // is empty, and set_aside then falls back to memory only.
    const auto id = regular ? std::optional(FileId{seen.st_dev, seen.st_ino}) : std::nullopt;
    if (state == FileState::unreadable) {
        set_aside(why, id);
        return false;
    }
    try {
        // Both ways of failing, a false result and an exception from the parser, leave values_
        // empty as start_over made it.
        if (!values_from_json(parse_json_text(text), values_, why)) {
            set_aside(why, id);
            return false;
        }
    } catch (const JsonTextError& e) {
        set_aside(e.what(), id);
        return false;
    }
    log_->info("prefs: read " + std::to_string(values_.size()) + " keys from " + shown_path());
    return true;
}

// The empty path is what marks an in-memory store: flush sees it, clears dirty_ and reports
// success without touching the disk. This differs from memory_only_, where flush returns false.
void Prefs::open_in_memory() { start_over({}); }

std::string Prefs::shown_path() const {
    if (target_ == path_) return quoted(path_);
    return quoted(path_) + " (a link to " + quoted(target_) + ")";
}

void Prefs::keep_in_memory_only(const std::string& what) {
    values_.clear();
    memory_only_ = true;
    log_->warning(what +
                  "; it is left as it is and the values are kept in memory only for this run");
}

// After a successful rename memory_only_ stays false, so the next flush creates a fresh file at
// target_. If the file cannot be moved, the store goes memory only, since a save would otherwise
// overwrite data the player may want to recover.
void Prefs::set_aside(std::string_view reason, std::optional<FileId> seen) {
    const std::string what =
        "prefs: cannot read " + shown_path() + " (" + std::string(reason) + ")";
    // Only the very file that was read is renamed: never something that took its place since.
    struct stat now_there {};
    if (!seen || ::lstat(target_.c_str(), &now_there) != 0 || !S_ISREG(now_there.st_mode) ||
        now_there.st_dev != seen->device || now_there.st_ino != seen->inode) {
        keep_in_memory_only(what);
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string stamp =
        ".corrupt-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    fs::path aside = target_;
    aside += stamp;
    std::error_code error;
    // rename would silently replace an existing file, so a free name is sought first. At second
    // 1000 the names tried are "prefs.json.corrupt-1000", then "prefs.json.corrupt-1000-1" and so
    // on. symlink_status does not follow links, so even a dangling link counts as taken.
    for (int n = 1; fs::exists(fs::symlink_status(aside, error)); ++n) {
        aside = target_;
        aside += stamp + "-" + std::to_string(n);
    }
    fs::rename(target_, aside, error);
    if (error) {
        keep_in_memory_only(what + " and cannot keep it aside as " + quoted(aside) + " (" +
                            error.message() + ")");
    } else {
        log_->warning(what + "; kept it as " + quoted(aside) + " and started from empty values");
    }
}

// A writer killed between creating its temporary file and renaming it leaves the file behind.
// Temporary names carry the writer's process id, so a leftover is one whose writer is gone.
void Prefs::remove_stale_temp_files() const {
    const std::string prefix = target_.filename().string() + ".tmp-";
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator it(folder_of(target_), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        pid_t pid = 0;
        const auto [stop, parse_error] = std::from_chars(first, last, pid);
        // The whole rest of the name must be a positive number: "prefs.json.tmp-4321" qualifies,
        // "prefs.json.tmp-4321x" does not. Zero and negative values must not reach kill, where
        // they stand for groups of processes.
        if (parse_error != std::errc() || stop != last || pid <= 0) continue;
        // Signal 0 sends nothing and just tests whether the process exists. ESRCH means it is
        // gone; any other error, such as EPERM for another user's process, means the file stays. A
        // file with this process's own id was left by an earlier process that had the same id, or
        // by this one, as flush finishes with its file before returning.
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) {
            stale.push_back(it->path());
        }
    }
    // Removed after the loop because deleting entries while a folder is being listed may or may
    // not affect the listing.
    for (const auto& file : stale) fs::remove(file, error);
}

// No conversion takes place: for a key holding the float 2.5 this returns 0, although has_key says
// true. A caller that must tell a stored 0 from a missing key needs has_key.
int32_t Prefs::get_int(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const auto* value = std::get_if<int32_t>(&it->second);
    return value ? *value : 0;
}

float Prefs::get_float(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0.0f;
    const auto* value = std::get_if<float>(&it->second);
    return value ? *value : 0.0f;
}

bool Prefs::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::set_int(std::string_view key, int32_t value) { set(key, value); }

void Prefs::set_float(std::string_view key, float value) { set(key, value); }

// Sets dirty_ when the stored type or bits really change, so a game that writes the same value
// every frame causes no disk writes.
void Prefs::set(std::string_view key, PrefValue value) {
    if (!valid_utf8(key)) {
        const json shown = std::string(key);
        // The default error handler would throw on the very bytes being reported; this one
        // replaces them with U+FFFD, so the message can be logged.
        log_->error("prefs: key " + shown.dump(-1, ' ', false, json::error_handler_t::replace) +
                    " is not valid UTF-8 and cannot be stored; the write is ignored");
        return;
    }
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
        dirty_ = true;
    } else if (!same_value(it->second, value)) {
        it->second = value;
        dirty_ = true;
    }
}

// A clean store returns true without touching the disk. That holds for a memory-only store too,
// until its first change makes flush return false.
bool Prefs::checkpoint() { return !dirty_ || flush(); }

void Prefs::flush_if_due(double now_seconds) {
    // flush has no clock, so a flush made elsewhere is timed at the next call here. If the last
    // flush was at 10.0 and a checkpoint saves at about 10.5, the call at 10.5 moves the time on,
    // and the next flush is due at 11.5 instead of 11.0.
    if (flushed_since_due_check_) {
        last_flush_time_ = now_seconds;
        flushed_since_due_check_ = false;
    }
    if (!dirty_) return;
    // Without an earlier flush time, as right after open, the first change is written at once.
    if (last_flush_time_ && now_seconds - *last_flush_time_ < flush_interval) return;
    flush();
    last_flush_time_ = now_seconds;
    // flush has just set this flag, but its time is already recorded above. Left set, it would
    // make the next call restart the second from a later frame.
    flushed_since_due_check_ = false;
}

bool Prefs::flush() {
    // A failed flush counts too, so that a location that stays unwritable is retried once a
    // second rather than every frame.
    flushed_since_due_check_ = true;
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    if (memory_only_) return false;
    // Only a regular file, or nothing, is ever replaced.
    struct stat there {};
    // Checked again at each flush because the path may have changed since open. A link now at
    // target_ is refused as well, since rename would replace the link itself.
    if (::lstat(target_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        return fail_flush(quoted(target_) + " is " + kind_of(there.st_mode) +
                          " now, not a regular file");
    }
    const std::string text = values_to_text(values_);
    const fs::path folder = folder_of(target_);
    std::error_code folder_error;
    fs::create_directories(folder, folder_error);
    if (folder_error) {
        return fail_flush("cannot create folder " + quoted(folder) + ": " + folder_error.message());
    }
    // The temporary file lies in the target's own folder because rename works only within one file
    // system. The ".tmp-" part and the process id must match what remove_stale_temp_files looks
    // for.
    fs::path temp = target_;
    temp += ".tmp-" + std::to_string(::getpid());
    std::string error;
    if (!write_durable(temp, text, error)) return fail_flush(error);
    if (::rename(temp.c_str(), target_.c_str()) != 0) {
        error = "cannot rename " + quoted(temp) + " over it: " + errno_text(errno);
        ::unlink(temp.c_str());
        return fail_flush(error);
    }
    // Counted as soon as the rename succeeds. If syncing the folder then fails, the flush returns
    // false and the store stays dirty, yet the file has been replaced.
    ++durable_writes_;
    if (!sync_folder(folder, error)) return fail_flush(error);
    if (!last_flush_error_.empty()) {
        log_->info("prefs: saved " + shown_path() + " again");
        last_flush_error_.clear();
    }
    dirty_ = false;
    return true;
}

// Logs a message when it differs from the last one, so a new cause is still reported. flush clears
// the stored text after a success, which lets the same error be logged again if it returns later.
// The false result lets flush return this call directly.
bool Prefs::fail_flush(const std::string& message) {
    if (message != last_flush_error_) {
        log_->error("prefs: cannot save " + shown_path() + ": " + message +
                    "; the values are kept and saving is retried");
        last_flush_error_ = message;
    }
    return false;
}

std::vector<std::pair<std::string, PrefValue>> Prefs::entries() const {
    return {values_.begin(), values_.end()};
}

fs::path Prefs::default_path(const fs::path& preference_folder) {
    // A variable that is set but empty counts as not set.
    if (const char* from_env = std::getenv("SIXTYHUNTS_PREFS"); from_env && *from_env) {
        return fs::path(from_env);
    }
    if (preference_folder.empty()) return fs::path("prefs.json");
    return preference_folder / "prefs.json";
}

}  // namespace engine
