// What the GL tests share: a hidden, silent window over a world through the offscreen driver,
// and reading its picture back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/front_end.h"

namespace testing_support {

struct Pixel {
    int r, g, b;
};

// Options for a hidden window of the given size, without sound, at full render scale.
inline engine::FrontEndOptions hidden_window(int width, int height) {
    engine::FrontEndOptions options;
    options.window.width = width;
    options.window.height = height;
    options.window.hidden = true;
    options.sound = false;
    options.render_scale = 1;
    return options;
}

// Opens the window; null with `skipped` set to the reason when the machine has no display or GL
// context at all, null with a test failure for any other reason.
inline std::unique_ptr<engine::FrontEnd> open_window(engine::World& world,
                                                     const engine::FrontEndOptions& options,
                                                     std::string& skipped) {
    // Run on their own, the tests still need no display or sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    auto f = engine::FrontEnd::open(world, options, error);
    if (!f) {
        if (error.rfind("no display", 0) == 0 || error.rfind("no OpenGL context", 0) == 0)
            skipped = error;
        else ADD_FAILURE() << error;
    }
    return f;
}

// A captured picture, top row first.
struct Picture {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;

    void grab(const engine::FrontEnd& f) { pixels = f.capture(width, height); }
    Pixel at(int x, int y) const {
        size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

}  // namespace testing_support

// Declares `var` as the opened window, or skips the test when there is no GL at all.
#define OPEN_WINDOW_OR_SKIP(var, world, options)                            \
    std::string var##_skipped;                                              \
    auto var = testing_support::open_window(world, options, var##_skipped); \
    if (!var && !var##_skipped.empty()) GTEST_SKIP() << var##_skipped;      \
    ASSERT_TRUE(var)
