// The tween service: tweens in flight sit in one list and advance together at the presentation
// step; completions run after the whole list has moved, so a completion may start new tweens.
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect.h"

namespace engine::tween {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TweenSystem* service(World& world) {
    auto* s = world.system<TweenSystem>();
    if (!s) world.log().error("tweens: the tween service is not installed");
    return s;
}

// The outermost enabled canvas at or above the object, and the objects from it down to `o`.
const Canvas* canvas_chain(const Entity& o, std::vector<const Entity*>& chain) {
    const Canvas* canvas = nullptr;
    size_t canvas_at = 0;
    chain.clear();
    for (const Entity* e = &o; e; e = e->parent()) {
        chain.push_back(e);
        if (const Canvas* c = e->find_component<Canvas>(); c && c->enabled()) {
            canvas = c;
            canvas_at = chain.size() - 1;
        }
    }
    chain.resize(canvas_at + 1);
    return canvas;
}

// Where the layout puts the object on a screen of that size: its rectangle in that canvas's
// units, and the canvas's pixels per unit. False when no canvas holds it.
bool place_on_screen(const Entity& o, Vec2 screen, Rect& units, float& pixels_per_unit) {
    std::vector<const Entity*> chain;
    const Canvas* canvas = canvas_chain(o, chain);
    if (!canvas) return false;
    pixels_per_unit = canvas->scale_for(screen);
    units = {{0, 0}, screen * (1.0f / pixels_per_unit)};
    // The canvas object itself fills the screen; each rectangle below it sits in its parent's.
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const UiRect* r = chain[i]->find_component<UiRect>();
        if (r && r->enabled()) units = r->place_in(units);
    }
    return true;
}

// The screen a UI tween measures on: the window's, else the moving rectangle's canvas at its
// reference resolution.
Vec2 measuring_screen(const Entity& moving, Vec2 window) {
    if (window.x > 0 && window.y > 0) return window;
    std::vector<const Entity*> chain;
    const Canvas* canvas = canvas_chain(moving, chain);
    return canvas ? canvas->reference_resolution : Vec2{1280, 720};
}

// The `position` that puts the moving rectangle's pivot on the target's pivot.
bool position_over(const UiRect& rect, const Entity& target, Vec2 window, Vec2& out) {
    const Entity& moving = rect.entity();
    if (!moving.parent()) return false;
    Vec2 screen = measuring_screen(moving, window);
    Rect parent, aim;
    float parent_scale = 1, aim_scale = 1;
    if (!place_on_screen(*moving.parent(), screen, parent, parent_scale) ||
        !place_on_screen(target, screen, aim, aim_scale))
        return false;
    const UiRect* aim_rect = target.find_component<UiRect>();
    Vec2 pivot = aim_rect && aim_rect->enabled() ? aim_rect->pivot : Vec2{0.5f, 0.5f};
    Vec2 aim_pixels = (aim.min + scale(aim.size(), pivot)) * aim_scale;
    Vec2 a0 = parent.min + scale(rect.anchor_min, parent.size());
    Vec2 span = scale(rect.anchor_max - rect.anchor_min, parent.size());
    out = aim_pixels * (1.0f / parent_scale) - (a0 + scale(span, rect.pivot));
    return true;
}

}  // namespace

Ease TweenSystem::ease_for(World& world, const std::string& name) {
    if (auto e = find_ease(name)) return *e;
    if (std::find(warned_eases_.begin(), warned_eases_.end(), name) == warned_eases_.end()) {
        warned_eases_.push_back(name);
        world.log().warning("tween: no easing curve named \"" + name + "\"; moving linearly");
    }
    return Ease::linear;
}

TweenId TweenSystem::start(Entity& object, Channel channel, Vec3 target, float duration,
                           TweenOptions options, UiRect* rect, Entity* over) {
    World& world = object.world();
    if (!finite(target)) {
        world.log().warning("tween on \"" + object.path() + "\": the target is not a number");
        return 0;
    }
    Component* notify = options.notify.get();
    if (notify && !options.handler.empty() && !notify->class_info().find_handler(options.handler)) {
        world.log().error("tween on \"" + object.path() + "\": " + notify->class_name() +
                          " has no handler \"" + options.handler + "\" (on \"" +
                          notify->entity().path() + "\")");
        options.handler.clear();
    }
    // One tween per kind and object: the newest wins.
    for (Tween& t : tweens_) {
        if (t.object.get() == &object && t.channel == channel) t.id = 0;
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
    Tween t;
    t.id = next_id_++;
    t.object = &object;
    t.rect = rect;
    t.over = over;
    t.channel = channel;
    t.space = options.space;
    t.ease = ease_for(world, options.ease);
    t.from = current(t);
    t.to = target;
    t.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0;
    // Begun inside a frame, it starts from that frame's time; between frames, from the next one's.
    t.held_frame = world.clock().presented ? -1 : world.frame_count();
    t.notify = options.notify;
    t.handler = std::move(options.handler);
    t.on_done = std::move(options.on_done);
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

Vec3 TweenSystem::current(const Tween& t) const {
    const Entity& o = *t.object.get();
    switch (t.channel) {
        case Channel::position: return t.space == Space::world ? o.position() : o.local_position();
        case Channel::scale: return o.local_scale();
        case Channel::rect_position: {
            Vec2 p = t.rect.get()->position;
            return {p.x, p.y, 0};
        }
    }
    return {};
}

void TweenSystem::apply(Tween& t, Vec3 value) {
    Entity& o = *t.object.get();
    switch (t.channel) {
        case Channel::position:
            if (t.space == Space::world) o.set_position(value);
            else o.set_local_position(value);
            break;
        case Channel::scale: o.set_local_scale(value); break;
        case Channel::rect_position: t.rect.get()->position = {value.x, value.y}; break;
    }
}

void TweenSystem::follow_target(Tween& t) {
    Entity* over = t.over.get();
    Vec2 p;
    if (over && position_over(*t.rect.get(), *over, screen_, p)) t.to = {p.x, p.y, 0};
}

void TweenSystem::presentation_step(World& world) {
    if (tweens_.empty()) return;
    const Clock& clock = world.clock();
    for (Tween& t : tweens_) {
        // Its object (or rectangle) was destroyed: the tween ends without a word.
        if (!t.object || (t.channel == Channel::rect_position && !t.rect)) {
            t.id = 0;
            continue;
        }
        if (clock.frame_count != t.held_frame) t.elapsed += clock.delta_time;
        // A target that is gone leaves the last place it had.
        if (t.over) follow_target(t);
        bool done = t.elapsed + 1e-6 >= t.duration;
        float k = done ? 1.0f : ease_value(t.ease, static_cast<float>(t.elapsed / t.duration));
        // Back and Elastic overshoot, so the share is not clamped.
        apply(t, t.from + (t.to - t.from) * k);
        if (done) {
            finished_.push_back(std::move(t));
            t.id = 0;
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
    std::vector<Tween> arrived;
    arrived.swap(finished_);
    for (Tween& t : arrived) {
        if (Component* c = t.notify.get(); c && !t.handler.empty())
            world.call_handler(*c, t.handler, Value());
        if (t.on_done) t.on_done();
    }
}

bool TweenSystem::running(TweenId id) const {
    return id != 0 && std::any_of(tweens_.begin(), tweens_.end(),
                                  [&](const Tween& t) { return t.id == id && t.object; });
}

bool TweenSystem::tweening(const Entity& object) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const Tween& t) { return t.id != 0 && t.object.get() == &object; });
}

void TweenSystem::cancel(TweenId id) {
    std::erase_if(tweens_, [&](const Tween& t) { return t.id == id; });
}

void TweenSystem::cancel_all(const Entity& object) {
    std::erase_if(tweens_, [&](const Tween& t) { return t.object.get() == &object; });
}

TweenId move_to(Entity& object, Vec3 target, float duration, TweenOptions options) {
    auto* s = service(object.world());
    return s ? s->start(object, TweenSystem::Channel::position, target, duration,
                        std::move(options))
             : 0;
}

TweenId scale_to(Entity& object, Vec3 target, float duration, TweenOptions options) {
    auto* s = service(object.world());
    return s ? s->start(object, TweenSystem::Channel::scale, target, duration, std::move(options))
             : 0;
}

TweenId move_rect_to(UiRect& rect, Vec2 position, float duration, TweenOptions options) {
    auto* s = service(rect.world());
    return s ? s->start(rect.entity(), TweenSystem::Channel::rect_position,
                        {position.x, position.y, 0}, duration, std::move(options), &rect)
             : 0;
}

TweenId move_rect_over(UiRect& rect, Entity& target, float duration, TweenOptions options) {
    World& world = rect.world();
    auto* s = service(world);
    if (!s) return 0;
    Vec2 p;
    if (!position_over(rect, target, s->screen(), p)) {
        world.log().warning("tween: \"" + rect.entity().path() + "\" and \"" + target.path() +
                            "\" must both lie under a canvas");
        return 0;
    }
    return s->start(rect.entity(), TweenSystem::Channel::rect_position, {p.x, p.y, 0}, duration,
                    std::move(options), &rect, &target);
}

bool running(World& world, TweenId id) {
    auto* s = world.system<TweenSystem>();
    return s && s->running(id);
}

bool tweening(const Entity& object) {
    auto* s = object.world().system<TweenSystem>();
    return s && s->tweening(object);
}

void cancel(World& world, TweenId id) {
    if (auto* s = world.system<TweenSystem>()) s->cancel(id);
}

void cancel_tweens(Entity& object) {
    if (auto* s = object.world().system<TweenSystem>()) s->cancel_all(object);
}

void set_ui_screen(World& world, Vec2 size) {
    if (auto* s = world.system<TweenSystem>()) s->set_screen(size);
}

}  // namespace engine::tween
