// The screenshot key in a real window: three presses of F save screen1.png to screen3.png in
// the folder the setting names, replacing files of a previous run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/render/render_window.h"
#include "support/test_world.h"
#include "world/screenshots.h"

namespace {

namespace fs = std::filesystem;

bool is_png(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    return std::string(sig + 1, 3) == "PNG";
}

TEST(ScreenshotKeyWindow, ThreePressesSaveThreeNumberedFiles) {
    fs::path dir = fs::temp_directory_path() / ("sixtyhunts-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A file of an earlier run and a link that points out of the folder.
    std::ofstream(dir / "screen1.png") << "old";
    std::ofstream(dir / "elsewhere.txt") << "keep";
    fs::create_symlink(dir / "elsewhere.txt", dir / "screen2.png");
    setenv("SIXTYHUNTS_SCREENSHOTS", dir.c_str(), 1);
    auto world = testing_support::quiet_world();
    world->load_scene_now("render_fixture");
    world->find("Camera")->add_component<world::screenshots>();
    std::string skipped;
    auto f = testing_support::open_window(*world, testing_support::hidden_window(160, 90), skipped);
    if (!f) GTEST_SKIP() << skipped;
    for (int i = 0; i < 3; ++i) {
        world->input().press_key("F");
        f->run_frame(1.0f / 60);
        f->run_frame(1.0f / 60);
    }
    for (const char* name : {"screen1.png", "screen2.png", "screen3.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        EXPECT_TRUE(is_png(dir / name));
    }
    EXPECT_FALSE(fs::exists(dir / "screen4.png"));
    std::ifstream kept(dir / "elsewhere.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    unsetenv("SIXTYHUNTS_SCREENSHOTS");
    fs::remove_all(dir);
}

}  // namespace
