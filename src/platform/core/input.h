// Named input: axes, buttons and keys as the game reads them, and the touch-controls registry.
// Values come from an input source (devices, a scripted source in tests and the scenario runner,
// or the autoplay bot) that writes the wanted state; the engine samples it at the start of a frame
// so that "went down this frame" is exact.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

// One default binding of an action to a device's control, by the control's name: SDL's scancode
// names for keys, "left"/"right"/"x"/"y"/"wheel" for the mouse, SDL's game-controller names for
// gamepads, on-screen control names for touch. `minus` counts negative.
struct InputBinding {
    std::string plus;
    std::string minus;
    float scale = 1;
    bool look = false;  // scaled by the look settings (sensitivity, stick speed, inversion)
};

enum class InputKind { axis, button, key };

// The device the player is using, so that what the screen explains matches their hands.
enum class InputDevice { keyboard_mouse, gamepad, touch };
const char* input_device_name(InputDevice device);
// "keyboard", "gamepad" or "touch"; false for any other name.
bool input_device_named(std::string_view name, InputDevice& out);

// A declared action and its default bindings per device.
struct InputAction {
    std::string name;
    InputKind kind = InputKind::axis;
    bool clamp = false;        // the sum stays within -1 and 1
    bool invert_look = false;  // inverted look flips its look bindings
    std::vector<InputBinding> keyboard, mouse, gamepad, touch;
};

struct InputBindings {
    std::vector<InputAction> actions;
    const InputAction* find(InputKind kind, std::string_view name) const;
};

struct InputBindingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The actions of an input.json text; throws InputBindingsError saying what is wrong.
InputBindings parse_input_bindings(std::string_view text);
// The same from a file; the error names the file.
InputBindings read_input_bindings(const std::filesystem::path& file);

// A held/released control with edges computed per frame.
struct ButtonState {
    bool wanted = false;          // what the source says now
    bool held = false;            // as sampled for this frame
    bool pressed_queued = false;  // a tap that must show for one frame even if released at once
    int64_t down_frame = -1;
    int64_t up_frame = -1;
};

class ButtonSet {
public:
    void hold(std::string_view name);
    void release(std::string_view name);
    // Down for one frame, up the next.
    void tap(std::string_view name);
    void release_all();
    void sample(int64_t frame);
    // A press of this frame reads as not having gone down for the rest of the frame.
    void consume(std::string_view name, int64_t frame);

    bool held(std::string_view name) const;
    bool down(std::string_view name, int64_t frame) const;
    bool up(std::string_view name, int64_t frame) const;
    // Whether any button went down this frame.
    bool any_down(int64_t frame) const;

private:
    std::map<std::string, ButtonState, std::less<>> buttons_;
};

class Input {
public:
    // Source side.
    void set_axis(std::string_view name, float value);
    void hold_button(std::string_view name) { buttons_.hold(name); }
    void release_button(std::string_view name) { buttons_.release(name); }
    void tap_button(std::string_view name) { buttons_.tap(name); }
    void hold_key(std::string_view key) { keys_.hold(key); }
    void release_key(std::string_view key) { keys_.release(key); }
    void press_key(std::string_view key) { keys_.tap(key); }
    void release_all();
    // Used up by the UI this frame: later readers do not see the press (the key stays held).
    void consume_button(std::string_view name) { buttons_.consume(name, frame_); }
    void consume_key(std::string_view key) { keys_.consume(key, frame_); }

    // Called by the engine at the start of a frame.
    void sample(int64_t frame);

    // Game side.
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;
    bool button_down(std::string_view name) const;
    bool button_up(std::string_view name) const;
    bool key(std::string_view name) const { return keys_.held(name); }
    bool key_down(std::string_view name) const { return keys_.down(name, frame_); }

    bool pointer_locked() const { return pointer_locked_; }
    void set_pointer_locked(bool locked) { pointer_locked_ = locked; }
    // Any button or key went down this frame.
    bool any_down() const { return buttons_.any_down(frame_) || keys_.any_down(frame_); }

    // The device the source last heard from.
    InputDevice device() const { return device_; }
    void set_device(InputDevice device) { device_ = device; }

    // The declared actions. Once declared, reading an axis or button that is not among them
    // writes one warning per name to `log`.
    void declare(InputBindings bindings, Log& log);
    // Reads `content_dir`/input.json and declares its actions; a damaged file is an error in
    // `log` naming it, and leaves no actions declared (every read then warns). A content folder
    // without the file declares nothing and checks nothing.
    void load_declared(const std::filesystem::path& content_dir, Log& log);
    const InputBindings& bindings() const { return bindings_; }
    bool declared(InputKind kind, std::string_view name) const;
    // Counts every declare and load, so that a device mapping knows when to rebuild.
    int bindings_generation() const { return bindings_generation_; }

private:
    void check_declared(InputKind kind, std::string_view name) const;

    std::map<std::string, float, std::less<>> axes_;
    ButtonSet buttons_;
    ButtonSet keys_;
    int64_t frame_ = 0;
    bool pointer_locked_ = false;
    InputDevice device_ = InputDevice::keyboard_mouse;
    InputBindings bindings_;
    int bindings_generation_ = 0;
    Log* log_ = nullptr;  // set once actions are declared; null means no checking
    mutable std::set<std::string, std::less<>> warned_;
};

// The on-screen touch controls: buttons, joysticks and pads read by name, each with a visible
// flag; axes by name with a sensitivity that scales what the control feeds into them.
class TouchControls {
public:
    struct Axis {
        float raw = 0;  // what the control feeds, before sensitivity
        float sensitivity = 1;
    };
    struct Control {
        bool visible = true;
        bool swipe_in = false;  // pads: a touch that slides onto the pad is taken by it
    };

    // Source side.
    void hold(std::string_view button) { buttons_.hold(button); }
    void release(std::string_view button) { buttons_.release(button); }
    void tap(std::string_view button) { buttons_.tap(button); }
    void set_axis_raw(std::string_view axis, float value);
    void release_all();
    void sample(int64_t frame);

    // Game side.
    bool button(std::string_view name) const { return buttons_.held(name); }
    bool button_down(std::string_view name) const { return buttons_.down(name, frame_); }
    bool any_button_down() const { return buttons_.any_down(frame_); }
    float axis(std::string_view name) const;
    float sensitivity(std::string_view axis) const;
    void set_sensitivity(std::string_view axis, float sensitivity);

    Control& control(std::string_view name);
    bool visible(std::string_view name) const;
    void set_visible(std::string_view name, bool visible) { control(name).visible = visible; }
    bool swipe_in(std::string_view pad) const;
    void set_swipe_in(std::string_view pad, bool swipe_in) { control(pad).swipe_in = swipe_in; }

private:
    std::map<std::string, Axis, std::less<>> axes_;
    std::map<std::string, Control, std::less<>> controls_;
    ButtonSet buttons_;
    int64_t frame_ = 0;
};

}  // namespace engine
