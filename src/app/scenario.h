// The scenario runner behind `sim`: one command a line, one JSON object printed per query or
// failed check. Exit status 0 when every check held, 1 when one failed, 2 on a malformed line or
// one that could not run.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/temp_folder.h"
#include "platform/core/world.h"

namespace app {

struct Word {
    std::string text;
    bool quoted = false;
};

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

private:
    void open_prefs(const std::filesystem::path& file);
    void fresh_prefs();
    nlohmann::json query(const std::vector<Word>& words, size_t& used);
    void execute(const std::vector<Word>& words, int number);
    void expect(const std::vector<Word>& words, int number);
    engine::Entity* object(const std::string& path) const;
    std::pair<engine::Component*, const engine::FieldInfo*> field(engine::Entity& object,
                                                                  const std::string& name) const;
    void print(nlohmann::json j);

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
