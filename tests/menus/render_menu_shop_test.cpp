// The shipped main menu on screen through the offscreen driver: the main page with its buttons,
// coins and banner; the loadout page over the dimmed menu; the weapon carousel with its selected
// weapon, a locked one beside it, its heading and its buy, select and back buttons. Regions are
// checked for their colours, not for exact pixels.
#include <gtest/gtest.h>

#include "platform/render/render_window.h"
#include "platform/ui/controls.h"
#include "support/test_world.h"

namespace {

using testing_support::Pixel;

class MenuShopScreen : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->prefs().open_in_memory();
        world->load_scene_now("menu");
    }
    // A pixel by screen position, y up as the UI lays out.
    Pixel at(int x, int y) const { return shot.at(x, height - 1 - y); }
    static bool green(Pixel p) { return p.g > 100 && p.g > p.r + 50 && p.g > p.b + 50; }
    static bool blue(Pixel p) { return p.b > 120 && p.b > p.r + 50 && p.b > p.g + 30; }
    static bool red(Pixel p) { return p.r > 90 && p.r > p.g + 50 && p.r > p.b + 50; }
    static bool brown(Pixel p) { return p.r > 90 && p.r > p.g + 20 && p.g > p.b + 20; }
    static bool yellow(Pixel p) { return p.r > 190 && p.g > 160 && p.b < 140; }
    static bool dark(Pixel p) { return p.r < 45 && p.g < 45 && p.b < 55; }
    // How many pixels of the region pass the test.
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    void frames(engine::FrontEnd& f, int n) {
        for (int i = 0; i < n; ++i) f.run_frame(1.0f / 60);
        shot.grab(f);
    }
    void click(const std::string& path) {
        world->find_path(path)->find_component<engine::Button>()->click();
    }

    const int width = 1280, height = 720;
    std::unique_ptr<engine::World> world;
    testing_support::Picture shot;
};

TEST_F(MenuShopScreen, TheMainPageTheLoadoutPageAndTheCarouselAreDrawn) {
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(width, height));
    frames(*f, 20);  // the banner shows its first game after 0.2 s
    ASSERT_EQ(shot.width, width);
    // PLAY (green) and WEAPONS (brown) on the left, the coins in yellow at the top right, the
    // first banner (red) at the bottom right, above the rate and more-games buttons.
    const Pixel play = at(170, 385);
    EXPECT_TRUE(green(play)) << play.r << " " << play.g << " " << play.b;
    EXPECT_TRUE(brown(at(175, 195)));
    EXPECT_GT(count(1100, 640, 1280, 720, yellow), 40);
    EXPECT_TRUE(red(at(955, 265)));
    EXPECT_GT(count(960, 280, 1250, 320, [](Pixel p) { return p.r > 200 && p.g > 200; }), 40)
        << "the banner's white caption";

    // The loadout page: three blue slot buttons on a dark frame over the dimmed menu.
    click("Menu/Weapons");
    frames(*f, 2);
    for (int x : {280, 540, 800}) EXPECT_TRUE(blue(at(x, 330))) << x;
    EXPECT_GT(count(440, 520, 840, 560, yellow), 100) << "the LOADOUT heading";
    EXPECT_FALSE(green(at(170, 385))) << "the menu behind is dimmed";

    // The carousel: the pistol in the middle, the locked knife to its right, the heading, and
    // the buy (green), select (blue) and back (red) buttons.
    click("Menu/Shop panel/Slot 1");
    frames(*f, 20);
    const Pixel item = at(530, 500);
    EXPECT_GT(item.b, item.r + 25) << item.r << " " << item.g << " " << item.b;
    EXPECT_FALSE(dark(item));
    EXPECT_GT(count(840, 390, 1010, 420, [](Pixel p) { return p.r > 150 && p.g < 140; }), 20)
        << "the LOCKED badge on the knife";
    EXPECT_EQ(count(460, 390, 820, 420, [](Pixel p) { return p.r > 150 && p.g < 140; }), 0)
        << "no badge on the owned pistol";
    EXPECT_GT(count(340, 615, 940, 665, yellow), 100) << "the SELECT FIRST WEAPON heading";
    EXPECT_GT(count(440, 330, 840, 370, [](Pixel p) { return p.r > 200 && p.g > 200; }), 100)
        << "the weapon's name";
    EXPECT_TRUE(green(at(260, 80)));
    EXPECT_TRUE(blue(at(540, 80)));
    EXPECT_TRUE(red(at(820, 80)));
    EXPECT_FALSE(green(at(170, 385)));
}

}  // namespace
