// A temporary folder that the headless front ends own for one run: made under $TMPDIR (or /tmp
// when that is unusable) and removed when the owner goes, when the run stops on an exception, and
// when SIGINT or SIGTERM ends the process.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

struct TempFolderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TempFolder {
public:
    // Makes "<prefix>XXXXXX" in the first usable candidate folder; throws TempFolderError naming
    // every folder it tried when none works.
    explicit TempFolder(const std::string& prefix);
    TempFolder(const std::string& prefix, const std::vector<std::filesystem::path>& candidates);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // $TMPDIR when it is set, then /tmp.
    static std::vector<std::filesystem::path> default_candidates();

private:
    std::filesystem::path path_;
    int slot_ = -1;
};

}  // namespace app
