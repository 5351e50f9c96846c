// The scenario runner behind `sim`: one command a line, one JSON object printed per query or
// failed check. Exit status 0 when every check held, 1 when one failed, 2 on a malformed line or
// one that could not run.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/temp_folder.h"
#include "platform/core/world.h"

namespace app {

struct Word {
    std::string text;
    bool quoted = false;
};

// One scenario line as a command or query handler reads it: its words (the name first), its
// number for messages and the usage that a malformed line reports.
struct ScenarioLine {
    const std::vector<Word>& words;
    int number;
    const char* usage;

    size_t size() const { return words.size(); }
    const Word& operator[](size_t i) const { return words[i]; }
    // The text of word i; a line without it is malformed and reports the usage.
    const std::string& arg(size_t i) const;
    // A line of any other word count is malformed and reports the usage.
    void need(size_t count) const;
    [[noreturn]] void fail_usage() const;
};

class ScenarioRunner;

// A command that acts: `run` throws std::invalid_argument on a malformed line.
struct ScenarioCommand {
    const char* name;
    const char* usage;
    void (*run)(ScenarioRunner& runner, const ScenarioLine& line);
    // The word counts (the name included) the command takes, when a query shares its name; a
    // line of another count is that query. Null: every count.
    bool (*takes)(size_t words) = nullptr;
};

// A query: fills `result` (its "value" is what `expect` checks) from the words it reads.
struct ScenarioQuery {
    const char* name;
    const char* usage;
    size_t words;  // the words it reads, its name included
    void (*run)(ScenarioRunner& runner, const ScenarioLine& line, nlohmann::json& result);
};

// Every command and query of the scenario language, in the order the README lists them.
std::span<const ScenarioCommand> scenario_commands();
std::span<const ScenarioQuery> scenario_queries();
// The command a line of that many words runs, or null when it is a query or unknown.
const ScenarioCommand* find_scenario_command(std::string_view name, size_t words);
const ScenarioQuery* find_scenario_query(std::string_view name);

struct ScenarioOptions {
    std::filesystem::path content_dir;  // the source tree's content/ when empty
    std::filesystem::path prefs_file;   // a given store; a fresh temporary one when empty
    bool echo_log = false;
    // For scenarios from an untrusted source (the fuzz target): the store stays in memory and
    // `prefs FILE` is refused.
    bool store_in_memory = false;
};

class ScenarioRunner {
public:
    ScenarioRunner(ScenarioOptions options, std::ostream& out);
    ~ScenarioRunner();

    // Runs every line; returns the exit status.
    int run(std::istream& in);
    // Runs one line (1-based number for messages). Returns false on a malformed line.
    bool run_line(const std::string& line, int number);

    engine::World& world() { return *world_; }
    // Caps the frames that the following `step` lines run together (for untrusted scenarios);
    // a negative budget is no cap.
    void set_frame_budget(int frames) { frame_budget_ = frames; }
    // The folder holding the fresh stores; empty until the first fresh store.
    std::filesystem::path temp_folder() const {
        return temp_ ? temp_->path() : std::filesystem::path();
    }
    int failed_checks() const { return failed_; }
    const std::string& last_error() const { return last_error_; }

    // What the command and query handlers build on.
    const ScenarioOptions& options() const { return options_; }
    void open_prefs(const std::filesystem::path& file);
    void fresh_prefs();
    // The query the words start with; `used` is how many words it read.
    nlohmann::json query(const std::vector<Word>& words, size_t& used);
    void expect(const ScenarioLine& line);
    engine::Entity* object(const std::string& path) const;
    std::pair<engine::Component*, const engine::FieldInfo*> field(engine::Entity& object,
                                                                  const std::string& name) const;
    void print(nlohmann::json j);
    // A check that did not hold: the run's status becomes 1.
    void count_failed_check() { ++failed_; }
    // The frames a `step` of `frames` may run under the frame budget, taken from it.
    int take_frames(int frames);

private:
    void execute(const std::vector<Word>& words, int number);

    ScenarioOptions options_;
    std::ostream& out_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<TempFolder> temp_;
    int fresh_stores_ = 0;
    int frame_budget_ = -1;
    int failed_ = 0;
    std::string last_error_;
};

// Splits a scenario line into words: blanks separate, double quotes group (with \" and \\),
// '#' at the start of a word starts a comment unless a digit follows ("#1" is a build-list
// position); inside a word or quotes it is kept. Throws std::invalid_argument on an open quote.
std::vector<Word> split_words(const std::string& line);

}  // namespace app
