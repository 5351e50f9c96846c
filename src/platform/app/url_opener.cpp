// The recording opener and the system's one through SDL.
#include "platform/app/url_opener.h"

#include <SDL.h>

#include <string_view>

namespace engine::app {

OpenResult RecordingUrlOpener::open(const std::string& url, std::string& error) {
    urls_.push_back(url);
    if (failure_.empty()) return OpenResult::opened;
    error = failure_;
    return OpenResult::failed;
}

namespace {

// Store links only a phone of that store handles.
bool store_link_elsewhere(std::string_view url) {
#if defined(__ANDROID__)
    constexpr bool market_here = true;
#else
    constexpr bool market_here = false;
#endif
#if defined(__TIZEN__)
    constexpr bool tizen_here = true;
#else
    constexpr bool tizen_here = false;
#endif
    return (!market_here && url.starts_with("market://")) ||
           (!tizen_here && url.starts_with("tizenstore://"));
}

class SdlUrlOpener : public UrlOpener {
public:
    OpenResult open(const std::string& url, std::string& error) override {
        if (store_link_elsewhere(url)) return OpenResult::not_here;
        // SDL starts the desktop's opener as a program with the address as one argument; no
        // shell ever reads it.
        if (SDL_OpenURL(url.c_str()) == 0) return OpenResult::opened;
        error = SDL_GetError();
        if (error.empty()) error = "the system has nothing to open it with";
        return OpenResult::failed;
    }
};

}  // namespace

std::unique_ptr<UrlOpener> make_system_url_opener() { return std::make_unique<SdlUrlOpener>(); }

}  // namespace engine::app
