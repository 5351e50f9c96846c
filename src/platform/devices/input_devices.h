// The desktop's input devices mapped onto the game's named input: keyboard, mouse, gamepads
// (SDL's game-controller API) and touch screens. Events update device state; before each frame
// the state is written into the world's axes, buttons, keys and touch controls. Which control
// feeds which action comes from the declared bindings (content/input.json). The mapping is a
// plain function of the events, so tests drive it with synthetic SDL events.
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/devices/input_settings.h"
#include "platform/ui/pointer.h"

namespace engine {

// The pointer id of a finger of a touch device.
int64_t finger_pointer_id(SDL_TouchID touch, SDL_FingerID finger);

// The name the game reads for a key: "Escape", "F", "space", or SDL's name for others.
std::string key_name(SDL_Keycode key);

// The declared bindings with the controls' names turned into SDL's codes.
struct DeviceMapping {
    // A button or a key the control holds.
    struct Target {
        bool key = false;
        std::string name;
    };
    enum class Source { none, key, mouse_button, mouse_x, mouse_y, wheel, pad_axis, pad_button };
    struct Control {
        Source source = Source::none;
        int code = 0;
    };
    // One binding of an axis: (plus - minus) * scale, times the look settings when `look`.
    struct Term {
        Control plus, minus;
        float scale = 1;
        bool look = false;
    };
    struct Axis {
        std::string name;
        bool clamp = false;
        bool invert_look = false;
        std::vector<Term> terms;
    };
    std::map<int, std::vector<Target>> scancodes;      // SDL_Scancode
    std::map<int, std::vector<Target>> mouse_buttons;  // SDL_BUTTON_*
    std::map<int, std::vector<Target>> pad_buttons;    // SDL_GameControllerButton
    std::vector<std::pair<int, Target>> pad_levels;    // a gamepad axis held past half way
    std::vector<Axis> axes;
    std::vector<std::string> problems;  // controls whose names SDL does not know
};

DeviceMapping map_input_bindings(const InputBindings& bindings);

class InputDevices {
public:
    // Maps the world's declared bindings, taken on first use.
    explicit InputDevices(InputSettings settings = {}) : settings_(settings) {}
    // Maps the given bindings whatever the world declares.
    explicit InputDevices(const InputBindings& bindings, InputSettings settings = {});
    InputSettings& settings() { return settings_; }
    const DeviceMapping& mapping() const { return mapping_; }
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
    using Target = DeviceMapping::Target;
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

    // Builds the mapping from the world's bindings when they are new; unknown names are warned of.
    void refresh_mapping(World& world);
    void note_device(World& world, const SDL_Event& event);
    void press_targets(const std::vector<Target>* targets, bool down, int source);
    float control_value(DeviceMapping::Control c) const;
    float pad_axis(int axis) const;
    void key_event(const SDL_KeyboardEvent& e);
    void mouse_button(World& world, const UiLayout& layout, const SDL_MouseButtonEvent& e,
                      ScreenSize screen);
    void controller_button(const SDL_ControllerButtonEvent& e);
    void controller_removed(SDL_JoystickID id);
    Vec2 stick(SDL_GameControllerAxis x, SDL_GameControllerAxis y) const;
    float trigger(SDL_GameControllerAxis axis) const;
    bool controller_button_held(SDL_GameControllerButton b) const;
    void write_buttons(World& world);

    InputSettings settings_;
    DeviceMapping mapping_;
    bool fixed_mapping_ = false;
    const World* mapped_world_ = nullptr;
    int mapped_generation_ = -1;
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
    std::set<int> mouse_held_;     // buttons held as game input (the left one only when firing)
};

}  // namespace engine
