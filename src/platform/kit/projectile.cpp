// The kit's projectiles.
#include "platform/kit/projectile.h"

#include <algorithm>

#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "platform/kit/messages.h"
#include "platform/physics/physics.h"

namespace engine {

namespace {

// The AI package's marker, named rather than included: the package builds on the kit.
constexpr std::string_view marker_class = "ProjectileMarker";
// Rays that meet an ignored collider go on from just beyond it, a few times at most.
constexpr int max_pass_throughs = 8;
// Puts the next ray's origin past the surface just met, so that it does not report the same point
// again.
constexpr float pass_through_gap = 0.01f;

// Whether "Damage" sent upwards from `e` finds a receiver.
bool takes_damage(const Entity& e) {
    // Climbs the same parent chain that `send_up` takes in `impact`, so a hit volume on a child
    // counts when a parent handles the message.
    for (const Entity* o = &e; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (c->live() && c->class_info().find_handler(kit::message::damage)) return true;
        }
    }
    return false;
}

}  // namespace

void Projectile::describe(ClassBuilder<Projectile>& b) {
    b.field("speed", &Projectile::speed)
        .range(0, 10000)
        .field("gravity", &Projectile::gravity)
        .range(-1000, 1000)
        .field("damage", &Projectile::damage)
        .field("force", &Projectile::force)
        .field("lifetime", &Projectile::lifetime)
        .range(0, 600)
        .field("explode", &Projectile::explode)
        .field("explosion", &Projectile::explosion)
        .field("stick", &Projectile::stick)
        .field("stick_time", &Projectile::stick_time)
        .range(0, 600)
        .field("layer_mask", &Projectile::layer_mask)
        .field("ignore_tag", &Projectile::ignore_tag);
}

// Before any physics step sees the copy: the flight is the projectile's, not the simulation's,
// and so is its removal.
void Projectile::awake() {
    if (auto* body = entity().find_component<Rigidbody>()) {
        body->is_kinematic = true;
        body->use_gravity = false;
    }
    // A missing marker is passed over here; `check_setup` reports it in `start`.
    if (Component* marker = entity().find_component(marker_class)) marker->set_enabled(false);
}

// Until this succeeds the state is `waiting`, in which `fixed_update`, `on_trigger_enter` and
// `update` do nothing, so a copy that fails its setup never flies or strikes.
void Projectile::start() {
    if (!check_setup()) {
        world().destroy(&entity());
        return;
    }
    velocity_ = entity().forward() * speed;
    state_ = State::flying;
}

// One error per template (its copies share their path), since every shot makes a new copy.
bool Projectile::check_setup() {
    Entity& self = entity();
    bool has_body = self.find_component<Rigidbody>() != nullptr;
    bool has_collider = self.find_component<Collider>() != nullptr;
    bool has_marker = self.find_component(marker_class) != nullptr;
    if ((!explode || explosion) && has_body && has_collider && has_marker) return true;
    static constexpr std::string_view without = "the projectile is removed without flying";
    const std::string who = "\"" + self.path() + "\" is missing";
    // The log itself is the memory of what was reported: an earlier error with both this path and
    // the fixed phrase means a sibling copy has already complained, and this one fails silently.
    for (const auto& e : world().log().entries()) {
        if (e.level == LogLevel::error && e.text.find(who) != std::string::npos &&
            e.text.find(without) != std::string::npos)
            return false;
    }
    RequiredRefs refs(*this);
    if (explode) refs.field(explosion, "explosion");
    refs.need(has_body, "a Rigidbody")
        .need(has_collider, "a collider")
        .need(has_marker, "a ProjectileMarker");
    return refs.report(without);
}

// The projectile's own colliders come first, since its ray starts among them. An empty
// `ignore_tag` turns the tag test off; otherwise a tag on any ancestor is enough.
bool Projectile::ignored(const Entity& e) const {
    if (&e == &entity() || e.is_child_of(&entity())) return true;
    if (ignore_tag.empty()) return false;
    for (const Entity* o = &e; o; o = o->parent()) {
        if (o->has_tag(ignore_tag)) return true;
    }
    return false;
}

void Projectile::fixed_update() {
    if (state_ != State::flying) return;
    World& w = world();
    float dt = w.delta_time();
    flown_ += dt;
    // The state moves to `ending` so that later steps and contacts do nothing; `update` sees the
    // pending destroy and does not ask for a second one.
    if (flown_ > lifetime) {
        leave_physics();
        w.destroy(&entity());
        state_ = State::ending;
        return;
    }
    Vec3 before = velocity_;
    velocity_.y -= gravity * dt;
    // The mean of the old and new velocity gives the exact path under constant gravity. From rest
    // with gravity 10 and dt 0.02, the fall speed becomes 0.2 and the step drops 0.002.
    Vec3 move = (before + velocity_) * (0.5f * dt);
    float distance = move.length();
    // Guards the division below against a step of no length; written as a negation, it also stops
    // on NaN.
    if (!(distance > 0)) return;
    Vec3 direction = move / distance;
    Vec3 from = entity().position();
    Vec3 origin = from;
    float remaining = distance;
    // Each ignored hit shortens what is left to test. In a step of 0.8 with an ignored collider at
    // 0.3, the next ray starts at 0.31 and reaches 0.49 further.
    for (int i = 0; i < max_pass_throughs && remaining > 0; ++i) {
        RaycastHit hit;
        if (!raycast(w, origin, direction, hit, remaining, static_cast<uint32_t>(layer_mask)))
            break;
        Entity* target = hit.entity();
        if (target && !ignored(*target)) {
            impact(target, hit.point, hit.rigidbody);
            return;
        }
        float advance = hit.distance + pass_through_gap;
        origin = origin + direction * advance;
        remaining -= advance;
    }
    // Nothing ended the flight, so the whole step is taken from `from`, not from the ray origin
    // that was moved along.
    entity().set_position(from + move);
    // Without gravity the direction never changes, so the launch rotation still holds.
    if (gravity != 0) entity().set_rotation(Quat::look_rotation(velocity_));
}

void Projectile::on_trigger_enter(Collider& other) {
    if (state_ != State::flying) return;
    Entity& target = other.entity();
    // The ray deals with solid surfaces; a contact counts here only if something would receive the
    // damage. No body is passed on, so such a hit gives no push.
    if (ignored(target) || !takes_damage(target)) return;
    impact(&target, entity().position(), nullptr);
}

void Projectile::impact(Entity* target, Vec3 point, Rigidbody* body) {
    ++impacts_;
    struck_ = Ref<Entity>(target);
    Entity& self = entity();
    self.set_position(point);
    Vec3 direction = velocity_.length() > 0 ? velocity_.normalized() : self.forward();
    // Set before the push and the message, whose receivers may run other code: any contact
    // arriving meanwhile finds the flight already over.
    state_ = State::ending;
    if (explode) {
        if (Entity* blast = explosion.get()) world().copy_object(*blast, point, Quat::identity());
        return;
    }
    // A receiver may destroy the target, so the weak reference is tested again before the
    // projectile attaches to it.
    Ref<Entity> alive(target);
    if (body && force != 0) body->add_force_at_position(direction * force, point);
    if (damage != 0 && alive) target->send_up(kit::message::damage, damage);
    if (stick && alive && struck_) {
        self.set_parent(struck_.get());
        state_ = State::sticking;
    }
}

// After the frame's physics steps: what ended its flight in them is done.
void Projectile::update() {
    // `destroy_pending` skips an object already removed for its lifetime.
    if (state_ == State::ending && !entity().destroy_pending()) {
        leave_physics();
        world().destroy(&entity());
    } else if (state_ == State::sticking) {
        leave_physics();
        // Leaving `sticking` makes the timed removal be requested once, not every frame.
        state_ = State::stuck;
        world().destroy(&entity(), stick_time);
    }
}

void Projectile::leave_physics() {
    Entity& self = entity();
    for (Collider* c : self.find_components<Collider>()) c->set_enabled(false);
    if (auto* body = self.find_component<Rigidbody>()) body->set_enabled(false);
}

}  // namespace engine
