// The debug log: info, warning and error lines, printed as they come and kept in memory so that
// tests and the scenario runner can read what happened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { info, warning, error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

const char* log_level_name(LogLevel level);

class Log {
public:
    void info(std::string_view text) { write(LogLevel::info, text); }
    void warning(std::string_view text) { write(LogLevel::warning, text); }
    void error(std::string_view text) { write(LogLevel::error, text); }
    void write(LogLevel level, std::string_view text);

    const std::vector<LogEntry>& entries() const { return entries_; }
    // Entries written since the last call; the scenario runner reports them per query.
    std::vector<LogEntry> take_new();
    bool contains(std::string_view text) const;
    size_t count(LogLevel level) const;
    void clear();

    // Printing to standard error; tests turn it off to keep their output readable.
    void set_echo(bool echo) { echo_ = echo; }

private:
    std::vector<LogEntry> entries_;
    size_t read_mark_ = 0;
    bool echo_ = true;
};

}  // namespace engine
