// The first-start controls overlay through the engine loop: shown at the first level start of an
// install only, its lines for each device from the declared bindings, switching with the device,
// gone at the first press or after its seconds of real time (paused or not), and the game reading
// its input underneath.
#include "player/controls_overlay.h"

#include <gtest/gtest.h>

#include "menus/pref_keys.h"
#include "platform/ui/labels.h"
#include "support/test_world.h"

namespace {

using engine::InputDevice;

class ControlsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { world = testing_support::quiet_world(); }
    void load(const char* scene) {
        world->load_scene_now(scene);
        world->step();
    }
    engine::Entity* overlay() { return world->find_path("Controls Overlay"); }
    std::string text() {
        engine::Entity* o = overlay();
        return o ? o->find_component<player::ControlsOverlay>()->text->text : std::string();
    }
    std::unique_ptr<engine::World> world;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ControlsOverlayTest, TheFirstLevelStartShowsItOnceAndTheStoreRemembers) {
    EXPECT_FALSE(world->prefs().has_key(game::pref::controls_seen));
    load("vitals_fixture");
    ASSERT_TRUE(overlay());
    EXPECT_EQ(world->prefs().get_int(game::pref::controls_seen), 1);
    EXPECT_TRUE(has(text(), "Controls: keyboard and mouse")) << text();
    // A menu is no level; the next level start of this install shows nothing.
    load("menu");
    EXPECT_FALSE(overlay());
    load("vitals_fixture");
    EXPECT_FALSE(overlay());
}

TEST_F(ControlsOverlayTest, EachDeviceListsItsOwnBindings) {
    struct Case {
        InputDevice device;
        std::vector<std::string> lines;
        std::vector<std::string> not_there;
    };
    const Case cases[] = {
        {InputDevice::keyboard_mouse,
         {"Move: W A S D, Up Left Down Right", "Look: Mouse", "Fire: Left mouse button",
          "Aim: Right mouse button", "Run: Left Shift, Right Shift", "Grenade: G",
          "Switch weapon: E, Q, Mouse wheel, R", "Pause: Escape"},
         {"RT", "Joystick"}},
        {InputDevice::gamepad,
         {"Controls: gamepad", "Move: Left stick", "Look: Right stick", "Fire: RT", "Aim: LT",
          "Run: Left stick press", "Grenade: Y", "Switch weapon: RB, LB, X", "Pause: Start"},
         {"Mouse", "Escape"}},
        {InputDevice::touch,
         {"Controls: touch", "Move: Stick at the left", "Look: Drag at the right",
          "On-screen buttons: Shoot, Aim, Grenade, Switch"},
         {"Mouse", "Pause:", "Fire:"}},
    };
    load("Hra");
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::input_device_name(c.device));
        std::string t = player::controls_text(*world, c.device);
        for (const std::string& line : c.lines) EXPECT_TRUE(has(t, line + "\n")) << t;
        for (const std::string& part : c.not_there) EXPECT_FALSE(has(t, part)) << t;
    }
}

TEST_F(ControlsOverlayTest, ItFollowsTheDeviceAndGoesAtTheFirstPressWhichStillCounts) {
    load("Hra");
    ASSERT_TRUE(overlay());
    world->input().set_device(InputDevice::gamepad);
    world->step();
    EXPECT_TRUE(has(text(), "Fire: RT")) << text();
    // Moving the stick (an axis) is play, not a dismissal: the player walks under the overlay.
    engine::Entity* player = world->find_path("Level/Player Root/Player");
    engine::Vec3 before = player->position();
    world->input().set_axis("Vertical", 1);
    world->step_frames(30);
    ASSERT_TRUE(overlay());
    EXPECT_GT(engine::distance(player->position(), before), 0.1f);
    world->input().set_axis("Vertical", 0);
    // The first press dismisses it, and the game sees the press too.
    world->input().tap_button("ThrowGrenade");
    world->step();
    EXPECT_TRUE(world->input().button_down("ThrowGrenade"));
    world->step();
    EXPECT_FALSE(overlay());
}

TEST_F(ControlsOverlayTest, ATouchOrAKeyDismissesItAndSoDoItsSecondsEvenWhilePaused) {
    struct Case {
        const char* what;
        void (*act)(engine::World&);
        int still_there_after;  // frames at 1/60 s
        int gone_after;
    };
    // Ten seconds of real time: there at nine, gone by eleven.
    const Case cases[] = {
        {"a key", [](engine::World& w) { w.input().press_key("space"); }, 0, 2},
        {"an on-screen control", [](engine::World& w) { w.touch().tap("Shoot"); }, 0, 2},
        {"nothing, running", [](engine::World&) {}, 540, 660},
        {"nothing, paused", [](engine::World& w) { w.set_time_scale(0); }, 540, 660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->prefs().set_int(game::pref::controls_seen, 0);
        load("vitals_fixture");
        ASSERT_TRUE(overlay());
        c.act(*world);
        world->step_frames(c.still_there_after);
        EXPECT_TRUE(overlay());
        world->step_frames(c.gone_after - c.still_there_after);
        EXPECT_FALSE(overlay());
    }
}

}  // namespace
