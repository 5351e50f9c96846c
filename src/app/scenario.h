// The scenario runner behind `sim`: one command a line, one JSON object printed per query or
// failed check. Exit status 0 when every check held, 1 when one failed, 2 on a malformed line.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/world.h"

namespace app {

struct Word {
    std::string text;
    bool quoted = false;
};

struct ScenarioOptions {
    std::filesystem::path content_dir;  // the source tree's content/ when empty
    std::filesystem::path prefs_file;   // a given store; a fresh temporary one when empty
    bool echo_log = false;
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
    int failed_checks() const { return failed_; }
    const std::string& last_error() const { return last_error_; }

private:
    void open_prefs(const std::filesystem::path& file);
    void fresh_prefs();
    nlohmann::json query(const std::vector<Word>& words, size_t& used);
    void execute(const std::vector<Word>& words, int number);
    void expect(const std::vector<Word>& words, int number);
    engine::GameObject* object(const std::string& path) const;
    std::pair<engine::Component*, const engine::FieldInfo*> field(engine::GameObject& object,
                                                                  const std::string& name) const;
    void print(nlohmann::json j);

    ScenarioOptions options_;
    std::ostream& out_;
    std::unique_ptr<engine::World> world_;
    std::filesystem::path temp_dir_;
    int failed_ = 0;
    std::string last_error_;
};

// Splits a scenario line into words: blanks separate, double quotes group (with \" and \\),
// '#' outside quotes starts a comment. Throws std::invalid_argument on an open quote.
std::vector<Word> split_words(const std::string& line);

}  // namespace app
