// The window's flow without a window: focus and minimising events through the front end's own
// event handling, on a level and on the menu, the device in use as the events tell it, and the
// frame rate each moment asks for.
#include "platform/devices/window_flow.h"

#include <gtest/gtest.h>

#include "platform/devices/input_devices.h"
#include "platform/ui/layout.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

// SDL reports window changes as one event type with the kind in a field of one byte, hence the
// cast. Going to the background is an event type of its own and comes from app_event() below.
SDL_Event window_event(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

SDL_Event app_event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

class FocusTest : public ::testing::Test {
protected:
    void SetUp() override { world = testing_support::quiet_world(); }
    // Loading replaces the scene, so the player is looked up again each time; a pointer from the
    // scene before must not be used. On a scene without a player it becomes null, which the menu
    // test relies on.
    void load(const char* scene) {
        world->load_scene_now(scene);
        world->step();
        player = world->find_first<player::playercontroller>();
    }
    // The result of the lookup is used directly, so the path must exist in the loaded scene, even
    // if the object is switched off.
    bool shown(const char* path) { return world->find_path(path)->active_in_tree(); }
    std::unique_ptr<engine::World> world;
    // One flow serves a whole test and keeps its focus state when a scene is loaded, so the tests
    // have to give focus back before they can lose it again.
    engine::WindowFlow flow;
    player::playercontroller* player = nullptr;
};

TEST_F(FocusTest, EachWayOfLosingThePlayerPausesARunningLevelAndComingBackResumesNothing) {
    const std::pair<const char*, SDL_Event> lost[] = {
        {"focus lost", window_event(SDL_WINDOWEVENT_FOCUS_LOST)},
        {"minimised", window_event(SDL_WINDOWEVENT_MINIMIZED)},
        {"hidden", window_event(SDL_WINDOWEVENT_HIDDEN)},
        {"sent to the background", app_event(SDL_APP_WILLENTERBACKGROUND)},
    };
    // The pass ends with focus gained, which lets the next event count as a new loss.
    for (const auto& [what, event] : lost) {
        SCOPED_TRACE(what);
        load("vitals_fixture");
        ASSERT_TRUE(player);
        // The pass before ended paused at a scale of 0, so this also shows that loading the level
        // set time running again.
        ASSERT_EQ(world->time_scale(), 1.0f);
        EXPECT_TRUE(flow.handle(*world, event));
        EXPECT_FALSE(flow.focused());
        world->step();
        EXPECT_TRUE(player->pauza);
        EXPECT_EQ(world->time_scale(), 0.0f);
        EXPECT_TRUE(shown("HUD/Pause menu"));
        EXPECT_FALSE(shown("HUD/Pause button"));
        // Back in the window: the pause panel waits for the player.
        EXPECT_TRUE(flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_GAINED)));
        // A step with focus back, so that a resume happening in the update and not in handle()
        // would show too.
        world->step();
        EXPECT_TRUE(player->pauza);
        EXPECT_EQ(world->time_scale(), 0.0f);
        EXPECT_TRUE(shown("HUD/Pause menu"));
    }
}

TEST_F(FocusTest, APausedOrWonLevelStaysAsItIs) {
    load("vitals_fixture");
    player->pause();
    // Losing focus twice (focus, then minimised) and coming back: still paused, never resumed.
    flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    flow.handle(*world, window_event(SDL_WINDOWEVENT_MINIMIZED));
    flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(player->pauza);
    EXPECT_EQ(world->time_scale(), 0.0f);
    EXPECT_TRUE(shown("HUD/Pause menu"));

    load("vitals_fixture");
    // The first half of the test left the flow without focus. It is given back here so that the
    // loss after the win is a real change and not a repeat.
    flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    player->konec();
    // The win panel must be up before focus is lost, since it is the reason no pause may follow.
    ASSERT_TRUE(shown("HUD/Win panel"));
    flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    world->step();
    EXPECT_FALSE(player->pauza);
    EXPECT_FALSE(shown("HUD/Pause menu"));
    EXPECT_TRUE(shown("HUD/Win panel"));
    // Nor does Escape open the pause panel over the win panel.
    world->input().press_key("Escape");
    // Two frames and not one, so that a panel opening a step after the key press would still be
    // noticed.
    world->step_frames(2);
    EXPECT_FALSE(player->pauza);
    EXPECT_FALSE(shown("HUD/Pause menu"));
}

TEST_F(FocusTest, OnTheMenuNothingChanges) {
    load("menu");
    // With no player in the scene there is nothing to pause, which is the case under test.
    ASSERT_FALSE(player);
    flow.handle(*world, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    world->step();
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_TRUE(world->find_path("Menu/Main buttons/Play")->active_in_tree());
    // Losing focus without a player is normal, so it must not leave a warning or an error behind.
    for (const auto& e : world->log().entries())
        EXPECT_EQ(e.level, engine::LogLevel::info) << e.text;
    // False tells the caller that the flow had no use for the event; moving the window does not
    // touch focus.
    EXPECT_FALSE(flow.handle(*world, window_event(SDL_WINDOWEVENT_MOVED)));
}

TEST(DeviceInUse, PressesSwitchItAndMotionAloneDoesNot) {
    auto world = testing_support::quiet_world();
    engine::UiLayout layout;
    engine::InputDevices devices;
    // Both sets of devices report to the same world, so the last step starts from the device the
    // first set left.
    engine::InputDevices touch_devices(engine::InputSettings{.touch_mode = true});
    auto event = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    // At rest a stick may still send small values: 6000 of 32767 is about 0.18 and must not count
    // as use. The push of -30000, about 0.92, must count, so it is the distance from the centre
    // that matters and not the sign.
    SDL_Event stick_drift = event(SDL_CONTROLLERAXISMOTION);
    stick_drift.caxis.value = 6000;
    SDL_Event stick_pushed = stick_drift;
    stick_pushed.caxis.value = -30000;
    SDL_Event click = event(SDL_MOUSEBUTTONDOWN);
    click.button.button = SDL_BUTTON_LEFT;
    SDL_Event mouse_move = event(SDL_MOUSEMOTION);
    mouse_move.motion.xrel = 40;
    struct Step {
        engine::InputDevices* devices;
        SDL_Event event;
        engine::InputDevice then;
    };
    using D = engine::InputDevice;
    // The order is part of the test, because a step starts from the device the one before left.
    // The mouse motion comes after a gamepad press and the drift after a key press, so a wrong
    // switch would change the answer.
    const Step steps[] = {
        {&devices, event(SDL_CONTROLLERBUTTONDOWN), D::gamepad},
        {&devices, mouse_move, D::gamepad},
        {&devices, event(SDL_KEYDOWN), D::keyboard_mouse},
        {&devices, stick_drift, D::keyboard_mouse},
        {&devices, stick_pushed, D::gamepad},
        {&devices, click, D::keyboard_mouse},
        {&devices, event(SDL_FINGERDOWN), D::touch},
        {&devices, event(SDL_KEYDOWN), D::keyboard_mouse},
        // With the mouse acting as a finger, a click is a touch.
        {&touch_devices, click, D::touch},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // Neither apply() nor a step follows, so the switch has to happen while the event is
        // handled.
        steps[i].devices->handle(*world, layout, steps[i].event, {});
        EXPECT_EQ(world->input().device(), steps[i].then);
    }
}

TEST(FrameCap, IdleScenesAndFrozenLevelsDrawAtThirtyARunningLevelAtTheFullRate) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("menu");
    world->step();
    // An expected 0 means no cap. When idle the result is 30, or the player's cap if that is
    // lower: 120 gives 30, 20 gives 20, and 0, which stands for no cap, gives 30. A running level
    // gets 0 under vsync and otherwise its own cap unchanged. A time scale of 0 makes a level
    // idle.
    struct Case {
        const char* what;
        const char* tag;
        float time_scale;
        bool vsync;
        int frame_cap;
        int expected;
    };
    // The menu has no player: with the tag "Player" it is idle; with an empty tag every scene
    // counts as a level.
    const Case cases[] = {
        {"menu, vsync", "Player", 1, true, 120, 30},
        {"menu, no vsync, cap 120", "Player", 1, false, 120, 30},
        {"menu, no vsync, lower cap", "Player", 1, false, 20, 20},
        {"menu, no vsync, no cap", "Player", 1, false, 0, 30},
        {"level, vsync", "", 1, true, 120, 0},
        {"level, no vsync", "", 1, false, 144, 144},
        {"level, no vsync, no cap", "", 1, false, 0, 0},
        {"level paused, vsync", "", 0, true, 120, 30},
        {"level paused, no vsync", "", 0, false, 144, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->set_time_scale(c.time_scale);
        EXPECT_EQ(engine::frame_cap_now(*world, c.tag, c.vsync, c.frame_cap), c.expected);
    }
    // The last row left the time scale at 0, so the level counts as running only because loading
    // it sets time going again.
    world->load_scene_now("vitals_fixture");
    world->step();
    EXPECT_TRUE(engine::level_running(*world, "Player"));
    EXPECT_EQ(engine::frame_cap_now(*world, "Player", true, 120), 0);
    // No step follows, so the lower rate must apply as soon as the pause is set.
    world->find_first<player::playercontroller>()->pause();
    EXPECT_EQ(engine::frame_cap_now(*world, "Player", true, 120), 30);
}

TEST(FrameCap, TheLoopSleepsOffWhatIsLeftOfTheFrame) {
    // The first argument is the time already spent in seconds. At 30 frames a second a frame lasts
    // 0.0333, so after 0.010 about 0.0233 is left to sleep. A frame that took 0.050 is already
    // late and gives 0, not a negative time, and a cap of 0 asks for no sleep.
    EXPECT_DOUBLE_EQ(engine::pacing_sleep(0.010, 30), 1.0 / 30 - 0.010);
    EXPECT_DOUBLE_EQ(engine::pacing_sleep(0.050, 30), 0);
    EXPECT_DOUBLE_EQ(engine::pacing_sleep(0.001, 0), 0);
}

}  // namespace
