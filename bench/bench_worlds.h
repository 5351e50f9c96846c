// Worlds the benchmarks share.
#pragma once

#include <memory>

#include "app/game_setup.h"

namespace engine {

// The test range loaded headless and past its first frames.
inline std::unique_ptr<World> test_range() {
    WorldOptions o;
    o.echo_log = false;
    auto w = app::make_world(std::move(o));
    w->load_scene_now("test_range");
    w->step_frames(3, 0.02f);
    return w;
}

}  // namespace engine
