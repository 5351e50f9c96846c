// The settings of the desktop's input devices and the window's sizes, without SDL's types, so
// that the front end's callers need no SDL header.
#pragma once

#include "platform/ui/geometry.h"

namespace engine {

struct InputSettings {
    float mouse_sensitivity = 1;   // scales mouse look
    float stick_look_speed = 60;   // look axis at full right-stick deflection
    float stick_dead_zone = 0.2f;  // share of the stick's travel that reads as centred
    float trigger_dead_zone = 0.1f;
    bool invert_look = false;  // up and down look swapped
    bool touch_mode = false;   // the mouse acts as one finger on the touch controls
};

// Window and drawable sizes: pointers arrive in window coordinates, the UI lays out in pixels.
struct ScreenSize {
    Vec2 window{1280, 720};
    Vec2 drawable{1280, 720};
};

}  // namespace engine
