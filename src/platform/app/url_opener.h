// Openers hand an address to whatever the system opens it with. The window's front end uses the
// system's (SDL's, never a shell); headless runs and tests use the recording double, so nothing
// leaves the process and a test can read back which addresses were asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine::app {

enum class OpenResult {
    opened,
    not_here,  // a store link that only a phone's store opens; nothing was opened
    failed,
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // `url` has passed the service's checks (not empty, no control characters); `error` says
    // why it failed.
    virtual OpenResult open(const std::string& url, std::string& error) = 0;
};

class RecordingUrlOpener : public UrlOpener {
public:
    OpenResult open(const std::string& url, std::string& error) override;
    const std::vector<std::string>& urls() const { return urls_; }
    // Every later request fails with this reason (empty: they succeed again), as a device with
    // nothing to open them would.
    void fail_with(std::string reason) { failure_ = std::move(reason); }

private:
    std::vector<std::string> urls_;
    std::string failure_;
};

// SDL_OpenURL. On a desktop, "market://" and "tizenstore://" links are not handed on: only the
// store app of a phone opens them.
std::unique_ptr<UrlOpener> make_system_url_opener();

}  // namespace engine::app
