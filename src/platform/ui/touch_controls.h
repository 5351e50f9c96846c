// The on-screen touch controls: buttons read by name, the movement joystick and the free-look
// pad. They sit on UI objects (with a UiRect) and write the touch-controls registry and the
// engine's axes; each control shows and hides through the registry's visible flag.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"
#include "platform/ui/geometry.h"

namespace engine {

class TouchButton : public Component {
public:
    static constexpr const char* class_label = "TouchButton";
    static void describe(ClassBuilder<TouchButton>& b);

    std::string button = "Shoot";  // the name the game reads
    std::vector<HandlerBinding> on_press;
    std::vector<HandlerBinding> on_release;

    bool visible() const;
    void press();
    void release();
    bool held() const { return held_; }
    void on_disable() override;

private:
    bool held_ = false;
};

class TouchJoystick : public Component {
public:
    static constexpr const char* class_label = "TouchJoystick";
    static void describe(ClassBuilder<TouchJoystick>& b);

    std::string control = "Joystick";
    std::string horizontal_axis = "Horizontal";  // engine axes it feeds, -1 to 1
    std::string vertical_axis = "Vertical";
    float dead_zone = 0.1f;  // share of the radius that gives no deflection

    bool visible() const;
    // Deflection from a pointer at `point` on a joystick whose rectangle is `area`: the knob's
    // reach is half the smaller side.
    void drag_to(const Rect& area, Vec2 point);
    void let_go() { value_ = {}; }
    Vec2 value() const { return value_; }
    void on_disable() override { value_ = {}; }

private:
    Vec2 value_;
};

class TouchPad : public Component {
public:
    static constexpr const char* class_label = "TouchPad";
    static void describe(ClassBuilder<TouchPad>& b);

    std::string control = "FreeLookTouchPad";
    std::string horizontal_axis = "HorizontalFreeLook";  // touch axes it writes, raw
    std::string vertical_axis = "VerticalFreeLook";
    // Engine axes that get the touch axes' values (raw times sensitivity): the pad turns the
    // view through the same look inputs as the mouse.
    std::string look_horizontal = "Mouse X";
    std::string look_vertical = "Mouse Y";
    bool swipe_in = true;        // initial swipe-in flag of the control
    float speed_scale = 0.001f;  // raw axis per canvas unit per second of finger motion

    bool visible() const;
    void awake() override;
    void on_disable() override;
    // Finger motion in canvas units since the last frame.
    void add_motion(Vec2 delta) { motion_ = motion_ + delta; }
    Vec2 take_motion();

private:
    Vec2 motion_;
};

}  // namespace engine
