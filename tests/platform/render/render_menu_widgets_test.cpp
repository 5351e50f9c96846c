// The menu widgets on screen through the offscreen driver: the filled bar covers its share, the
// buttons and the carousel's centred item are where the layout puts them, the focus frame shows
// round the focused button, and an open modal panel is drawn over a dimmed menu.
#include <gtest/gtest.h>

#include "platform/ui/labels.h"
#include "platform/ui/menu_input.h"
#include "platform/ui/modal.h"
#include "render_window.h"
#include "support/test_world.h"

namespace {

using testing_support::Pixel;

class MenuScreen : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("menu_widgets");
    }
    // A pixel by screen position, y up as the UI lays out.
    Pixel at(int x, int y) const { return shot.at(x, height - 1 - y); }
    static bool red(Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
    static bool green(Pixel p) { return p.g > 110 && p.g > p.r + 50 && p.g > p.b + 50; }
    static bool yellow(Pixel p) { return p.r > 200 && p.g > 160 && p.b < 110; }
    static bool background(Pixel p) { return p.r < 40 && p.g < 40 && p.b < 50; }

    const int width = 1280, height = 720;
    std::unique_ptr<engine::World> world;
    testing_support::Picture shot;
};

TEST_F(MenuScreen, WidgetsAreDrawnWhereTheLayoutPutsThem) {
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(width, height));
    f->run_frame(1.0f / 60);
    shot.grab(*f);
    ASSERT_EQ(shot.width, width);
    // The bar spans x 90 to 540 at y 320 to 360 and is filled halfway from the left.
    EXPECT_TRUE(red(at(100, 340)));
    EXPECT_TRUE(red(at(300, 340)));
    EXPECT_TRUE(background(at(330, 340)));
    EXPECT_TRUE(background(at(530, 340)));
    // "Play" covers x 90 to 290, y 580 to 640; no focus frame yet.
    const Pixel play = at(110, 590);
    EXPECT_TRUE(green(play));
    EXPECT_TRUE(background(at(85, 610)));
    // The carousel's first item sits in the middle of its row at the bottom.
    Pixel item = at(640, 140);
    EXPECT_GT(item.b, item.g + 60);

    // A key shows the focus on the first control.
    world->input().tap_button(engine::menu_input::down);
    f->run_frame(1.0f / 60);
    shot.grab(*f);
    EXPECT_TRUE(yellow(at(85, 610)));
    EXPECT_TRUE(yellow(at(190, 645)));
    EXPECT_TRUE(green(at(110, 590)));

    // The dialog: its pale panel in the middle, the menu behind it dimmed.
    world->find_path("Menu/Dialog")->find_component<engine::Modal>()->open();
    f->run_frame(1.0f / 60);
    shot.grab(*f);
    Pixel panel = at(640, 420);
    EXPECT_GT(panel.r, 200);
    EXPECT_GT(panel.b, 200);
    Pixel dimmed = at(110, 590);
    EXPECT_LT(dimmed.g, play.g * 0.6);
    EXPECT_FALSE(yellow(at(85, 610)));  // the focus frame belongs to the menu behind
}

// A quarter of a radial fill is the quarter clockwise from the top: the top right one.
TEST_F(MenuScreen, ARadialFillCoversItsShareClockwiseFromTheTop) {
    auto* bar = world->find_path("Menu/Fill bar")->find_component<engine::Image>();
    bar->fill_from = engine::FillOrigin::radial;
    bar->fill_amount = 0.25f;
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(width, height));
    f->run_frame(1.0f / 60);
    shot.grab(*f);
    // The bar spans x 90 to 540, y 320 to 360; its centre is at 315, 340.
    EXPECT_TRUE(red(at(500, 355)));
    EXPECT_TRUE(red(at(330, 355)));
    EXPECT_TRUE(background(at(500, 325)));
    EXPECT_TRUE(background(at(300, 355)));
    EXPECT_TRUE(background(at(100, 325)));
}

}  // namespace
