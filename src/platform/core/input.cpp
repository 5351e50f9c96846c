// Named input and the touch-controls registry.
#include "platform/core/input.h"

#include <cmath>
#include <limits>

#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// The returned text goes into error messages and into the keys that check_declared stores, so two
// kinds must not share a name.
const char* kind_name(InputKind kind) {
    switch (kind) {
        case InputKind::axis: return "axis";
        case InputKind::button: return "button";
        case InputKind::key: return "key";
    }
    return "action";
}

std::string control_name(const Json& j, const std::string& where) {
    // The string test has to come first: get_ref throws the JSON library's own type error on a
    // non-string, and callers here expect InputBindingsError.
    if (!j.is_string() || j.get_ref<const std::string&>().empty())
        throw InputBindingsError(where + ": a control's name must be a non-empty string");
    return j.get<std::string>();
}

InputBinding parse_binding(const Json& j, const std::string& where) {
    InputBinding b;
    // The short form: "W" gives the same binding as {"plus": "W"}, with no minus, a scale of 1 and
    // look off.
    if (j.is_string()) {
        b.plus = control_name(j, where);
        return b;
    }
    if (!j.is_object()) throw InputBindingsError(where + ": a binding is a name or an object");
    for (const auto& [field, value] : j.items()) {
        if (field == "plus") b.plus = control_name(value, where);
        else if (field == "minus") b.minus = control_name(value, where);
        else if (field == "look") {
            if (!value.is_boolean())
                throw InputBindingsError(where + ": 'look' must be true or false");
            b.look = value.get<bool>();
        } else if (field == "scale") {
            // Anything that isn't a number becomes NaN, which fails every comparison. The negated
            // test below therefore rejects wrong types and numbers such as 2e6 in one step;
            // writing it as fabs(d) > 1e6 would let NaN through.
            double d = value.is_number() ? value.get<double>() : NAN;
            if (!(std::fabs(d) <= 1e6))
                throw InputBindingsError(where + ": 'scale' must be a number within +-1e6");
            b.scale = static_cast<float>(d);
        } else {
            throw InputBindingsError(where + ": unknown field '" + field + "'");
        }
    }
    // Checked after the loop because fields may come in any order. This also rejects {} and an
    // object that has only 'minus'.
    if (b.plus.empty()) throw InputBindingsError(where + ": a binding needs 'plus'");
    return b;
}

InputAction parse_action(InputKind kind, const std::string& name, const Json& j) {
    // Prefix for the errors below; line by line it grows with the device, so a bad binding reads
    // like "axis 'move' keyboard: a binding needs 'plus'".
    std::string where = std::string(kind_name(kind)) + " '" + name + "'";
    if (name.empty()) throw InputBindingsError("an action's name must not be empty");
    if (!j.is_object()) throw InputBindingsError(where + ": must be an object");
    InputAction a;
    a.name = name;
    a.kind = kind;
    for (const auto& [field, value] : j.items()) {
        // Picks the list the field fills; null means the field is not a device and must be a flag
        // or an error.
        std::vector<InputBinding>* list = field == "keyboard"  ? &a.keyboard
                                          : field == "mouse"   ? &a.mouse
                                          : field == "gamepad" ? &a.gamepad
                                          : field == "touch"   ? &a.touch
                                                               : nullptr;
        if (list) {
            if (!value.is_array())
                throw InputBindingsError(where + ": '" + field + "' must be a list of bindings");
            for (const Json& b : value) list->push_back(parse_binding(b, where + " " + field));
        } else if (field == "clamp" || field == "invert_look") {
            if (!value.is_boolean())
                throw InputBindingsError(where + ": '" + field + "' must be true or false");
            (field == "clamp" ? a.clamp : a.invert_look) = value.get<bool>();
        } else {
            throw InputBindingsError(where + ": unknown field '" + field + "'");
        }
    }
    return a;
}

}  // namespace

// The same name may exist once per kind, so both are compared, and the first match wins. The
// pointer refers into the actions vector and goes stale when that vector changes or is replaced.
const InputAction* InputBindings::find(InputKind kind, std::string_view name) const {
    for (const InputAction& a : actions) {
        if (a.kind == kind && a.name == name) return &a;
    }
    return nullptr;
}

namespace {

InputBindings bindings_of(const Json& data) {
    if (!data.is_object()) throw InputBindingsError("must be an object of axes, buttons and keys");
    InputBindings out;
    for (const auto& [section, actions] : data.items()) {
        // "about" may hold any value; it is skipped before the type check below.
        if (section == "about") continue;
        // A throw inside a conditional takes the type of the other branch, so kind is always set
        // once this statement completes.
        InputKind kind = section == "axes"      ? InputKind::axis
                         : section == "buttons" ? InputKind::button
                         : section == "keys"
                             ? InputKind::key
                             : throw InputBindingsError("unknown section '" + section + "'");
        if (!actions.is_object())
            throw InputBindingsError("'" + section + "' must be an object of actions by name");
        for (const auto& [name, action] : actions.items())
            out.actions.push_back(parse_action(kind, name, action));
    }
    return out;
}

}  // namespace

InputBindings parse_input_bindings(std::string_view text) {
    Json data;
    try {
        data = parse_json_text(text);
    } catch (const JsonTextError& e) {
        throw InputBindingsError(std::string("not valid JSON: ") + e.what());
    }
    return bindings_of(data);
}

InputBindings read_input_bindings(const std::filesystem::path& file) {
    Json data;
    try {
        // SceneError is turned into InputBindingsError so that callers have one type to catch.
        data = read_json_file(file);
    } catch (const SceneError& e) {
        throw InputBindingsError(e.what());
    }
    try {
        return bindings_of(data);
    } catch (const InputBindingsError& e) {
        // The parsing errors know only the section or action, so the path is put in front here.
        throw InputBindingsError(file.string() + ": " + e.what());
    }
}

// Only the wanted state changes; held and the edges follow at the next sample. try_emplace keeps
// an existing entry, so its edge frames survive.
void ButtonSet::hold(std::string_view name) {
    auto it = buttons_.try_emplace(std::string(name)).first;
    it->second.wanted = true;
}

void ButtonSet::release(std::string_view name) {
    auto it = buttons_.find(name);
    if (it != buttons_.end()) it->second.wanted = false;
}

// The queued flag keeps the press alive until the next sample, which a hold followed at once by a
// release would not do. For a released button, sample(10) then records the down edge and
// sample(11) the up edge.
void ButtonSet::tap(std::string_view name) {
    auto it = buttons_.try_emplace(std::string(name)).first;
    it->second.pressed_queued = true;
    it->second.wanted = false;
}

// Queued taps are kept, and held buttons get their up edge at the next sample.
void ButtonSet::release_all() {
    for (auto& [name, b] : buttons_) b.wanted = false;
}

// Compares the new state with the last sampled one and stamps the frame on a change. Held must be
// written last, since both edge tests need its old value.
void ButtonSet::sample(int64_t frame) {
    for (auto& [name, b] : buttons_) {
        bool now = b.wanted || b.pressed_queued;
        b.pressed_queued = false;
        if (now && !b.held) b.down_frame = frame;
        if (!now && b.held) b.up_frame = frame;
        b.held = now;
    }
}

// Only a press from the given frame is erased. -1 stands for no edge, so frame numbers must not be
// negative. Held is untouched, so no second down edge appears until the button is released and
// pressed again.
void ButtonSet::consume(std::string_view name, int64_t frame) {
    auto it = buttons_.find(name);
    if (it != buttons_.end() && it->second.down_frame == frame) it->second.down_frame = -1;
}

bool ButtonSet::held(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.held;
}

bool ButtonSet::down(std::string_view name, int64_t frame) const {
    auto it = buttons_.find(name);
    // Edges expire without a reset: a down_frame of 10 matches frame 10 and no longer matches at
    // 11.
    return it != buttons_.end() && it->second.down_frame == frame;
}

bool ButtonSet::up(std::string_view name, int64_t frame) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.up_frame == frame;
}

// Consumed presses no longer count.
bool ButtonSet::any_down(int64_t frame) const {
    for (const auto& [name, b] : buttons_) {
        if (b.down_frame == frame) return true;
    }
    return false;
}

const char* input_device_name(InputDevice device) {
    switch (device) {
        case InputDevice::gamepad: return "gamepad";
        case InputDevice::touch: return "touch";
        default: return "keyboard";
    }
}

// Compares against input_device_name so the two directions agree; a new device must be added to
// this list as well. On false, out is left unchanged.
bool input_device_named(std::string_view name, InputDevice& out) {
    for (InputDevice d : {InputDevice::keyboard_mouse, InputDevice::gamepad, InputDevice::touch}) {
        if (name == input_device_name(d)) {
            out = d;
            return true;
        }
    }
    return false;
}

// Unlike buttons, axes are not sampled: a value is readable at once and stays until it is
// overwritten or released.
void Input::set_axis(std::string_view name, float value) {
    axes_.insert_or_assign(std::string(name), value);
}

void Input::release_all() {
    axes_.clear();
    buttons_.release_all();
    keys_.release_all();
}

// frame_ must equal the number given to both sets, because the edge queries compare against it.
void Input::sample(int64_t frame) {
    frame_ = frame;
    buttons_.sample(frame);
    keys_.sample(frame);
}

float Input::axis(std::string_view name) const {
    // The check only warns; an undeclared axis still returns its value, or 0 if never set.
    check_declared(InputKind::axis, name);
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::button(std::string_view name) const {
    check_declared(InputKind::button, name);
    return buttons_.held(name);
}

bool Input::button_down(std::string_view name) const {
    check_declared(InputKind::button, name);
    return buttons_.down(name, frame_);
}

bool Input::button_up(std::string_view name) const {
    check_declared(InputKind::button, name);
    return buttons_.up(name, frame_);
}

// Clearing warned_ lets names be reported again under the new bindings. The log is kept by address
// and must outlive its use here.
void Input::declare(InputBindings bindings, Log& log) {
    bindings_ = std::move(bindings);
    log_ = &log;
    warned_.clear();
    ++bindings_generation_;
}

void Input::load_declared(const std::filesystem::path& content_dir, Log& log) {
    std::filesystem::path file = content_dir / "input.json";
    std::error_code ec;
    // With the error_code overload, a failed lookup does not throw and is treated like a missing
    // file.
    if (!std::filesystem::exists(file, ec)) return;
    try {
        declare(read_input_bindings(file), log);
    } catch (const InputBindingsError& e) {
        log.error(e.what());
        // Empty bindings still set log_, which is what turns the checking on.
        declare({}, log);
    }
}

bool Input::declared(InputKind kind, std::string_view name) const {
    return bindings_.find(kind, name) != nullptr;
}

void Input::check_declared(InputKind kind, std::string_view name) const {
    if (!log_ || declared(kind, name)) return;
    // The kind is part of the key, so "axis:fire" and "button:fire" each get their own warning.
    // warned_ is mutable because the const readers record here.
    std::string key = std::string(kind_name(kind)) + ":" + std::string(name);
    if (!warned_.insert(key).second) return;
    log_->warning(std::string("input ") + kind_name(kind) + " '" + std::string(name) +
                  "' is read but not declared in input.json");
}

void TouchControls::set_axis_raw(std::string_view axis, float value) {
    // Touches only raw, so a sensitivity set earlier is kept.
    axes_.try_emplace(std::string(axis)).first->second.raw = value;
}

void TouchControls::release_all() {
    buttons_.release_all();
    // Entries are zeroed, not erased as in Input::release_all, because they also hold the
    // sensitivity.
    for (auto& [name, a] : axes_) a.raw = 0;
}

void TouchControls::sample(int64_t frame) {
    frame_ = frame;
    buttons_.sample(frame);
}

float TouchControls::axis(std::string_view name) const {
    auto it = axes_.find(name);
    // Sensitivity is applied on reading, so a change affects a value already fed: raw 0.5 at
    // sensitivity 2 reads 1. The result is not clamped.
    return it == axes_.end() ? 0.0f : it->second.raw * it->second.sensitivity;
}

float TouchControls::sensitivity(std::string_view axis) const {
    auto it = axes_.find(axis);
    return it == axes_.end() ? 1.0f : it->second.sensitivity;
}

void TouchControls::set_sensitivity(std::string_view axis, float sensitivity) {
    // May come before the control feeds anything; the new entry starts with raw 0.
    axes_.try_emplace(std::string(axis)).first->second.sensitivity = sensitivity;
}

// Creates the control with its defaults on first use. Map entries don't move, so the reference
// stays valid as others are added.
TouchControls::Control& TouchControls::control(std::string_view name) {
    return controls_.try_emplace(std::string(name)).first->second;
}

// An unknown name counts as visible, matching the default in Control, and asking does not create
// an entry.
bool TouchControls::visible(std::string_view name) const {
    auto it = controls_.find(name);
    return it == controls_.end() || it->second.visible;
}

bool TouchControls::swipe_in(std::string_view pad) const {
    auto it = controls_.find(pad);
    return it != controls_.end() && it->second.swipe_in;
}

}  // namespace engine
