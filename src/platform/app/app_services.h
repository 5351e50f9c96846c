// Application services: the application identifier (app_settings.h), opening an address, and
// quitting. Every request is logged. An address that is empty or holds a control character is
// refused; one that cannot be opened is logged and the game goes on. A quit request is honoured
// by the front end at the end of the frame it was made in: `play` leaves its loop, headless runs
// stop stepping.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/app/app_settings.h"
#include "platform/app/url_opener.h"
#include "platform/core/world.h"

namespace engine::app {

class AppServices : public EngineSystem {
public:
    AppServices();

    const AppSettings& settings() const { return settings_; }
    void set_settings(AppSettings settings) { settings_ = std::move(settings); }
    // Reads `app.json` from the world's content folders, when there is one.
    void read_settings(World& world);

    // True when the address was handed to the opener and it opened it.
    bool open_url(World& world, std::string_view url);
    void request_quit(World& world);
    bool quit_requested() const { return quit_requested_; }

    void set_opener(std::unique_ptr<UrlOpener> opener) { opener_ = std::move(opener); }
    // Forgets the quit request and starts a fresh recording, for a harness that reuses a world.
    void reset_requests() {
        quit_requested_ = false;
        opener_ = std::make_unique<RecordingUrlOpener>();
    }
    UrlOpener& opener() { return *opener_; }

private:
    AppSettings settings_;
    std::unique_ptr<UrlOpener> opener_;
    bool quit_requested_ = false;
};

// The world's service; null (with an error in the log) when it was not installed.
AppServices* app_services(World& world);

// What game code calls.
const std::string& application_id(World& world);
bool open_url(World& world, std::string_view url);
void quit(World& world);
bool quit_requested(World& world);
// The window gained or lost the player (focus, minimising, the app sent to the background):
// every object's "OnApplicationFocus" handler hears true or false, in scene order.
inline constexpr const char* focus_message = "OnApplicationFocus";
void application_focus(World& world, bool focused);
// The addresses the recording opener was asked for, oldest first; empty with another opener.
std::vector<std::string> recorded_urls(World& world);
// The window's front end opens addresses through the system.
void use_system_url_opener(World& world);

}  // namespace engine::app
