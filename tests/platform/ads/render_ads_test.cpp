// The desktop stand-in in the window, through the offscreen driver: the test advert covers the
// scene, its close button appears after five seconds, the game reads none of the player's input
// while it shows, and Escape closes it.
#include <SDL.h>
#include <gtest/gtest.h>

#include "ads_world.h"
#include "platform/ads/desktop_ads.h"
#include "platform/devices/front_end.h"
#include "platform/render/render_window.h"

namespace {

class AdvertScreen : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::desktop_ads_world();
        world->load_scene_now("render_fixture");
        ads = engine::ads::desktop_ads(*world);
        ASSERT_NE(ads, nullptr);
    }

    void frames(engine::FrontEnd& f, int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            f.poll_events();
            f.run_frame(dt);
        }
    }
    void key(engine::FrontEnd& f, SDL_Keycode code, SDL_Scancode scancode, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        frames(f, 1);
    }
    void show(engine::FrontEnd& f, const std::string& placement) {
        ads->initialize("1234567", true);
        frames(f, 3, 0.25f);
        ads->load(placement, {});
        frames(f, 2, 0.25f);
        ASSERT_TRUE(ads->loaded(placement));
        ads->show(placement, {});
        frames(f, 1);
    }
    testing_support::Pixel pixel(engine::FrontEnd& f, engine::Vec2 at) {
        shot.grab(f);
        // The picture's rows run top down; the advert's layout runs bottom up.
        return shot.at(static_cast<int>(at.x), shot.height - 1 - static_cast<int>(at.y));
    }

    std::unique_ptr<engine::World> world;
    engine::ads::DesktopAds* ads = nullptr;
    testing_support::Picture shot;
};

bool near(testing_support::Pixel p, int r, int g, int b) {
    return std::abs(p.r - r) <= 6 && std::abs(p.g - g) <= 6 && std::abs(p.b - b) <= 6;
}

TEST_F(AdvertScreen, TheTestAdvertCoversTheSceneAndShowsItsCloseButtonAfterFiveSeconds) {
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(640, 360));
    frames(*f, 2);
    const engine::Vec2 corner{4, 4};
    const engine::Vec2 card{640 * 0.23f, 180};  // inside the card, clear of its text
    testing_support::Pixel scene_corner = pixel(*f, corner);
    ASSERT_FALSE(near(scene_corner, 15, 18, 23)) << "the fixture scene is already that dark";
    show(*f, "Interstitial_Android");
    ASSERT_TRUE(ads->covering());
    EXPECT_EQ(ads->screen_size().x, 640);
    EXPECT_TRUE(near(pixel(*f, corner), 15, 18, 23));
    EXPECT_TRUE(near(pixel(*f, card), 41, 51, 77));
    // Light text on the card: the title's line holds bright pixels.
    int bright = 0;
    for (int x = 160; x < 480; ++x) {
        testing_support::Pixel p = shot.at(x, 180 - 46);
        bright += p.r > 150 && p.g > 150;
    }
    EXPECT_GT(bright, 10);
    // No close button yet; after five seconds, one in the top right corner.
    ASSERT_EQ(ads->layout().button.width(), 0);
    frames(*f, 10, 0.5f);
    engine::Rect button = ads->layout().button;
    ASSERT_GT(button.width(), 0);
    EXPECT_GT(button.min.x, 320);
    EXPECT_GT(button.min.y, 180);
    EXPECT_TRUE(near(pixel(*f, {button.min.x + 3, button.min.y + 3}), 217, 77, 51));
    // A click on it closes the advert and the scene is back.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(button.center().x);
        e.button.y = 360 - static_cast<int>(button.center().y);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    frames(*f, 2);
    EXPECT_FALSE(ads->covering());
    EXPECT_TRUE(near(pixel(*f, corner), scene_corner.r, scene_corner.g, scene_corner.b));
}

TEST_F(AdvertScreen, TheGameReadsNoInputWhileTheAdvertShows) {
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(320, 200));
    frames(*f, 1);
    key(*f, SDLK_SPACE, SDL_SCANCODE_SPACE, true);
    ASSERT_TRUE(world->input().key("space"));
    show(*f, "Interstitial_Android");
    // Held before the advert came up: let go for the game.
    frames(*f, 1);
    EXPECT_FALSE(world->input().key("space"));
    key(*f, SDLK_SPACE, SDL_SCANCODE_SPACE, false);
    key(*f, SDLK_w, SDL_SCANCODE_W, true);
    EXPECT_FALSE(world->input().key("W"));
    // Escape before five seconds does nothing; after, it closes the advert.
    key(*f, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    EXPECT_TRUE(ads->covering());
    EXPECT_FALSE(world->input().key("Escape"));
    key(*f, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    frames(*f, 12, 0.5f);
    key(*f, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    EXPECT_FALSE(ads->covering());
    EXPECT_FALSE(world->input().key("Escape"));
    key(*f, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    // Input reaches the game again.
    key(*f, SDLK_SPACE, SDL_SCANCODE_SPACE, true);
    EXPECT_TRUE(world->input().key("space"));
}

}  // namespace
