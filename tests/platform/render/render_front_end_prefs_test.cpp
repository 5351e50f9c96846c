// The window front end saves the preference store at once when the app goes to the background,
// is about to end, or the player closes the window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/devices/front_end.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

struct AppEvent {
    const char* what;
    uint32_t type;
};

TEST(FrontEndPrefs, BackgroundTerminationAndQuitSaveAtOnce) {
    // The final 0 keeps a value already in the environment, so whoever runs the tests can choose
    // another driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path dir =
        fs::temp_directory_path() / ("sixtyhunts-front-prefs-" + std::to_string(::getpid()));
    const fs::path file = dir / "prefs.json";
    const AppEvent events[] = {{"background", SDL_APP_WILLENTERBACKGROUND},
                               {"terminating", SDL_APP_TERMINATING},
                               {"window closed", SDL_QUIT}};
    for (const AppEvent& event : events) {
        SCOPED_TRACE(event.what);
        // Each event starts without a file; otherwise the 2 saved in the round before could pass
        // for this round's save.
        fs::remove_all(dir);
        auto world = testing_support::quiet_world();
        engine::Prefs& prefs = world->prefs();
        ASSERT_TRUE(prefs.open(file));
        world->load_scene_now("render_fixture");
        engine::FrontEndOptions options;
        options.window = {320, 180, false, true, true, "test"};
        options.sound = false;
        std::string error;
        auto front_end = engine::FrontEnd::open(*world, options, error);
        // Only a machine without a display or GL context skips the test; other errors fail it at
        // the assertion below.
        if (!front_end &&
            (error.rfind("no display", 0) == 0 || error.rfind("no OpenGL context", 0) == 0)) {
            GTEST_SKIP() << error;
        }
        ASSERT_TRUE(front_end) << error;
        // The first changed frame saves; the next second then has no save due.
        prefs.set_int("hits", 1);
        front_end->run_frame(1.0f / 60);
        const int64_t saved = prefs.durable_writes();
        prefs.set_int("hits", 2);
        front_end->run_frame(1.0f / 60);
        // Proves that the 2 is still unsaved, so finding it in the file later can only be due to
        // the event.
        ASSERT_EQ(prefs.durable_writes(), saved);

        SDL_Event e{};
        e.type = event.type;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // No frame runs after the push, so the save has to happen while events are handled.
        front_end->poll_events();
        engine::Log log;
        log.set_echo(false);
        // A second store reads the file back while the first is still alive, so neither values in
        // memory nor a save at shutdown can satisfy the check.
        engine::Prefs reader(log);
        EXPECT_TRUE(reader.open(file));
        EXPECT_EQ(reader.get_int("hits"), 2);
    }
    fs::remove_all(dir);
}

}  // namespace
