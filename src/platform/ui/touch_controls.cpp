// Touch buttons, the joystick and the free-look pad.
#include "platform/ui/touch_controls.h"

#include <cmath>

#include "platform/ui/controls.h"
#include "platform/core/world.h"

namespace engine {

// Turns presses and drags on the on-screen controls into touch registry state or into values a
// caller collects. A button writes its hold and release to the registry at once and then runs its
// bindings, while the joystick only stores a deflection and the pad sums motion until it is taken.
// Each control asks the registry by name whether it is visible, and drops its state when disabled.
void TouchButton::describe(ClassBuilder<TouchButton>& b) {
    b.field("button", &TouchButton::button)
        .field("on_press", &TouchButton::on_press)
        .field("on_release", &TouchButton::on_release);
}

bool TouchButton::visible() const { return world().touch().visible(button); }

void TouchButton::press() {
    if (held_) return;
    held_ = true;
    world().touch().hold(button);
    // The local copy keeps the list being walked intact if a handler changes on_press.
    std::vector<HandlerBinding> bindings = on_press;
    call_bindings(world(), bindings, {}, entity().path(), "touch button");
}

void TouchButton::release() {
    if (!held_) return;
    // Cleared before the bindings run, so a handler that calls release() again returns at the
    // check above.
    held_ = false;
    world().touch().release(button);
    std::vector<HandlerBinding> bindings = on_release;
    call_bindings(world(), bindings, {}, entity().path(), "touch button");
}

// A button whose object goes away lets go, so that the game never sees it stuck down.
void TouchButton::on_disable() {
    // The on_release bindings are not run here; only the registry's hold is undone.
    if (held_) {
        held_ = false;
        world().touch().release(button);
    }
}

void TouchJoystick::describe(ClassBuilder<TouchJoystick>& b) {
    b.field("control", &TouchJoystick::control)
        .field("horizontal_axis", &TouchJoystick::horizontal_axis)
        .field("vertical_axis", &TouchJoystick::vertical_axis)
        .field("dead_zone", &TouchJoystick::dead_zone);
}

bool TouchJoystick::visible() const { return world().touch().visible(control); }

void TouchJoystick::drag_to(const Rect& area, Vec2 point) {
    float reach = std::min(area.width(), area.height()) * 0.5f;
    // A rectangle without area has no radius to divide by, so it gives no deflection.
    if (reach <= 0) {
        value_ = {};
        return;
    }
    Vec2 d = (point - area.center()) * (1.0f / reach);
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= dead_zone) {
        value_ = {};
        return;
    }
    // Outside the dead zone the deflection rises from 0 to 1 at the rim and stays there.
    float rescaled = std::min((len - dead_zone) / std::max(1 - dead_zone, 1e-3f), 1.0f);
    // Dividing by len keeps only the direction. With a dead zone of 0.1, a pointer at 0.55 of the
    // reach gives (0.55 - 0.1) / 0.9, a deflection of 0.5.
    value_ = d * (rescaled / len);
}

void TouchPad::describe(ClassBuilder<TouchPad>& b) {
    b.field("control", &TouchPad::control)
        .field("horizontal_axis", &TouchPad::horizontal_axis)
        .field("vertical_axis", &TouchPad::vertical_axis)
        .field("look_horizontal", &TouchPad::look_horizontal)
        .field("look_vertical", &TouchPad::look_vertical)
        .field("swipe_in", &TouchPad::swipe_in)
        .field("speed_scale", &TouchPad::speed_scale);
}

bool TouchPad::visible() const { return world().touch().visible(control); }

void TouchPad::awake() { world().touch().set_swipe_in(control, swipe_in); }

// A pad that goes away stops turning the view.
void TouchPad::on_disable() {
    motion_ = {};
    world().touch().set_axis_raw(horizontal_axis, 0);
    world().touch().set_axis_raw(vertical_axis, 0);
}

// Reading also clears the sum, so the same finger motion is not counted in two frames.
Vec2 TouchPad::take_motion() {
    Vec2 m = motion_;
    motion_ = {};
    return m;
}

}  // namespace engine
