// The clip animation player.
#include "platform/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"

namespace engine {

float AnimationCurve::sample(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            auto [t0, v0] = keys[i - 1];
            auto [t1, v1] = keys[i];
            return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
        }
    }
    return keys.back().second;
}

void Animation::describe(ClassBuilder<Animation>& b) {
    b.field("clips", &Animation::clips)
        .field("clip", &Animation::clip)
        .field("play_automatically", &Animation::play_automatically)
        .field("animate_only_while_visible", &Animation::animate_only_while_visible);
}

void Animation::build_states() {
    states_.clear();
    auto add = [&](const AnimationClip* c) {
        if (!c) return;
        for (const auto& s : states_) {
            if (s.name == c->player_name()) return;
        }
        AnimationState s;
        s.clip = c;
        s.name = c->player_name();
        s.loop = c->loop;
        states_.push_back(s);
    };
    add(clip);
    for (const AnimationClip* c : clips) add(c);
}

void Animation::awake() {
    build_states();
    if (clip) current_ = clip->player_name();
    check_event_handlers();
}

bool Animation::lists_clip(const std::string& name) const {
    if (clip && clip->player_name() == name) return true;
    return std::any_of(clips.begin(), clips.end(),
                       [&](const AnimationClip* c) { return c && c->player_name() == name; });
}

// Events are calls of handlers on this object's components; on a player a state machine drives,
// one that nothing here handles is a content mistake, named once with where it was loaded from.
// A player without one is left unchecked: the AI package's monsters keep marker events at the
// points where their attack states land blows, which nothing is meant to receive.
void Animation::check_event_handlers() {
    if (!entity().find_component<Animator>()) return;
    for (const AnimationState& s : states_) {
        for (const AnimationEvent& ev : s.clip->events) {
            if (std::find(missing_handlers_.begin(), missing_handlers_.end(), ev.handler) !=
                missing_handlers_.end())
                continue;
            bool handled = false;
            for (const auto& c : entity().components())
                handled = handled || c->class_info().find_handler(ev.handler) != nullptr;
            if (handled) continue;
            missing_handlers_.push_back(ev.handler);
            std::string place = "object \"" + entity().path() + "\": Animation";
            const std::string& file = world().loading_source();
            if (!file.empty()) place = file + ": " + place;
            world().log().error(
                place + ": clip \"" + s.clip->name + "\" calls \"" + ev.handler +
                "\", which no component on the object handles; the event is skipped");
        }
    }
}

void Animation::on_enable() {
    if (play_automatically) play();
}

// A switched-off player plays nothing: a clip cut short does not carry on, or count as playing,
// once the object is back; only the default clip of a player that plays automatically restarts.
void Animation::on_disable() {
    stop();
    owed_time_ = 0;
}

void Animation::start() {
    running_ = true;
    float owed = owed_time_;
    owed_time_ = 0;
    // Only the frame just before this first one is owed, not one of a player that was off then.
    if (owed > 0 && world().clock().frame_count == owed_frame_ + 1) advance_playing(owed);
}

void Animation::owe_frame_if_waiting() {
    const Clock& clock = world().clock();
    if (running_) return;
    owed_time_ = clock.presented ? 0.0f : clock.delta_time;
    owed_frame_ = clock.frame_count;
}

AnimationState* Animation::state(const std::string& name) {
    for (auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const AnimationState* Animation::state(const std::string& name) const {
    return const_cast<Animation*>(this)->state(name);
}

void Animation::warn_unknown(const std::string& name) {
    if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
    warned_.push_back(name);
    world().log().warning("animation on \"" + entity().path() + "\" has no clip \"" + name + "\"");
}

bool Animation::play(const std::string& name) {
    AnimationState* target = state(name);
    if (!target) {
        warn_unknown(name);
        return false;
    }
    for (auto& s : states_) {
        s.enabled = false;
        s.weight = 0;
        s.fade_rate = 0;
    }
    target->enabled = true;
    target->time = 0;
    target->weight = 1;
    current_ = name;
    owe_frame_if_waiting();
    return true;
}

bool Animation::play() { return clip ? play(clip->player_name()) : false; }

bool Animation::cross_fade(const std::string& name, float fade_length) {
    AnimationState* target = state(name);
    if (!target) {
        warn_unknown(name);
        return false;
    }
    float rate = fade_length > 0 ? 1.0f / fade_length : 1e9f;
    for (auto& s : states_) {
        if (&s == target || !s.enabled) continue;
        s.fade_rate = -rate;
    }
    if (!target->enabled) {
        target->enabled = true;
        target->time = 0;
        target->weight = fade_length > 0 ? 0.0f : 1.0f;
    }
    target->fade_rate = rate;
    current_ = name;
    owe_frame_if_waiting();
    return true;
}

void Animation::stop() {
    for (auto& s : states_) {
        s.enabled = false;
        s.time = 0;
        s.weight = 0;
        s.fade_rate = 0;
    }
}

void Animation::stop(const std::string& name) {
    if (AnimationState* s = state(name)) {
        s->enabled = false;
        s->time = 0;
        s->weight = 0;
        s->fade_rate = 0;
    }
}

bool Animation::is_playing() const {
    return std::any_of(states_.begin(), states_.end(),
                       [](const AnimationState& s) { return s.enabled; });
}

bool Animation::is_playing(const std::string& name) const {
    const AnimationState* s = state(name);
    return s && s->enabled;
}

void Animation::advance(AnimationState& s, float dt) {
    float before = s.time;
    s.time += dt * s.speed;
    // Events fire when the playhead crosses their point (once per pass of a looping clip).
    if (s.clip && s.length() > 0) {
        for (const AnimationEvent& ev : s.clip->events) {
            float at = ev.normalized_time * s.length();
            bool crossed = s.speed >= 0 ? (before < at && s.time >= at) || (before == 0 && at == 0)
                                        : (before > at && s.time <= at);
            if (crossed && std::find(missing_handlers_.begin(), missing_handlers_.end(),
                                     ev.handler) == missing_handlers_.end())
                entity().send_message(ev.handler);
        }
    }
    if (s.fade_rate != 0) {
        s.weight = clamp01(s.weight + s.fade_rate * dt);
        if (s.fade_rate < 0 && s.weight <= 0) {
            s.enabled = false;
            s.time = 0;
            s.fade_rate = 0;
            return;
        }
        if (s.fade_rate > 0 && s.weight >= 1) s.fade_rate = 0;
    }
    float len = s.length();
    if (s.loop && len > 0) {
        // One division, not repeated subtraction: at a huge speed subtracting the length no longer
        // changes the time, and a loop over it would never end.
        s.time = std::fmod(s.time, len);
        if (s.time < 0) s.time += len;
        if (!(s.time >= 0 && s.time < len)) s.time = 0;
    } else if (s.time >= len || s.time < 0) {
        s.time = clamp(s.time, 0.0f, len);
        s.enabled = false;
        s.weight = 0;
        s.fade_rate = 0;
    }
}

bool Animation::advance_playing(float dt) {
    // An event's handler may destroy the object.
    Ref<Animation> self(this);
    for (size_t i = 0; i < states_.size(); ++i) {
        if (!states_[i].enabled) continue;
        advance(states_[i], dt);
        if (!self) return false;
    }
    return true;
}

void Animation::apply_curves() {
    // The heaviest playing state poses the objects; blending between poses is not needed here.
    const AnimationState* top = nullptr;
    for (const auto& s : states_) {
        if (s.enabled && s.clip && !s.clip->curves.empty() && (!top || s.weight > top->weight))
            top = &s;
    }
    if (!top) return;
    for (const AnimationCurve& curve : top->clip->curves) {
        Entity* target = curve.path.empty() ? &entity() : entity().find_child(curve.path);
        if (!target) continue;
        float v = curve.sample(top->time);
        if (curve.property.rfind("position.", 0) == 0) {
            Vec3 p = target->local_position();
            char axis = curve.property.back();
            (axis == 'x' ? p.x : axis == 'y' ? p.y : p.z) = v;
            target->set_local_position(p);
        } else if (curve.property.rfind("rotation.", 0) == 0) {
            Vec3 e = target->local_euler_angles();
            char axis = curve.property.back();
            (axis == 'x' ? e.x : axis == 'y' ? e.y : e.z) = v;
            target->set_local_euler_angles(e);
        }
    }
}

namespace {

// Whether a renderer on the object or on an active one below it was in view; walked in place
// every frame for every shown model, so it stops at the first and allocates nothing.
bool any_renderer_visible(const Entity& e) {
    if (!e.active_in_tree()) return false;
    for (const auto& c : e.components()) {
        if (auto* r = dynamic_cast<const MeshRenderer*>(c.get()); r && r->is_visible()) return true;
    }
    for (const auto& child : e.children()) {
        if (any_renderer_visible(*child)) return true;
    }
    return false;
}

}  // namespace

void Animation::presentation_update() {
    float dt = world().clock().delta_time;
    if (Animator* driver = driver_.get(); driver && driver->live()) driver->drive(dt);
    if (!advance_playing(dt)) return;
    if (animate_only_while_visible) {
        // Visibility is as of the last drawn frame: the renderer decides it after this step.
        visible_ = any_renderer_visible(entity());
    }
    if (!animate_only_while_visible || visible_) apply_curves();
}

}  // namespace engine
