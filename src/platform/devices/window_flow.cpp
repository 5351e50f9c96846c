// The window's focus and frame pacing, apart from the window.
#include "platform/devices/window_flow.h"

#include <SDL.h>

#include <algorithm>

#include "platform/app/app_services.h"

namespace engine {

// Turns window and application events into one focus flag, and works out how long the loop should
// rest between frames. Events go through set_focused, which passes on real changes and drops
// repeats. For pacing, LevelWatch or level_running says whether a level is in play, frame_cap_now
// makes a cap of that answer, and pacing_sleep makes seconds of the cap.
bool WindowFlow::handle(World& world, const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: set_focused(world, false); return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED: set_focused(world, true); return true;
                default: return false;
            }
        case SDL_APP_WILLENTERBACKGROUND: set_focused(world, false); return true;
        case SDL_APP_DIDENTERFOREGROUND: set_focused(world, true); return true;
        default: return false;
    }
}

void WindowFlow::set_focused(World& world, bool focused) {
    // A window minimised after losing focus says so twice; the game hears each change once.
    if (focused == focused_) return;
    // Stored before the broadcast, so focused() already gives the new state to whatever the
    // broadcast reaches.
    focused_ = focused;
    app::application_focus(world, focused);
}

bool level_running(const World& world, std::string_view level_tag) {
    if (world.time_scale() <= 0) return false;
    return level_tag.empty() || world.first_tagged(level_tag) != nullptr;
}

bool LevelWatch::running(const World& world, std::string_view level_tag) {
    if (world.time_scale() <= 0) return false;
    if (level_tag.empty()) return true;
    Entity* level = level_.get();
    // The kept object must still be active, not about to be destroyed and carry the tag; otherwise
    // a search may follow.
    if (level && level->active_in_tree() && !level->destroy_pending() && level->tag() == level_tag)
        return true;
    bool new_scene = world.active_scene() != scene_;
    // After a failed search the counter is 15: the next 14 calls in the same scene stop here and
    // the 15th searches. A level just lost skips the wait, as had_level_ is still true.
    if (!had_level_ && !new_scene && --search_in_ > 0) return false;
    scene_ = world.active_scene();
    search_in_ = search_every;
    level = world.first_tagged(level_tag);
    level_ = level;
    had_level_ = level != nullptr;
    return had_level_;
}

int frame_cap_now(const World& world, std::string_view level_tag, bool vsync, int frame_cap) {
    return frame_cap_now(level_running(world, level_tag), vsync, frame_cap);
}

int frame_cap_now(bool level_running, bool vsync, int frame_cap) {
    if (level_running) return vsync ? 0 : std::max(frame_cap, 0);
    // Without vsync a cap of 20 stays 20 and 60 becomes 30; 0 means no cap, so it falls through to
    // 30.
    if (!vsync && frame_cap > 0) return std::min(frame_cap, idle_frame_cap);
    return idle_frame_cap;
}

double pacing_sleep(double spent, int cap) {
    if (cap <= 0) return 0;
    double budget = 1.0 / cap;
    // At a cap of 50 the budget is 0.02 s, so a frame of 0.005 s sleeps 0.015 s.
    return spent < budget ? budget - spent : 0;
}

}  // namespace engine
