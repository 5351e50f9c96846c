// The debug log.
#include "platform/core/log.h"

#include <cstdio>

namespace engine {

// Appends each message to an in-memory list that tests and tools can search, count or read in
// batches, and echoes it to standard error while echo is on.
const char* log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::info: return "info";
        case LogLevel::warning: return "warning";
        case LogLevel::error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view text) {
    entries_.push_back({level, std::string(text)});
    if (echo_) {
        // The view need not end in a null character, so its length is passed as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", log_level_name(level), static_cast<int>(text.size()),
                     text.data());
    }
}

// Copies the entries from the read mark to the end, then moves the mark there; a second call with
// nothing written between returns an empty list.
std::vector<LogEntry> Log::take_new() {
    std::vector<LogEntry> out(entries_.begin() + static_cast<std::ptrdiff_t>(read_mark_),
                              entries_.end());
    read_mark_ = entries_.size();
    return out;
}

bool Log::contains(std::string_view text) const {
    for (const auto& e : entries_) {
        if (e.text.find(text) != std::string::npos) return true;
    }
    return false;
}

size_t Log::count(LogLevel level) const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.level == level ? 1 : 0;
    return n;
}

void Log::clear() {
    entries_.clear();
    // The mark must go back with the list, or take_new would start past its end.
    read_mark_ = 0;
}

}  // namespace engine
