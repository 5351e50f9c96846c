// The desktop devices mapped through the declared bindings (content/input.json holds the
// defaults). The left mouse button is a game control only while the pointer is locked; free, it
// points at the UI.
#include "platform/devices/input_devices.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Source numbers for the holders of a named control.
constexpr int mouse_source = 1000;
// Sources share one number space per name: keyboard keys use their scancode (below 512), mouse
// buttons start at 1000, controllers at 2000. Overlapping ranges would let one device's release
// drop another's hold.
constexpr int controller_source = 2000;

// Each controller gets a block of 64 numbers, more than SDL has buttons: button 3 of controller 2
// is 2000 + 128 + 3 = 2131.
int controller_key(SDL_JoystickID id, int button) {
    return controller_source + static_cast<int>(id) * 64 + button;
}

// Scales window coordinates to drawable pixels and flips y, since SDL counts down from the top and
// the UI counts up from the bottom. With a 1280x720 window and a 2560x1440 drawable, (100, 50)
// becomes (200, 1340). A window size of zero falls back to scale 1 rather than dividing by it.
Vec2 pointer_position(int x, int y, ScreenSize s) {
    float sx = s.window.x > 0 ? s.drawable.x / s.window.x : 1;
    float sy = s.window.y > 0 ? s.drawable.y / s.window.y : 1;
    return {static_cast<float>(x) * sx, s.drawable.y - static_cast<float>(y) * sy};
}

// SDL gives finger positions as shares of the window, so the window size is not needed: (0.25,
// 0.25) on a 1280x720 drawable is (320, 540).
Vec2 finger_position(float x, float y, ScreenSize s) {
    return {x * s.drawable.x, (1 - y) * s.drawable.y};
}

using Source = DeviceMapping::Source;
using Control = DeviceMapping::Control;

// A mouse control by name: a button, motion or the wheel.
Control mouse_control(const std::string& name) {
    static const std::pair<const char*, Control> names[] = {
        {"left", {Source::mouse_button, SDL_BUTTON_LEFT}},
        {"middle", {Source::mouse_button, SDL_BUTTON_MIDDLE}},
        {"right", {Source::mouse_button, SDL_BUTTON_RIGHT}},
        {"x1", {Source::mouse_button, SDL_BUTTON_X1}},
        {"x2", {Source::mouse_button, SDL_BUTTON_X2}},
        {"x", {Source::mouse_x, 0}},
        {"y", {Source::mouse_y, 0}},
        {"wheel", {Source::wheel, 0}},
    };
    for (const auto& [n, c] : names) {
        if (name == n) return c;
    }
    // The default control has Source::none, which map_device reports as an unknown name.
    return {};
}

// Buttons and axes share one namespace in the bindings, so the name is tried as a button first and
// then as an axis.
Control gamepad_control(const std::string& name) {
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b != SDL_CONTROLLER_BUTTON_INVALID) return {Source::pad_button, b};
    SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
    if (a != SDL_CONTROLLER_AXIS_INVALID) return {Source::pad_axis, a};
    return {};
}

// Scancodes name a key's position on the keyboard, so a binding stays on the same physical key
// when the layout changes.
Control keyboard_control(const std::string& name) {
    SDL_Scancode s = SDL_GetScancodeFromName(name.c_str());
    if (s == SDL_SCANCODE_UNKNOWN) return {};
    return {Source::key, s};
}

// Maps one device's bindings of `action`; names SDL does not know go to the problems.
void map_device(DeviceMapping& m, const InputAction& action,
                const std::vector<InputBinding>& bindings, const char* device,
                Control (*control_of)(const std::string&), DeviceMapping::Axis* axis) {
    // Looks a name up and records a problem if that fails. The caller still gets the empty control
    // and carries on, so one bad name does not stop the other bindings.
    auto control = [&](const std::string& name) {
        Control c = control_of(name);
        if (c.source == Source::none)
            m.problems.push_back(std::string("input action '") + action.name + "': unknown " +
                                 device + " control '" + name + "'");
        return c;
    };
    for (const InputBinding& b : bindings) {
        Control plus = control(b.plus);
        if (axis) {
            // An empty `minus` skips the lookup, because a one-sided axis is legal and must not be
            // reported.
            DeviceMapping::Term t{plus, b.minus.empty() ? Control{} : control(b.minus), b.scale,
                                  b.look};
            // A term with one unknown side is kept: the bad side reads as 0 and the good one still
            // works.
            if (t.plus.source != Source::none || t.minus.source != Source::none)
                axis->terms.push_back(t);
            continue;
        }
        // The flag decides whether the press later goes to the world's keys or to its buttons.
        DeviceMapping::Target target{action.kind == InputKind::key, action.name};
        // Just the `minus` is ignored here; `plus` is still bound below.
        if (!b.minus.empty())
            m.problems.push_back("input action '" + action.name + "': a " + device +
                                 " binding of a button has no 'minus'");
        // Targets are appended, so one control can hold several actions. Gamepad axes go to a
        // separate list because they send no press or release and must be polled each frame. Mouse
        // motion and the wheel have no held state, so they end in the default case.
        switch (plus.source) {
            case Source::key: m.scancodes[plus.code].push_back(target); break;
            case Source::mouse_button: m.mouse_buttons[plus.code].push_back(target); break;
            case Source::pad_button: m.pad_buttons[plus.code].push_back(target); break;
            case Source::pad_axis: m.pad_levels.emplace_back(plus.code, target); break;
            case Source::none: break;
            default:
                m.problems.push_back("input action '" + action.name + "': " + device +
                                     " control '" + b.plus + "' cannot hold a button");
                break;
        }
    }
}

}  // namespace

// Builds the whole mapping without touching a world or a device; names that fail are collected in
// `problems` for the caller to log.
DeviceMapping map_input_bindings(const InputBindings& bindings) {
    DeviceMapping m;
    for (const InputAction& action : bindings.actions) {
        DeviceMapping::Axis* axis = nullptr;
        if (action.kind == InputKind::axis) {
            // The pointer into `m.axes` is valid just for this iteration, since the next
            // emplace_back may move the elements. map_device adds terms to the axis but no axes.
            axis = &m.axes.emplace_back();
            axis->name = action.name;
            axis->clamp = action.clamp;
            axis->invert_look = action.invert_look;
        }
        map_device(m, action, action.keyboard, "keyboard", keyboard_control, axis);
        map_device(m, action, action.mouse, "mouse", mouse_control, axis);
        map_device(m, action, action.gamepad, "gamepad", gamepad_control, axis);
        // Touch controls feed the axes their components name; the scenes place them.
    }
    return m;
}

// The fixed flag makes refresh_mapping return at once, so these bindings stay whatever the world
// declares, and their problems are left in mapping() instead of being logged.
InputDevices::InputDevices(const InputBindings& bindings, InputSettings settings)
    : settings_(settings), mapping_(map_input_bindings(bindings)), fixed_mapping_(true) {}

void InputDevices::refresh_mapping(World& world) {
    if (fixed_mapping_) return;
    const Input& in = world.input();
    // Both the world and the generation are compared, because two worlds can have the same
    // generation number. Problems are therefore logged once per new set of bindings, not on each
    // event.
    if (mapped_world_ == &world && mapped_generation_ == in.bindings_generation()) return;
    mapped_world_ = &world;
    mapped_generation_ = in.bindings_generation();
    mapping_ = map_input_bindings(in.bindings());
    for (const std::string& problem : mapping_.problems) world.log().warning(problem);
}

namespace {

// Null means that nothing is bound to the control, which press_targets accepts.
const std::vector<DeviceMapping::Target>* targets_of(
    const std::map<int, std::vector<DeviceMapping::Target>>& map, int code) {
    auto it = map.find(code);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// Passes one control's press or release to all its targets; `source` must be the same for both, or
// the name stays held.
void InputDevices::press_targets(const std::vector<Target>* targets, bool down, int source) {
    if (!targets) return;
    for (const Target& t : *targets) {
        Holders& h = t.key ? keys_ : buttons_;
        if (down) h.press(t.name, source);
        else h.release(t.name, source);
    }
}

// Mixes the device into the id so that equal finger numbers on two touch devices differ: finger 5
// is 1000008 on device 1 and 2000011 on device 2. Down, motion and up must all use this function
// to reach the same pointer.
int64_t finger_pointer_id(SDL_TouchID touch, SDL_FingerID finger) {
    return static_cast<int64_t>(touch) * 1000003 + static_cast<int64_t>(finger);
}

std::string key_name(SDL_Keycode key) {
    if (key == SDLK_SPACE) return "space";
    return SDL_GetKeyName(key);
}

// A name is held while its set of sources is not empty, so two controls can share an action.
// Pressing again with a source that already holds the name does not count as a new press.
void InputDevices::Holders::press(const std::string& name, int source) {
    if (held[name].insert(source).second) pressed.insert(name);
}

// The name stays in the map with an empty set, since write_buttons walks these entries to tell the
// world about the release.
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

// A key works in two ways: under its own name, which follows the layout, and through the bindings,
// which follow its position. Both use the scancode as source. Auto-repeat is dropped, as the key
// is already held.
void InputDevices::key_event(const SDL_KeyboardEvent& e) {
    if (e.repeat) return;
    SDL_Scancode s = e.keysym.scancode;
    bool down = e.type == SDL_KEYDOWN;
    if (down) scancodes_.insert(s);
    else scancodes_.erase(s);
    std::string name = key_name(e.keysym.sym);
    if (down) keys_.press(name, s);
    else keys_.release(name, s);
    press_targets(targets_of(mapping_.scancodes, s), down, s);
}

void InputDevices::mouse_button(World& world, const UiLayout& layout, const SDL_MouseButtonEvent& e,
                                ScreenSize screen) {
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    Vec2 at = pointer_position(e.x, e.y, screen);
    const auto* targets = targets_of(mapping_.mouse_buttons, e.button);
    const int source = mouse_source + e.button;
    if (e.button == SDL_BUTTON_LEFT) {
        if (down) {
            // Locked, the left button fires; free (menus, pause, touch mode) it points at the UI.
            if (pointer_locked_ && !settings_.touch_mode) {
                mouse_fires_ = true;
                mouse_held_.insert(e.button);
                press_targets(targets, true, source);
            } else {
                mouse_pointing_ = true;
                pointers_.down(world, layout, UiPointerRouter::mouse_pointer, at);
            }
        } else {
            // The release follows the flags, not the current lock state. If a menu frees the
            // pointer while the button is down, the shot still ends; if the pointer gets locked
            // during a UI press, that press still gets its up.
            if (mouse_fires_) press_targets(targets, false, source);
            if (mouse_pointing_) pointers_.up(world, layout, UiPointerRouter::mouse_pointer, at);
            mouse_fires_ = mouse_pointing_ = false;
            mouse_held_.erase(e.button);
        }
        return;
    }
    // The other buttons have no UI role, so they reach the game whether or not the pointer is
    // locked.
    if (down) mouse_held_.insert(e.button);
    else mouse_held_.erase(e.button);
    press_targets(targets, down, source);
}

void InputDevices::controller_button(const SDL_ControllerButtonEvent& e) {
    // The first event from a controller creates its entry, with all axes and buttons at rest.
    auto& c = controllers_[e.which];
    bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    if (e.button < SDL_CONTROLLER_BUTTON_MAX) c.buttons[e.button] = down;
    int source = controller_key(e.which, e.button);
    press_targets(targets_of(mapping_.pad_buttons, e.button), down, source);
}

// Unplugging must let go of whatever the controller held, even if no button-up arrived. Buttons
// are released here by source, in both holders because a target may be either kind. Actions held
// by an axis drop in the next write_buttons, when the erased controller no longer adds to the
// reading.
void InputDevices::controller_removed(SDL_JoystickID id) {
    controllers_.erase(id);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        buttons_.release_source(controller_key(id, b));
        keys_.release_source(controller_key(id, b));
    }
}

void InputDevices::handle(World& world, const UiLayout& layout, const SDL_Event& event,
                          ScreenSize screen) {
    // Comes first, so that the event is matched against the bindings in force now.
    refresh_mapping(world);
    note_device(world, event);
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
                // Several motion events can arrive in one frame, so they are summed until apply()
                // uses them.
                mouse_motion_ = mouse_motion_ + Vec2{static_cast<float>(event.motion.xrel),
                                                     static_cast<float>(event.motion.yrel)};
            } else if (mouse_pointing_) {
                pointers_.move(world, layout, UiPointerRouter::mouse_pointer,
                               pointer_position(event.motion.x, event.motion.y, screen));
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports its sign reversed; undoing that gives the same direction on
            // each setup, so -1 flipped counts as +1.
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
            // The check keeps an unexpected axis number from writing past the array.
            if (event.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
                controllers_[event.caxis.which].axes[event.caxis.axis] =
                    static_cast<float>(event.caxis.value) / 32767.0f;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: controller_button(event.cbutton); break;
        // For a removal, SDL's `which` is the instance id, the same number that keys
        // `controllers_`.
        case SDL_CONTROLLERDEVICEREMOVED: controller_removed(event.cdevice.which); break;
        default: break;
    }
}

// A press (or a stick pushed past half way) tells which device the player has in hand; motion
// alone does not, so a resting mouse or a drifting stick never switches it.
void InputDevices::note_device(World& world, const SDL_Event& event) {
    Input& input = world.input();
    switch (event.type) {
        case SDL_KEYDOWN: input.set_device(InputDevice::keyboard_mouse); break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID)
                input.set_device(settings_.touch_mode ? InputDevice::touch
                                                      : InputDevice::keyboard_mouse);
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID && !settings_.touch_mode)
                input.set_device(InputDevice::keyboard_mouse);
            break;
        case SDL_FINGERDOWN: input.set_device(InputDevice::touch); break;
        case SDL_CONTROLLERBUTTONDOWN: input.set_device(InputDevice::gamepad); break;
        case SDL_CONTROLLERAXISMOTION:
            if (std::abs(static_cast<int>(event.caxis.value)) > 16384)
                input.set_device(InputDevice::gamepad);
            break;
        default: break;
    }
}

// Radial dead zone, rescaled so that the live range still reaches 1.
Vec2 InputDevices::stick(SDL_GameControllerAxis x, SDL_GameControllerAxis y) const {
    // Sticks of all controllers are added, so any of them can steer without being chosen first.
    Vec2 sum;
    for (const auto& [id, c] : controllers_) sum = sum + Vec2{c.axes[x], c.axes[y]};
    float len = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    // The upper limit keeps 1 - dz above zero for the division below.
    float dz = clamp(settings_.stick_dead_zone, 0.0f, 0.95f);
    // This also catches a length of 0, which would otherwise be divided by.
    if (len <= dz) return {};
    // With a dead zone of 0.2, a length of 0.6 gives 0.4 / 0.8 = 0.5. The cap matters when summed
    // sticks or a diagonal exceed 1.
    float scaled = std::min((len - dz) / (1 - dz), 1.0f);
    return sum * (scaled / len);
}

// The furthest pulled trigger wins, so the result stays within 1. With a dead zone of 0.1, a pull
// of 0.55 reads as 0.45 / 0.9 = 0.5.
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

// A gamepad axis: sticks with their radial dead zone, triggers with theirs.
float InputDevices::pad_axis(int axis) const {
    // A stick's dead zone depends on both its axes, so each case works out the whole stick and
    // takes one component.
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY).x;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY).y;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY).x;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY).y;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return trigger(static_cast<SDL_GameControllerAxis>(axis));
        default: return 0;
    }
}

// Turns any control into a number: held controls give 1 or 0, motion and wheel the amount gathered
// since the last frame. Source::none gives 0, so a missing side of a term has no effect.
float InputDevices::control_value(DeviceMapping::Control c) const {
    switch (c.source) {
        case Source::key: return scancodes_.contains(c.code) ? 1.0f : 0.0f;
        case Source::mouse_button: return mouse_held_.contains(c.code) ? 1.0f : 0.0f;
        case Source::mouse_x: return mouse_motion_.x;
        case Source::mouse_y: return mouse_motion_.y;
        case Source::wheel: return wheel_;
        case Source::pad_axis: return pad_axis(c.code);
        case Source::pad_button:
            return controller_button_held(static_cast<SDL_GameControllerButton>(c.code)) ? 1.0f
                                                                                         : 0.0f;
        case Source::none: break;
    }
    return 0;
}

// A press that came and went between two frames still shows as a one-frame tap.
void InputDevices::write_buttons(World& world) {
    Input& in = world.input();
    // Gamepad axes (the triggers) hold buttons by level, not by events.
    for (const auto& [axis, target] : mapping_.pad_levels) {
        Holders& h = target.key ? keys_ : buttons_;
        // Numbers just below the controllers' range, such as 1995 for axis 4. There is one per
        // axis, not per controller, because pad_axis already merges them.
        const int source = controller_source - 1 - axis;
        // The reading is taken after the dead zone: at 0.1, a trigger must pass 0.55 of its raw
        // travel. Calling press again each frame is harmless, as a source that already holds the
        // name adds no new press.
        if (pad_axis(axis) > 0.5f) h.press(target.name, source);
        else h.release(target.name, source);
    }
    // Runs after the axis levels so that a trigger acts in the same frame. Held wins over pressed;
    // `pressed` matters when all sources have gone again.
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
    // Cleared after both loops, or a tap would repeat in the next frame.
    buttons_.pressed.clear();
    keys_.pressed.clear();
}

void InputDevices::apply(World& world, const UiLayout& layout, float frame_time) {
    refresh_mapping(world);
    // A frame time near zero would make the mouse scale explode, so such frames count as 1/60 s.
    float dt = frame_time > 1e-4f ? frame_time : 1.0f / 60.0f;
    // Mouse look reads as a speed: the look multiplies by the frame time, so a given hand
    // movement turns the view by the same angle at any frame rate.
    const float mouse_scale = 0.05f * settings_.mouse_sensitivity / dt;
    AxisValues axes;
    for (const DeviceMapping::Axis& a : mapping_.axes) {
        float sum = 0;
        for (const DeviceMapping::Term& t : a.terms) {
            float v = (control_value(t.plus) - control_value(t.minus)) * t.scale;
            if (t.look) {
                // Motion is a distance already covered and a stick is a rate, hence the two
                // scales. The plus side alone decides which applies to the term.
                bool mouse = t.plus.source == Source::mouse_x || t.plus.source == Source::mouse_y;
                v *= mouse ? mouse_scale : settings_.stick_look_speed;
                // Both must agree: the action allows inversion and the player has turned it on.
                if (a.invert_look && settings_.invert_look) v = -v;
            }
            sum += v;
        }
        // Adding lets actions of the same name share an axis, and an axis without input is still
        // written as 0.
        axes[a.name] += sum;
    }
    // Reset after all axes are read, since several terms may use the same motion; keeping it would
    // turn the view again next frame.
    mouse_motion_ = {};
    wheel_ = 0;
    // Comes before the clamp, so that touch, keys and sticks together stay in range: a key at 1
    // plus a stick at 0.8 ends as 1.
    pointers_.apply(world, layout, frame_time, axes);
    for (const DeviceMapping::Axis& a : mapping_.axes) {
        if (a.clamp) axes[a.name] = clamp(axes[a.name], -1.0f, 1.0f);
    }
    for (const auto& [name, value] : axes) world.input().set_axis(name, value);
    write_buttons(world);
}

void InputDevices::release_all(World& world) {
    scancodes_.clear();
    // The sets are emptied but the names kept, so the next write_buttons still reports them as
    // released.
    for (auto& [name, sources] : buttons_.held) sources.clear();
    for (auto& [name, sources] : keys_.held) sources.clear();
    // Sticks and buttons read as at rest until the controller sends a new event.
    for (auto& [id, c] : controllers_) c = Controller{};
    mouse_motion_ = {};
    wheel_ = 0;
    // With both flags off, a late release of the left button does nothing.
    mouse_fires_ = mouse_pointing_ = false;
    mouse_held_.clear();
    pointers_.release_all(world);
}

}  // namespace engine
