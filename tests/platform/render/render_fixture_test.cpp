// The renderer on the fixture scene, drawn by Mesa's software renderer with no display server:
// the box shows where the camera should see it, the label and the touch button are drawn, an
// anchored element keeps its corner at two window sizes, and screenshots are real PNG files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/devices/front_end.h"
#include "platform/render/camera.h"
#include "platform/render/screen_capture.h"
#include "render_window.h"
#include "support/test_world.h"

namespace {

using engine::FrontEnd;

using testing_support::Pixel;

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("render_fixture");
    }

    // Opens a hidden window of the given size; skips the test only when no GL context exists.
    std::unique_ptr<FrontEnd> open(int width, int height) {
        return testing_support::open_window(*world, testing_support::hidden_window(width, height),
                                            skipped);
    }

    Pixel at(int x, int y) const { return shot.at(x, y); }
    void grab(FrontEnd& f) {
        shot.grab(f);
        width = shot.width;
        height = shot.height;
    }

    std::unique_ptr<engine::World> world;
    testing_support::Picture shot;
    int width = 0, height = 0;
    std::string skipped;
};

#define OPEN_OR_SKIP(var, w, h)                            \
    auto var = open(w, h);                                 \
    if (!var && !skipped.empty()) GTEST_SKIP() << skipped; \
    ASSERT_TRUE(var)

TEST_F(RenderFixture, TheBoxIsRedWhereTheCameraLooks) {
    OPEN_OR_SKIP(f, 640, 360);
    f->run_frame(1.0f / 60);
    grab(*f);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 360);
    // The box is straight ahead of the camera: the middle of the picture.
    Pixel mid = at(320, 180);
    EXPECT_GT(mid.r, 120);
    EXPECT_LT(mid.g, 60);
    EXPECT_LT(mid.b, 60);
    // Above it is the sky colour of the camera, below it the ground.
    Pixel sky = at(320, 20);
    EXPECT_NEAR(sky.r, 115, 3);
    EXPECT_NEAR(sky.g, 153, 3);
    EXPECT_NEAR(sky.b, 204, 3);
    Pixel ground = at(320, 340);
    EXPECT_GT(ground.g, ground.b);
    EXPECT_GT(ground.g, ground.r);
}

// Fog starts at 0.4 of the far plane and is full at it: with the far plane pulled in just past
// the box, the box fades almost to the sky colour.
TEST_F(RenderFixture, FarBoxFadesIntoTheSky) {
    world->find_path("Camera")->find_component<engine::Camera>()->far_clip_plane = 5;
    OPEN_OR_SKIP(f, 640, 360);
    f->run_frame(1.0f / 60);
    grab(*f);
    Pixel mid = at(320, 180);
    EXPECT_GT(mid.b, 150);
    EXPECT_GT(mid.g, 110);
    EXPECT_GT(mid.b, mid.r);
}

TEST_F(RenderFixture, LabelAndTouchButtonAreDrawn) {
    OPEN_OR_SKIP(f, 1280, 720);
    f->run_frame(1.0f / 60);
    grab(*f);
    // The label sits in the top left corner (20 units in, 60 high): white glyph pixels stand out
    // against the sky there, but not everywhere (it is text, not a filled box).
    int bright = 0, total = 0;
    for (int y = 25; y < 75; ++y) {
        for (int x = 20; x < 230; ++x) {
            Pixel p = at(x, y);
            bright += p.r > 200 && p.g > 200 && p.b > 200;
            ++total;
        }
    }
    EXPECT_GT(bright, total / 20);
    EXPECT_LT(bright, total / 2);
    // The touch button: a yellow disc 160 units wide, 40 in from the bottom right corner.
    Pixel button = at(1280 - 40 - 80, 720 - 40 - 15);
    EXPECT_GT(button.r, 200);
    EXPECT_GT(button.g, 170);
    EXPECT_LT(button.b, 90);
    // Its label is dark text in the middle of the disc.
    int dark = 0;
    for (int y = 720 - 140; y < 720 - 100; ++y) {
        for (int x = 1280 - 160; x < 1280 - 80; ++x) dark += at(x, y).r < 80;
    }
    EXPECT_GT(dark, 30);
}

TEST_F(RenderFixture, HiddenTouchControlIsNotDrawn) {
    OPEN_OR_SKIP(f, 1280, 720);
    world->touch().set_visible("Shoot", false);
    f->run_frame(1.0f / 60);
    grab(*f);
    Pixel where_button_was = at(1280 - 40 - 80, 720 - 40 - 15);
    EXPECT_LT(where_button_was.b, 200);
    EXPECT_FALSE(where_button_was.r > 200 && where_button_was.g > 170 && where_button_was.b < 90);
}

// The magenta marker is pinned to the top right corner, 40 units square; the canvas scales
// units by the window size, so its size in pixels changes but its corner does not.
TEST_F(RenderFixture, AnchoredElementStaysInItsCornerAtEverySize) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1280, 720}, Size{800, 600}, Size{480, 800}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        OPEN_OR_SKIP(f, s.w, s.h);
        f->run_frame(1.0f / 60);
        grab(*f);
        ASSERT_EQ(width, s.w);
        Pixel corner = at(s.w - 3, 2);
        EXPECT_GT(corner.r, 240);
        EXPECT_LT(corner.g, 15);
        EXPECT_GT(corner.b, 240);
        // Well away from the corner it is sky again.
        Pixel outside = at(s.w - 3, s.h / 4);
        EXPECT_LT(outside.r, 200);
    }
}

TEST_F(RenderFixture, ReducedRenderScaleStillFillsTheWindow) {
    engine::FrontEndOptions options = testing_support::hidden_window(640, 360);
    options.render_scale = 0.5f;
    OPEN_WINDOW_OR_SKIP(f, *world, options);
    f->run_frame(1.0f / 60);
    grab(*f);
    Pixel mid = at(320, 180);
    EXPECT_GT(mid.r, 120);
    EXPECT_LT(mid.g, 60);
    Pixel sky = at(600, 20);
    EXPECT_NEAR(sky.b, 204, 4);
}

TEST_F(RenderFixture, ScreenshotRequestedByTheGameIsSavedAfterTheFrame) {
    OPEN_OR_SKIP(f, 320, 180);
    auto dir =
        std::filesystem::temp_directory_path() / ("sixtyhunts-shot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto file = dir / "screen1.png";
    world->system<engine::ScreenCapture>()->capture(file);
    f->run_frame(1.0f / 60);
    ASSERT_TRUE(std::filesystem::exists(file));
    // A real PNG of the window: the signature, and more than a blank picture's few bytes.
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::filesystem::remove_all(dir);
}

TEST(ScreenCaptureHeadless, RequestWithoutWindowIsLoggedAndDropped) {
    auto world = testing_support::quiet_world();
    auto file = std::filesystem::temp_directory_path() / "sixtyhunts-never-written.png";
    std::filesystem::remove(file);
    world->system<engine::ScreenCapture>()->capture(file);
    world->step();
    EXPECT_FALSE(std::filesystem::exists(file));
    bool logged = false;
    for (const auto& e : world->log().entries())
        logged = logged || e.text.find("not taken: no window") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(world->system<engine::ScreenCapture>()->take_requests().empty());
}

}  // namespace
