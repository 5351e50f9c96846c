// The preference store: 32-bit ints and floats under case-sensitive string keys, kept in one JSON
// file that is replaced atomically, so that a crash at any instant leaves the old or the new file.
// Writes are seen at once; the file is written at checkpoints and at most once a second besides.
// Depends on the log; the platform's preference folder is passed in by the front end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/log.h"

namespace engine {

using PrefValue = std::variant<int32_t, float>;

class Prefs {
public:
    explicit Prefs(Log& log);

    // Opens the store backed by `file`: reads it if present, following a symbolic link to the
    // file it leads to. A regular file that cannot be read, is larger than 4 MiB or does not parse
    // is renamed aside ("<file>.corrupt-<unix time>[-n]"), a warning naming both paths goes to the
    // log, and the store starts empty. When it cannot be renamed aside, or the path holds no
    // regular file (a folder, FIFO, device or socket), the path is left exactly as it is and the
    // store keeps its values in memory only for this run. Returns false in all these cases.
    // Changes not yet saved to the file open before are saved there first.
    bool open(const std::filesystem::path& file);
    // No file at all: flush does nothing.
    void open_in_memory();

    // Missing, or stored as the other type: 0.
    int32_t get_int(std::string_view key) const;
    float get_float(std::string_view key) const;
    bool has_key(std::string_view key) const;

    // Visible at once; replaces a value of the other type too. A key that is not valid UTF-8
    // cannot be stored in the file: the write is refused with an error in the log.
    void set_int(std::string_view key, int32_t value);
    void set_float(std::string_view key, float value);

    // Changed since the last good flush.
    bool dirty() const { return dirty_; }

    // The file named at open could not be used safely: every flush is refused without touching
    // it, and the values live in memory only.
    bool memory_only() const { return memory_only_; }

    // Makes the values durable: writes a temporary file next to the target, fsyncs it, renames it
    // over the old file and fsyncs the folder. On failure logs an error naming the path, keeps the
    // values and stays dirty so that the next call retries. Returns success. A memory-only store
    // refuses quietly (open has said why) and stays dirty.
    bool flush();

    // A checkpoint (scene switch, pause, mission end, the app going to the background, quitting):
    // flushes now when anything changed. Returns whether the values are durable.
    bool checkpoint();

    // Called at the end of every frame with the real (unscaled) time in seconds: flushes when
    // anything changed and a second has passed since the last flush, so that a fight writing a
    // key every frame does not wait on the disk every frame. Any flush restarts the second.
    void flush_if_due(double now_seconds);

    // How many times the file has been replaced since this store was made.
    int64_t durable_writes() const { return durable_writes_; }

    // Empty for an in-memory store.
    const std::filesystem::path& path() const { return path_; }

    // Every key in sorted order, for dumping and inspection.
    std::vector<std::pair<std::string, PrefValue>> entries() const;

    // $SIXTYHUNTS_PREFS if set, else the platform's per-user preference folder + "prefs.json"
    // (or "prefs.json" in the working folder when there is none). Command-line flags override
    // this.
    static std::filesystem::path default_path(const std::filesystem::path& preference_folder);

private:
    void set(std::string_view key, PrefValue value);
    // Which file was read: only that one is ever renamed aside.
    struct FileId {
        uint64_t device = 0;
        uint64_t inode = 0;
    };

    // `seen` is empty when the path could not be looked at.
    void set_aside(std::string_view reason, std::optional<FileId> seen);
    // Saves what changed, then forgets the old file and its values.
    void start_over(const std::filesystem::path& file);
    void keep_in_memory_only(const std::string& what);
    std::string shown_path() const;
    void remove_stale_temp_files() const;
    bool fail_flush(const std::string& message);

    Log* log_;
    std::filesystem::path path_;
    // The file `path_` leads to through symbolic links: the one read, replaced and set aside.
    std::filesystem::path target_;
    bool memory_only_ = false;
    std::map<std::string, PrefValue, std::less<>> values_;
    bool dirty_ = false;
    // The last flush error, so that a location that stays unwritable is reported once, not at
    // every frame.
    std::string last_flush_error_;
    int64_t durable_writes_ = 0;
    // The clock of flush_if_due at the last flush it knows of; a flush from elsewhere is timed by
    // the next call.
    std::optional<double> last_flush_time_;
    bool flushed_since_due_check_ = false;
};

}  // namespace engine
