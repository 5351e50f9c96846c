// What every fuzz target shares: a headless environment that writes only to a scratch folder,
// and a quiet world over the source tree's content.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "platform/core/world.h"

namespace fuzz_support {

// SDL's headless drivers and a scratch data folder, set once before the first input.
inline void headless_environment() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "sixtyhunts-fuzz";
    std::filesystem::create_directories(scratch);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
}

inline std::unique_ptr<engine::World> quiet_world() {
    headless_environment();
    engine::WorldOptions options;
    options.echo_log = false;
    return app::make_world(options);
}

inline std::string text_of(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_support
