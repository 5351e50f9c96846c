// What the window's state means for the game apart from drawing: whether the player is with it
// (focus, minimising, the app sent to the background) and how many frames a second the loop
// should draw. Plain functions of the events and the world, so tests drive them without a window.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/world.h"

union SDL_Event;

namespace engine {

class WindowFlow {
public:
    // Follows the window and application events; when the player's attention changes, every
    // object hears it (engine::app::application_focus). True when the event was one of those.
    bool handle(World& world, const SDL_Event& event);
    bool focused() const { return focused_; }

private:
    void set_focused(World& world, bool focused);
    bool focused_ = true;
};

// Frames a second for a scene without a running level (menus, loading) or a frozen one (paused,
// won): nobody needs more there, and the phone stays cool.
inline constexpr int idle_frame_cap = 30;

// A level is running when the scene holds an active object tagged `level_tag` and time moves.
// An empty tag makes every scene a level.
bool level_running(const World& world, std::string_view level_tag);

// `level_running` for a loop that asks every frame: it keeps the level's object it found, since
// finding it walks the whole scene. Where none was found (menus) it looks again at once after a
// scene change and otherwise every `search_every` frames.
class LevelWatch {
public:
    bool running(const World& world, std::string_view level_tag);

private:
    static constexpr int search_every = 15;
    Ref<Entity> level_;
    std::string scene_;
    bool had_level_ = false;
    int search_in_ = 0;
};

// The frames a second the loop holds itself to now, 0 for none of its own: a running level is
// paced by the display (vsync) or `frame_cap` (0: as fast as it goes); anything else draws at
// most `idle_frame_cap`, or the lower `frame_cap` without vsync.
int frame_cap_now(const World& world, std::string_view level_tag, bool vsync, int frame_cap);
int frame_cap_now(bool level_running, bool vsync, int frame_cap);

// Seconds the loop sleeps after a frame that took `spent` seconds under the cap (0: none).
double pacing_sleep(double spent, int cap);

}  // namespace engine
