// The controls overlay: the first time a level starts on an install, a panel over the view lists
// what each control of the device in hand does (keyboard and mouse, gamepad or touch), read from
// the declared input bindings. It follows a change of device, and goes at the first press of any
// key, button or on-screen control, or after a few seconds of real time. The game runs and reads
// its input underneath the whole time.
#pragma once

#include <string>

#include "platform/core/class_info.h"
#include "platform/core/input.h"
#include "platform/core/object.h"

namespace engine {
class Text;
}

namespace player {

class ControlsOverlay : public engine::Component {
public:
    static constexpr const char* class_label = "ControlsOverlay";
    static void describe(engine::ClassBuilder<ControlsOverlay>& b);

    // Real seconds the overlay stays when nobody presses anything.
    float show_seconds = 10;
    engine::Ref<engine::Text> text;

    void start() override;
    void update() override;
    // Rewrites the text for the device in use.
    void refresh();
    void dismiss();

private:
    float shown_for_ = 0;
    engine::InputDevice device_ = engine::InputDevice::keyboard_mouse;
    bool written_ = false;
};

// The overlay's text for one device: a title, then one line per action the device has a control
// for ("Move: W A S D, Up Left Down Right"); on touch, the on-screen buttons of the scene too.
std::string controls_text(engine::World& world, engine::InputDevice device);

// Shows the overlay over the scene when the store says it has never been shown, and records that
// it has. Returns the overlay's object, or null when it was not shown.
engine::Entity* show_controls_overlay_once(engine::World& world);

}  // namespace player
