// The default desktop mapping: WASD, arrows and the left stick move; mouse motion (pointer
// locked) and the right stick look; left mouse button and right trigger fire ("Jump"); right
// mouse button and left trigger aim; Shift and the left stick button are "Fire2"; G and the Y
// button throw; wheel, Q/E and the shoulder buttons cycle weapons; Escape is also the start button.
#include "platform/devices/input_devices.h"

#include <cmath>

namespace engine {

namespace {

// Source numbers for the holders of a named control.
constexpr int mouse_source = 1000;
constexpr int controller_source = 2000;

int controller_key(SDL_JoystickID id, int button) {
    return controller_source + static_cast<int>(id) * 64 + button;
}

const char* scancode_button(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return "Fire2";
        case SDL_SCANCODE_G: return "ThrowGrenade";
        default: return nullptr;
    }
}

const char* controller_button_name(SDL_GameControllerButton b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "Fire2";
        case SDL_CONTROLLER_BUTTON_Y: return "ThrowGrenade";
        default: return nullptr;
    }
}

Vec2 pointer_position(int x, int y, ScreenSize s) {
    float sx = s.window.x > 0 ? s.drawable.x / s.window.x : 1;
    float sy = s.window.y > 0 ? s.drawable.y / s.window.y : 1;
    return {static_cast<float>(x) * sx, s.drawable.y - static_cast<float>(y) * sy};
}

Vec2 finger_position(float x, float y, ScreenSize s) {
    return {x * s.drawable.x, (1 - y) * s.drawable.y};
}

}  // namespace

int64_t finger_pointer_id(SDL_TouchID touch, SDL_FingerID finger) {
    return static_cast<int64_t>(touch) * 1000003 + static_cast<int64_t>(finger);
}

std::string key_name(SDL_Keycode key) {
    if (key == SDLK_SPACE) return "space";
    return SDL_GetKeyName(key);
}

void InputDevices::Holders::press(const std::string& name, int source) {
    if (held[name].insert(source).second) pressed.insert(name);
}

void InputDevices::Holders::release(const std::string& name, int source) {
    auto it = held.find(name);
    if (it != held.end()) it->second.erase(source);
}

void InputDevices::Holders::release_source(int source) {
    for (auto& [name, sources] : held) sources.erase(source);
}

bool InputDevices::Holders::held_now(const std::string& name) const {
    auto it = held.find(name);
    return it != held.end() && !it->second.empty();
}

void InputDevices::key_event(const SDL_KeyboardEvent& e) {
    if (e.repeat) return;
    SDL_Scancode s = e.keysym.scancode;
    bool down = e.type == SDL_KEYDOWN;
    if (down) scancodes_.insert(s);
    else scancodes_.erase(s);
    std::string name = key_name(e.keysym.sym);
    if (down) keys_.press(name, s);
    else keys_.release(name, s);
    if (const char* b = scancode_button(s)) {
        if (down) buttons_.press(b, s);
        else buttons_.release(b, s);
    }
}

void InputDevices::mouse_button(World& world, const UiLayout& layout, const SDL_MouseButtonEvent& e,
                                ScreenSize screen) {
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    Vec2 at = pointer_position(e.x, e.y, screen);
    if (e.button == SDL_BUTTON_LEFT) {
        if (down) {
            // Locked, the left button fires; free (menus, pause, touch mode) it points at the UI.
            if (pointer_locked_ && !settings_.touch_mode) {
                mouse_fires_ = true;
                buttons_.press("Jump", mouse_source + 1);
            } else {
                mouse_pointing_ = true;
                pointers_.down(world, layout, UiPointerRouter::mouse_pointer, at);
            }
        } else {
            if (mouse_fires_) buttons_.release("Jump", mouse_source + 1);
            if (mouse_pointing_) pointers_.up(world, layout, UiPointerRouter::mouse_pointer, at);
            mouse_fires_ = mouse_pointing_ = false;
        }
    } else if (e.button == SDL_BUTTON_RIGHT) {
        right_mouse_ = down;
        if (down) buttons_.press("Aim", mouse_source + 3);
        else buttons_.release("Aim", mouse_source + 3);
    }
}

void InputDevices::controller_button(const SDL_ControllerButtonEvent& e) {
    auto& c = controllers_[e.which];
    bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    if (e.button < SDL_CONTROLLER_BUTTON_MAX) c.buttons[e.button] = down;
    int source = controller_key(e.which, e.button);
    auto b = static_cast<SDL_GameControllerButton>(e.button);
    if (const char* name = controller_button_name(b)) {
        if (down) buttons_.press(name, source);
        else buttons_.release(name, source);
    }
    if (b == SDL_CONTROLLER_BUTTON_START) {
        if (down) keys_.press("Escape", source);
        else keys_.release("Escape", source);
    }
}

void InputDevices::controller_removed(SDL_JoystickID id) {
    controllers_.erase(id);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        buttons_.release_source(controller_key(id, b));
        keys_.release_source(controller_key(id, b));
    }
}

void InputDevices::handle(World& world, const UiLayout& layout, const SDL_Event& event,
                          ScreenSize screen) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(event.key); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also send mouse events; their fingers are handled as fingers.
            if (event.button.which != SDL_TOUCH_MOUSEID)
                mouse_button(world, layout, event.button, screen);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            if (pointer_locked_ && !settings_.touch_mode) {
                mouse_motion_ = mouse_motion_ + Vec2{static_cast<float>(event.motion.xrel),
                                                     static_cast<float>(event.motion.yrel)};
            } else if (mouse_pointing_) {
                pointers_.move(world, layout, UiPointerRouter::mouse_pointer,
                               pointer_position(event.motion.x, event.motion.y, screen));
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            wheel_ += static_cast<float>(
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            break;
        case SDL_FINGERDOWN:
            pointers_.down(world, layout,
                           finger_pointer_id(event.tfinger.touchId, event.tfinger.fingerId),
                           finger_position(event.tfinger.x, event.tfinger.y, screen));
            break;
        case SDL_FINGERMOTION:
            pointers_.move(world, layout,
                           finger_pointer_id(event.tfinger.touchId, event.tfinger.fingerId),
                           finger_position(event.tfinger.x, event.tfinger.y, screen));
            break;
        case SDL_FINGERUP:
            pointers_.up(world, layout,
                         finger_pointer_id(event.tfinger.touchId, event.tfinger.fingerId),
                         finger_position(event.tfinger.x, event.tfinger.y, screen));
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
                controllers_[event.caxis.which].axes[event.caxis.axis] =
                    static_cast<float>(event.caxis.value) / 32767.0f;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: controller_button(event.cbutton); break;
        case SDL_CONTROLLERDEVICEREMOVED: controller_removed(event.cdevice.which); break;
        default: break;
    }
}

float InputDevices::key_axis(SDL_Scancode plus, SDL_Scancode minus) const {
    return (scancodes_.contains(plus) ? 1.0f : 0.0f) - (scancodes_.contains(minus) ? 1.0f : 0.0f);
}

// Radial dead zone, rescaled so that the live range still reaches 1.
Vec2 InputDevices::stick(SDL_GameControllerAxis x, SDL_GameControllerAxis y) const {
    Vec2 sum;
    for (const auto& [id, c] : controllers_) sum = sum + Vec2{c.axes[x], c.axes[y]};
    float len = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    float dz = clamp(settings_.stick_dead_zone, 0.0f, 0.95f);
    if (len <= dz) return {};
    float scaled = std::min((len - dz) / (1 - dz), 1.0f);
    return sum * (scaled / len);
}

float InputDevices::trigger(SDL_GameControllerAxis axis) const {
    float v = 0;
    for (const auto& [id, c] : controllers_) v = std::max(v, c.axes[axis]);
    float dz = clamp(settings_.trigger_dead_zone, 0.0f, 0.95f);
    return v <= dz ? 0 : (v - dz) / (1 - dz);
}

bool InputDevices::controller_button_held(SDL_GameControllerButton b) const {
    for (const auto& [id, c] : controllers_) {
        if (c.buttons[b]) return true;
    }
    return false;
}

// A press that came and went between two frames still shows as a one-frame tap.
void InputDevices::write_buttons(World& world) {
    Input& in = world.input();
    // The triggers hold buttons by level, not by events.
    bool fire_trigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    bool aim_trigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
    const int trigger_source = controller_source - 1;
    if (fire_trigger) buttons_.press("Jump", trigger_source);
    else buttons_.release("Jump", trigger_source);
    if (aim_trigger) buttons_.press("Aim", trigger_source);
    else buttons_.release("Aim", trigger_source);
    for (auto& [name, sources] : buttons_.held) {
        if (!sources.empty()) in.hold_button(name);
        else if (buttons_.pressed.contains(name)) in.tap_button(name);
        else in.release_button(name);
    }
    for (auto& [name, sources] : keys_.held) {
        if (!sources.empty()) in.hold_key(name);
        else if (keys_.pressed.contains(name)) in.press_key(name);
        else in.release_key(name);
    }
    buttons_.pressed.clear();
    keys_.pressed.clear();
}

void InputDevices::apply(World& world, const UiLayout& layout, float frame_time) {
    float dt = frame_time > 1e-4f ? frame_time : 1.0f / 60.0f;
    Vec2 left = stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY);
    Vec2 right = stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY);
    float look_sign = settings_.invert_look ? -1.0f : 1.0f;
    // Mouse look reads as a speed: the look multiplies by the frame time, so a given hand
    // movement turns the view by the same angle at any frame rate.
    const float mouse_scale = 0.05f * settings_.mouse_sensitivity / dt;
    AxisValues axes;
    // SDL's stick and pointer y run down the screen; the game's axes run up.
    axes["Horizontal"] = key_axis(SDL_SCANCODE_D, SDL_SCANCODE_A) +
                         key_axis(SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT) + left.x;
    axes["Vertical"] = key_axis(SDL_SCANCODE_W, SDL_SCANCODE_S) +
                       key_axis(SDL_SCANCODE_UP, SDL_SCANCODE_DOWN) - left.y;
    axes["Mouse X"] = mouse_motion_.x * mouse_scale + right.x * settings_.stick_look_speed;
    axes["Mouse Y"] =
        look_sign * (-mouse_motion_.y * mouse_scale - right.y * settings_.stick_look_speed);
    axes["Aim"] = std::max(right_mouse_ ? 1.0f : 0.0f, trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    float shoulders = (controller_button_held(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) ? 1.0f : 0.0f) -
                      (controller_button_held(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ? 1.0f : 0.0f);
    axes["CycleWeapons"] =
        clamp(wheel_ + key_axis(SDL_SCANCODE_E, SDL_SCANCODE_Q) + shoulders, -1.0f, 1.0f);
    mouse_motion_ = {};
    wheel_ = 0;
    pointers_.apply(world, layout, frame_time, axes);
    axes["Horizontal"] = clamp(axes["Horizontal"], -1.0f, 1.0f);
    axes["Vertical"] = clamp(axes["Vertical"], -1.0f, 1.0f);
    for (const auto& [name, value] : axes) world.input().set_axis(name, value);
    write_buttons(world);
}

void InputDevices::release_all(World& world) {
    scancodes_.clear();
    for (auto& [name, sources] : buttons_.held) sources.clear();
    for (auto& [name, sources] : keys_.held) sources.clear();
    for (auto& [id, c] : controllers_) c = Controller{};
    mouse_motion_ = {};
    wheel_ = 0;
    mouse_fires_ = mouse_pointing_ = right_mouse_ = false;
    pointers_.release_all(world);
}

}  // namespace engine
