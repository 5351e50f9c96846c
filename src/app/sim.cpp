// `sim [--prefs FILE | --fresh-prefs] [--content DIR] [--echo-log] [SCENARIO]`: runs a scenario
// file, or standard input when no file is given.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/commands.h"
#include "app/scenario.h"

namespace app {

int run_sim(const std::vector<std::string>& args) {
    ScenarioOptions options;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--prefs" && i + 1 < args.size()) {
            options.prefs_file = args[++i];
        } else if (a == "--fresh-prefs") {
            options.prefs_file.clear();
        } else if (a == "--content" && i + 1 < args.size()) {
            options.content_dir = args[++i];
        } else if (a == "--echo-log") {
            options.echo_log = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::cerr << "sim: unknown option " << a << "\n";
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            std::cerr << "sim: one scenario at a time\n";
            return 2;
        }
    }
    std::ifstream in;
    if (!file.empty() && file != "-") {
        // A folder opens as a stream that simply reads nothing; say so instead of passing.
        std::error_code ec;
        if (std::filesystem::is_directory(file, ec)) {
            std::cerr << "sim: cannot read " << file << ": it is a folder\n";
            return 2;
        }
        in.open(file);
        if (!in) {
            std::cerr << "sim: cannot read " << file << "\n";
            return 2;
        }
    }
    try {
        ScenarioRunner runner(options, std::cout);
        int status = runner.run(in.is_open() ? static_cast<std::istream&>(in) : std::cin);
        if (status == 2) std::cerr << "sim: " << runner.last_error() << "\n";
        return status;
    } catch (const std::exception& e) {
        // Unwinding removed the runner's temporary folder.
        std::cerr << "sim: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace app
