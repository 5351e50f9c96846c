// The desktop input mapping as a table: synthetic SDL events (keys, mouse buttons, wheel and
// motion, fingers, gamepad axes and buttons) and the named axes, buttons, keys and touch
// controls they must change after the next frame, including the pad's swipe-in flag and a touch
// that starts on a UI element.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/devices/input_devices.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect.h"
#include "support/test_world.h"

namespace {

using engine::Vec2;

// Counts the clicks of the fixture's button.
class ClickCounter : public engine::Component {
public:
    // Ties the name "Clicked" to the method. The button in SetUp() stores only that name and an
    // entity, so the two spellings must agree.
    static void describe(engine::ClassBuilder<ClickCounter>& b) {
        b.handler("Clicked", &ClickCounter::clicked);
    }
    void clicked() { ++clicks; }
    int clicks = 0;
};

// The layout, the finger and mouse helpers and the positions below all assume this size; changing
// it moves the controls away from the spots the rows touch.
constexpr float screen_w = 1280, screen_h = 720;

SDL_Event key(SDL_Scancode code, SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    return e;
}
// SDL counts window y downwards while the tests count it upwards, so y is turned over: on_button
// at y 640 becomes 720 - 640 = 80. Rows that do not care about the place get the centre of the
// screen.
SDL_Event mouse(Uint8 button, bool down, Vec2 at_up = {640, 360}) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = static_cast<Sint32>(at_up.x);
    e.button.y = static_cast<Sint32>(screen_h - at_up.y);
    return e;
}
SDL_Event wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    return e;
}
// In SDL a positive yrel means the mouse moved down, so the -4 used in the rows is a move up and
// is expected as a positive Mouse Y.
SDL_Event motion(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}
// Fingers are given in screen pixels with y up, as the UI lays out.
SDL_Event finger(Uint32 type, SDL_FingerID id, Vec2 at_up) {
    SDL_Event e{};
    e.type = type;
    // The owner checks build their ids with finger_pointer_id(1, n), so this 1 has to stay the
    // same as theirs.
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // SDL reports fingers as fractions of the window with y down. Shoot at (1160, 120) becomes x
    // 1160 / 1280 = 0.906 and y 1 - 120 / 720 = 0.833.
    e.tfinger.x = at_up.x / screen_w;
    e.tfinger.y = 1 - at_up.y / screen_h;
    return e;
}
SDL_Event axis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    // The same id as in pad_button() and in the unplugging test, so that stick, buttons and
    // removal belong to one gamepad.
    e.caxis.which = 3;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = value;
    return e;
}
SDL_Event pad_button(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 3;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

// What must hold after the frame.
struct Expect {
    // The kind picks the query made after the last frame. key_down asks whether the key went down
    // in that frame and key_held whether it counts as held. For owner the name is that of the
    // entity holding the pointer, with an empty name meaning that nobody holds it; clicks makes no
    // use of the name for its check.
    enum Kind {
        axis,
        button,
        key_down,
        key_held,
        touch_button,
        touch_axis_sign,
        clicks,
        owner
    } kind;
    std::string name;
    float value = 1;  // axis value, 1/0 for held, sign for touch axes, a count for clicks
};

// The defaults describe the common row: pointer free, no touch mode, look not inverted, swipe-in
// on. Rows name only what differs, and designated initializers must follow the order of these
// fields.
struct Setup {
    bool locked = false;
    bool touch_mode = false;
    bool invert = false;
    bool swipe_in = true;
};

struct Case {
    const char* what;
    Setup setup;
    std::vector<SDL_Event> events;        // before the first frame
    // An empty list means that no second frame is run at all. A row that wants a second frame
    // without input writes {{}}, a list with one zeroed event, as the wheel row does to see its
    // step go back to 0.
    std::vector<SDL_Event> second_frame;  // before a second frame, when not empty
    // An empty list does not mean that nothing is checked: the test then requires Shoot to be up
    // and finger 1 to have no owner.
    std::vector<Expect> expect;           // after the last frame
};

// The fixture scene's touch controls at 1280 x 720: "Shoot" covers x 1080-1240, y 40-200, the
// joystick x 40-260, y 40-260 (centre 150, 150). The test adds a free-look pad over x 640-1280,
// y 300-720 and a button at x 540-740, y 600-680.
const Vec2 shoot{1160, 120}, stick_centre{150, 150}, empty_spot{400, 500}, on_pad{900, 500},
    on_button{640, 640};

const float frame_time = 1.0f / 60;
// Mouse motion is read as a rate, so the pixels are divided by the frame time: 0.05 / (1 / 60) = 3
// per pixel. A motion of 10 pixels is expected as 30 and one of 4 as 12. The value holds only
// while frames run with frame_time.
const float mouse_to_axis = 0.05f / frame_time;  // look axis per pixel of mouse motion at 60 fps

// Many rows come in pairs that differ in one condition, such as the left button with the pointer
// locked and free, or a sliding touch with and without swipe-in, so a change to one usually calls
// for a look at its partner. The text of a row is not only a label: one containing "hidden" makes
// the test hide Shoot before the first frame.
std::vector<Case> cases() {
    using E = Expect;
    // Some values sit at a boundary. A stick at 5000 of 32767 is about 0.15 and must read as
    // centred, while a trigger at 30000, about 0.92, already counts as pressed. SDL gives a stick
    // pushed up as negative, so -32767 is Vertical 1. The finger at the joystick's centre plus 110
    // lands on its edge, 150 + 110 = 260, and must give full speed. Two sources for one direction,
    // W with the up arrow or with the joystick, must not add up past 1.
    return {
        {"W walks forward",
         {},
         {key(SDL_SCANCODE_W, SDLK_w, true)},
         {},
         {{E::axis, "Vertical", 1}, {E::axis, "Horizontal", 0}}},
        {"A and the right arrow cancel",
         {},
         {key(SDL_SCANCODE_A, SDLK_a, true), key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true)},
         {},
         {{E::axis, "Horizontal", 0}}},
        {"S and left together",
         {},
         {key(SDL_SCANCODE_S, SDLK_s, true), key(SDL_SCANCODE_LEFT, SDLK_LEFT, true)},
         {},
         {{E::axis, "Vertical", -1}, {E::axis, "Horizontal", -1}}},
        {"W plus the up arrow stays at 1",
         {},
         {key(SDL_SCANCODE_W, SDLK_w, true), key(SDL_SCANCODE_UP, SDLK_UP, true)},
         {},
         {{E::axis, "Vertical", 1}}},
        {"Shift is Fire2",
         {},
         {key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true)},
         {},
         {{E::button, "Fire2", 1}}},
        {"G throws",
         {},
         {key(SDL_SCANCODE_G, SDLK_g, true)},
         {},
         {{E::button, "ThrowGrenade", 1}, {E::key_held, "G", 1}}},
        {"Escape and F are keys",
         {},
         {key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true), key(SDL_SCANCODE_F, SDLK_f, true)},
         {},
         {{E::key_down, "Escape", 1}, {E::key_down, "F", 1}}},
        {"space is named space",
         {},
         {key(SDL_SCANCODE_SPACE, SDLK_SPACE, true)},
         {},
         {{E::key_held, "space", 1}}},
        {"a key tapped between two frames still shows",
         {},
         {key(SDL_SCANCODE_F, SDLK_f, true), key(SDL_SCANCODE_F, SDLK_f, false)},
         {},
         {{E::key_down, "F", 1}, {E::key_held, "F", 1}}},
        {"a released key is up the next frame",
         {},
         {key(SDL_SCANCODE_G, SDLK_g, true)},
         {key(SDL_SCANCODE_G, SDLK_g, false)},
         {{E::button, "ThrowGrenade", 0}, {E::key_held, "G", 0}}},
        {"left button fires while the pointer is locked",
         {.locked = true},
         {mouse(SDL_BUTTON_LEFT, true, on_button)},
         {},
         {{E::button, "Jump", 1}, {E::clicks, "", 0}}},
        {"left button clicks the UI while the pointer is free",
         {},
         {mouse(SDL_BUTTON_LEFT, true, on_button), mouse(SDL_BUTTON_LEFT, false, on_button)},
         {},
         {{E::button, "Jump", 0}, {E::clicks, "", 1}}},
        {"a click released off the button does not click",
         {},
         {mouse(SDL_BUTTON_LEFT, true, on_button), mouse(SDL_BUTTON_LEFT, false, empty_spot)},
         {},
         {{E::clicks, "", 0}}},
        {"right button aims, as button and axis",
         {},
         {mouse(SDL_BUTTON_RIGHT, true)},
         {},
         {{E::button, "Aim", 1}, {E::axis, "Aim", 1}}},
        {"wheel up cycles forward for one frame",
         {},
         {wheel(1)},
         {},
         {{E::axis, "CycleWeapons", 1}}},
        {"the wheel's step is gone the frame after",
         {},
         {wheel(-1)},
         {{}},
         {{E::axis, "CycleWeapons", 0}}},
        {"Q cycles back, E forward",
         {},
         {key(SDL_SCANCODE_Q, SDLK_q, true)},
         {},
         {{E::axis, "CycleWeapons", -1}}},
        {"mouse motion looks while locked",
         {.locked = true},
         {motion(10, -4)},
         {},
         {{E::axis, "Mouse X", 10 * mouse_to_axis}, {E::axis, "Mouse Y", 4 * mouse_to_axis}}},
        {"inverted look flips up and down only",
         {.locked = true, .invert = true},
         {motion(10, -4)},
         {},
         {{E::axis, "Mouse X", 10 * mouse_to_axis}, {E::axis, "Mouse Y", -4 * mouse_to_axis}}},
        {"mouse motion does not look while free",
         {},
         {motion(10, -4)},
         {},
         {{E::axis, "Mouse X", 0}, {E::axis, "Mouse Y", 0}}},
        {"left stick right strafes",
         {},
         {axis(SDL_CONTROLLER_AXIS_LEFTX, 32767)},
         {},
         {{E::axis, "Horizontal", 1}, {E::axis, "Vertical", 0}}},
        {"left stick pushed up walks forward",
         {},
         {axis(SDL_CONTROLLER_AXIS_LEFTY, -32767)},
         {},
         {{E::axis, "Vertical", 1}}},
        {"a stick inside its dead zone reads centred",
         {},
         {axis(SDL_CONTROLLER_AXIS_LEFTX, 5000)},
         {},
         {{E::axis, "Horizontal", 0}}},
        {"right stick looks",
         {},
         {axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767)},
         {},
         {{E::axis, "Mouse X", 60}}},
        {"right trigger fires",
         {},
         {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000)},
         {},
         {{E::button, "Jump", 1}}},
        {"left trigger aims",
         {},
         {axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)},
         {},
         {{E::button, "Aim", 1}, {E::axis, "Aim", 1}}},
        {"start is Escape",
         {},
         {pad_button(SDL_CONTROLLER_BUTTON_START, true)},
         {},
         {{E::key_down, "Escape", 1}}},
        {"Y throws, the left stick button is Fire2",
         {},
         {pad_button(SDL_CONTROLLER_BUTTON_Y, true),
          pad_button(SDL_CONTROLLER_BUTTON_LEFTSTICK, true)},
         {},
         {{E::button, "ThrowGrenade", 1}, {E::button, "Fire2", 1}}},
        {"shoulder buttons cycle",
         {},
         {pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)},
         {},
         {{E::axis, "CycleWeapons", -1}}},
        {"a finger on Shoot holds it",
         {},
         {finger(SDL_FINGERDOWN, 1, shoot)},
         {},
         {{E::touch_button, "Shoot", 1}, {E::owner, "Shoot"}}},
        {"lifting the finger lets go",
         {},
         {finger(SDL_FINGERDOWN, 1, shoot)},
         {finger(SDL_FINGERUP, 1, shoot)},
         {{E::touch_button, "Shoot", 0}}},
        {"a finger at the joystick's rim walks at full speed",
         {},
         {finger(SDL_FINGERDOWN, 2, stick_centre + Vec2{110, 0})},
         {},
         {{E::axis, "Horizontal", 1}, {E::axis, "Vertical", 0}}},
        {"joystick up and keyboard together stay within 1",
         {},
         {key(SDL_SCANCODE_W, SDLK_w, true),
          finger(SDL_FINGERDOWN, 2, stick_centre + Vec2{0, 110})},
         {},
         {{E::axis, "Vertical", 1}}},
        {"a hidden Shoot button takes no touch", {}, {finger(SDL_FINGERDOWN, 1, shoot)}, {}, {}},
        {"dragging on the pad turns the view",
         {},
         {finger(SDL_FINGERDOWN, 4, on_pad), finger(SDL_FINGERMOTION, 4, on_pad + Vec2{50, 20})},
         {},
         {{E::touch_axis_sign, "HorizontalFreeLook", 1},
          {E::touch_axis_sign, "VerticalFreeLook", 1},
          {E::owner, "Pad"}}},
        {"a touch sliding onto the pad is taken with swipe-in",
         {},
         {finger(SDL_FINGERDOWN, 5, empty_spot), finger(SDL_FINGERMOTION, 5, on_pad),
          finger(SDL_FINGERMOTION, 5, on_pad + Vec2{60, 0})},
         {},
         {{E::touch_axis_sign, "HorizontalFreeLook", 1}, {E::owner, "Pad"}}},
        {"without swipe-in the sliding touch turns nothing",
         {.swipe_in = false},
         {finger(SDL_FINGERDOWN, 5, empty_spot), finger(SDL_FINGERMOTION, 5, on_pad),
          finger(SDL_FINGERMOTION, 5, on_pad + Vec2{60, 0})},
         {},
         {{E::touch_axis_sign, "HorizontalFreeLook", 0}, {E::axis, "Mouse X", 0}, {E::owner, ""}}},
        {"a touch that starts on Shoot stays Shoot's over the pad",
         {},
         {finger(SDL_FINGERDOWN, 6, shoot), finger(SDL_FINGERMOTION, 6, on_pad),
          finger(SDL_FINGERMOTION, 6, on_pad + Vec2{60, 0})},
         {},
         {{E::touch_button, "Shoot", 1},
          {E::touch_axis_sign, "HorizontalFreeLook", 0},
          {E::owner, "Shoot"}}},
        {"the mouse is a finger in touch mode",
         {.locked = true, .touch_mode = true},
         {mouse(SDL_BUTTON_LEFT, true, shoot)},
         {},
         {{E::touch_button, "Shoot", 1}, {E::button, "Jump", 0}}},
    };
}

class InputMapping : public ::testing::Test {
protected:
    // Builds everything from nothing, so a test may call it again for a clean world. Assigning the
    // new world destroys the old one with its entities, which is why the raw pointers are set anew
    // here. ClickCounter has to be registered before a component of that type is added.
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<ClickCounter>("ClickCounter");
        world->load_scene_now("render_fixture");
        engine::Entity* hud = world->find("HUD");
        // With the anchors apart and a size of 0 the pad fills exactly the area between them: x
        // from 0.5 * 1280 = 640 to 1280, y from 300 to 720.
        pad = add_ui(hud, "Pad", {0.5f, 300.0f / 720}, {1, 1}, {0, 0})
                  ->add_component<engine::TouchPad>();
        // Both anchors fall on the same point, (640, 640), so the rectangle is its size laid
        // around that point: 200 wide gives x 540-740, 80 high gives y 600-680.
        engine::Entity* button =
            add_ui(hud, "Button", {0.5f, 640.0f / 720}, {0.5f, 640.0f / 720}, {200, 80});
        counter = button->add_component<ClickCounter>();
        // The click goes to the button's own entity, where the handler name finds the ClickCounter
        // added just above.
        button->add_component<engine::Button>()->on_click = {{button, "Clicked"}};
        // A step with the new controls in place, so that the frame under test is not the first one
        // they live through.
        world->step();
    }

    // Anchors are fractions of the parent with y up, and the size is in pixels. The world owns the
    // object, so the returned pointer is good only until SetUp() replaces that world.
    engine::Entity* add_ui(engine::Entity* parent, const char* name, Vec2 a0, Vec2 a1,
                               Vec2 size) {
        engine::Entity* o = world->create_object(name, parent);
        auto* r = o->add_component<engine::UiRect>();
        r->anchor_min = a0;
        r->anchor_max = a1;
        r->size = size;
        return o;
    }

    // The layout is computed before the events, so touches and clicks are matched against the
    // controls as they stood when the frame began. Both sizes in ScreenSize are equal, which keeps
    // event positions and layout pixels one to one. apply() and step() get the same frame_time
    // that mouse_to_axis is built from.
    void frame(engine::InputDevices& devices, const std::vector<SDL_Event>& events) {
        engine::UiLayout layout = engine::layout_ui(*world, {screen_w, screen_h});
        engine::ScreenSize screen{{screen_w, screen_h}, {screen_w, screen_h}};
        for (const SDL_Event& e : events) devices.handle(*world, layout, e, screen);
        devices.apply(*world, layout, frame_time);
        world->step(frame_time);
    }

    std::unique_ptr<engine::World> world;
    engine::TouchPad* pad = nullptr;
    ClickCounter* counter = nullptr;
};

TEST_F(InputMapping, DeviceEventsChangeTheNamedInputs) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp() once, so the first row only replaces an unused
        // world. Later rows need it: held controls, clicks and touch settings would otherwise
        // carry over.
        SetUp();  // a fresh world for each row
        engine::InputSettings settings;
        settings.touch_mode = c.setup.touch_mode;
        settings.invert_look = c.setup.invert;
        // New devices for each row, so no key, finger or stick position from an earlier row is
        // remembered.
        engine::InputDevices devices(settings);
        devices.set_pointer_locked(c.setup.locked);
        // The touch settings go by the control's name, "FreeLookTouchPad", whereas the owner
        // checks see the name of the entity, "Pad".
        world->touch().set_swipe_in("FreeLookTouchPad", c.setup.swipe_in);
        // Set here so that the pad rows do not depend on a default; those rows check only the
        // direction of the look.
        world->touch().set_sensitivity("HorizontalFreeLook", 60);
        world->touch().set_sensitivity("VerticalFreeLook", 60);
        if (std::string(c.what).find("hidden") != std::string::npos)
            world->touch().set_visible("Shoot", false);
        frame(devices, c.events);
        if (!c.second_frame.empty()) frame(devices, c.second_frame);
        // Only the hidden Shoot row has no expectations. Its finger is number 1 on touch device 1,
        // which gives the pointer id asked for here.
        if (c.expect.empty()) {
            EXPECT_FALSE(world->touch().button("Shoot"));
            EXPECT_EQ(devices.pointers().owner_of(engine::finger_pointer_id(1, 1)), nullptr);
        }
        const engine::Input& in = world->input();
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(e.name);
            switch (e.kind) {
                case Expect::axis:
                    // The tolerance grows with the expected value but never falls below 0.001: for
                    // 30 it is 0.03, for 0 it is 0.001. Computed look axes need that room.
                    EXPECT_NEAR(in.axis(e.name), e.value,
                                1e-3f * std::max(1.0f, std::fabs(e.value)));
                    break;
                case Expect::button: EXPECT_EQ(in.button(e.name), e.value != 0); break;
                case Expect::key_down: EXPECT_EQ(in.key_down(e.name), e.value != 0); break;
                case Expect::key_held: EXPECT_EQ(in.key(e.name), e.value != 0); break;
                case Expect::touch_button:
                    EXPECT_EQ(world->touch().button(e.name), e.value != 0);
                    break;
                case Expect::touch_axis_sign: {
                    float v = world->touch().axis(e.name);
                    // The difference of the two comparisons is the sign of the axis: 0.4 gives 1 -
                    // 0 = 1, -0.4 gives 0 - 1 = -1, and anything within a millionth of zero gives
                    // 0.
                    EXPECT_EQ((v > 1e-6f) - (v < -1e-6f), static_cast<int>(e.value)) << v;
                    break;
                }
                case Expect::clicks: EXPECT_EQ(counter->clicks, static_cast<int>(e.value)); break;
                case Expect::owner: {
                    // Expect carries no pointer id, so the ids used by the rows with an owner
                    // check are tried in turn. Such a row has a single pointer, so at most one
                    // lookup finds an entity. A new row with another finger number must add its id
                    // to this list, or its owner reads as empty.
                    engine::Entity* owner = nullptr;
                    for (int64_t id :
                         {engine::finger_pointer_id(1, 1), engine::finger_pointer_id(1, 4),
                          engine::finger_pointer_id(1, 5), engine::finger_pointer_id(1, 6),
                          engine::UiPointerRouter::mouse_pointer}) {
                        if (auto* o = devices.pointers().owner_of(id)) owner = o;
                    }
                    EXPECT_EQ(owner ? owner->name() : std::string(), e.name);
                    break;
                }
            }
        }
    }
}

// The pad's look axes follow its sensitivity, which the player's settings set.
TEST_F(InputMapping, PadLookScalesWithSensitivityAndFeedsMouseX) {
    // The devices outlive the world of the first pass, unlike in the table test, so the loop has
    // to clear them itself.
    engine::InputDevices devices;
    float looks[2];
    int k = 0;
    for (float sensitivity : {30.0f, 90.0f}) {
        SetUp();
        world->touch().set_sensitivity("HorizontalFreeLook", sensitivity);
        frame(devices, {finger(SDL_FINGERDOWN, 9, on_pad),
                        finger(SDL_FINGERMOTION, 9, on_pad + Vec2{40, 0})});
        // Read from Mouse X and not from the pad's own axis, which shows that the drag arrives
        // where mouse look is read.
        looks[k++] = world->input().axis("Mouse X");
        // The finger is never lifted by an event. It has to be let go here, before SetUp()
        // destroys the world whose pad holds it, and so that the second pass begins with a new
        // touch.
        devices.release_all(*world);
    }
    // Needed beside the ratio check, which two zeros would also satisfy.
    EXPECT_GT(looks[0], 0);
    // Sensitivity goes from 30 to 90, so the same 40 pixel drag must turn the view three times as
    // far, within 0.1 percent of the first value.
    EXPECT_NEAR(looks[1], looks[0] * 3, looks[0] * 1e-3f);
}

// Focus lost in the middle of a press: nothing stays held.
TEST_F(InputMapping, ReleaseAllLetsEverythingGo) {
    engine::InputDevices devices;
    // One press each from keyboard, touch and mouse, because letting go must reach all three.
    frame(devices, {key(SDL_SCANCODE_W, SDLK_w, true), finger(SDL_FINGERDOWN, 1, shoot),
                    mouse(SDL_BUTTON_RIGHT, true)});
    // Proves that the finger really held Shoot; otherwise the checks at the end could pass on a
    // press that never arrived.
    ASSERT_TRUE(world->touch().button("Shoot"));
    devices.release_all(*world);
    // An empty frame after the release, so the checks see what the next frame reads and not what
    // the last one left behind.
    frame(devices, {});
    EXPECT_EQ(world->input().axis("Vertical"), 0);
    EXPECT_FALSE(world->input().button("Aim"));
    EXPECT_FALSE(world->touch().button("Shoot"));
}

TEST_F(InputMapping, AHotUnpluggedGamepadLetsGo) {
    engine::InputDevices devices;
    frame(devices,
          {axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), pad_button(SDL_CONTROLLER_BUTTON_Y, true)});
    // Makes sure the stick was in effect, so that the 0 after unplugging is a change.
    ASSERT_EQ(world->input().axis("Horizontal"), 1);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal SDL puts the instance id here, the same number that axis() and pad_button()
    // put into their events.
    removed.cdevice.which = 3;
    frame(devices, {removed});
    // No event centred the stick or released Y, so the removal alone must have cleared them.
    EXPECT_EQ(world->input().axis("Horizontal"), 0);
    EXPECT_FALSE(world->input().button("ThrowGrenade"));
}

}  // namespace
