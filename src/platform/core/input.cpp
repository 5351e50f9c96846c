// Named input and the touch-controls registry.
#include "platform/core/input.h"

namespace engine {

void ButtonSet::hold(std::string_view name) {
    auto it = buttons_.try_emplace(std::string(name)).first;
    it->second.wanted = true;
}

void ButtonSet::release(std::string_view name) {
    auto it = buttons_.find(name);
    if (it != buttons_.end()) it->second.wanted = false;
}

void ButtonSet::tap(std::string_view name) {
    auto it = buttons_.try_emplace(std::string(name)).first;
    it->second.pressed_queued = true;
    it->second.wanted = false;
}

void ButtonSet::release_all() {
    for (auto& [name, b] : buttons_) b.wanted = false;
}

void ButtonSet::sample(int64_t frame) {
    for (auto& [name, b] : buttons_) {
        bool now = b.wanted || b.pressed_queued;
        b.pressed_queued = false;
        if (now && !b.held) b.down_frame = frame;
        if (!now && b.held) b.up_frame = frame;
        b.held = now;
    }
}

bool ButtonSet::held(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.held;
}

bool ButtonSet::down(std::string_view name, int64_t frame) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.down_frame == frame;
}

bool ButtonSet::up(std::string_view name, int64_t frame) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.up_frame == frame;
}

void Input::set_axis(std::string_view name, float value) {
    axes_.insert_or_assign(std::string(name), value);
}

void Input::release_all() {
    axes_.clear();
    buttons_.release_all();
    keys_.release_all();
}

void Input::sample(int64_t frame) {
    frame_ = frame;
    buttons_.sample(frame);
    keys_.sample(frame);
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void TouchControls::set_axis_raw(std::string_view axis, float value) {
    axes_.try_emplace(std::string(axis)).first->second.raw = value;
}

void TouchControls::release_all() {
    buttons_.release_all();
    for (auto& [name, a] : axes_) a.raw = 0;
}

void TouchControls::sample(int64_t frame) {
    frame_ = frame;
    buttons_.sample(frame);
}

float TouchControls::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.raw * it->second.sensitivity;
}

float TouchControls::sensitivity(std::string_view axis) const {
    auto it = axes_.find(axis);
    return it == axes_.end() ? 1.0f : it->second.sensitivity;
}

void TouchControls::set_sensitivity(std::string_view axis, float sensitivity) {
    axes_.try_emplace(std::string(axis)).first->second.sensitivity = sensitivity;
}

TouchControls::Control& TouchControls::control(std::string_view name) {
    return controls_.try_emplace(std::string(name)).first->second;
}

bool TouchControls::visible(std::string_view name) const {
    auto it = controls_.find(name);
    return it == controls_.end() || it->second.visible;
}

bool TouchControls::swipe_in(std::string_view pad) const {
    auto it = controls_.find(pad);
    return it != controls_.end() && it->second.swipe_in;
}

}  // namespace engine
