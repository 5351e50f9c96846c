// The desktop's input devices mapped onto the game's named input: keyboard, mouse, gamepads
// (SDL's game-controller API) and touch screens. Events update device state; before each frame
// the state is written into the world's axes, buttons, keys and touch controls. The mapping is a
// plain function of the events, so tests drive it with synthetic SDL events.
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>

#include "platform/devices/input_settings.h"
#include "platform/ui/pointer.h"

namespace engine {

// The pointer id of a finger of a touch device.
int64_t finger_pointer_id(SDL_TouchID touch, SDL_FingerID finger);

// The name the game reads for a key: "Escape", "F", "space", or SDL's name for others.
std::string key_name(SDL_Keycode key);

class InputDevices {
public:
    explicit InputDevices(InputSettings settings = {}) : settings_(settings) {}
    InputSettings& settings() { return settings_; }
    UiPointerRouter& pointers() { return pointers_; }

    // Whether the pointer is locked to the window (mouse look) for the events that follow.
    void set_pointer_locked(bool locked) { pointer_locked_ = locked; }
    bool pointer_locked() const { return pointer_locked_; }

    void handle(World& world, const UiLayout& layout, const SDL_Event& event, ScreenSize screen);
    // Writes this frame's input; `frame_time` is the real time the frame will advance by.
    void apply(World& world, const UiLayout& layout, float frame_time);
    // Everything let go (focus lost).
    void release_all(World& world);

private:
    struct Holders {
        std::map<std::string, std::set<int>, std::less<>> held;
        std::set<std::string, std::less<>> pressed;  // went down since the last frame
        void press(const std::string& name, int source);
        void release(const std::string& name, int source);
        void release_source(int source);
        bool held_now(const std::string& name) const;
    };
    struct Controller {
        float axes[SDL_CONTROLLER_AXIS_MAX] = {};
        bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
    };

    void key_event(const SDL_KeyboardEvent& e);
    void mouse_button(World& world, const UiLayout& layout, const SDL_MouseButtonEvent& e,
                      ScreenSize screen);
    void controller_button(const SDL_ControllerButtonEvent& e);
    void controller_removed(SDL_JoystickID id);
    float key_axis(SDL_Scancode plus, SDL_Scancode minus) const;
    Vec2 stick(SDL_GameControllerAxis x, SDL_GameControllerAxis y) const;
    float trigger(SDL_GameControllerAxis axis) const;
    bool controller_button_held(SDL_GameControllerButton b) const;
    void write_buttons(World& world);

    InputSettings settings_;
    UiPointerRouter pointers_;
    bool pointer_locked_ = false;
    std::set<int> scancodes_;
    Holders buttons_;
    Holders keys_;
    std::map<SDL_JoystickID, Controller> controllers_;
    Vec2 mouse_motion_;
    float wheel_ = 0;
    bool mouse_fires_ = false;     // the left button went down as "Jump" (pointer locked)
    bool mouse_pointing_ = false;  // the left button went down as a UI pointer
    bool right_mouse_ = false;
};

}  // namespace engine
