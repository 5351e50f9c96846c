// Rigidbody: forces, torques, impulses and explosion pushes, kept until the next physics step
// (or given to Bullet at once for impulses once the body exists), and its velocities.
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

// Takes in what the game asks of a rigid body and hands it to Bullet once a live body can receive
// it. Enabling registers the component with the world's physics service, and disabling removes it.
// Requests with unusable numbers are logged and dropped, and kinematic or refused bodies ignore
// the rest. Continuous forces are summed in members and the record is marked pending; impulses and
// velocities go straight to the Bullet body when live_body finds one and otherwise wait in members
// too. The relative, positional and explosion variants all end in add_force and add_torque.
void Rigidbody::describe(ClassBuilder<Rigidbody>& b) {
    b.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("use_gravity", &Rigidbody::use_gravity)
        .field("is_kinematic", &Rigidbody::is_kinematic);
}

Rigidbody::~Rigidbody() {
    if (system_ && record_) system_->remove_body(*this);
}

void Rigidbody::on_enable() {
    system_ = &physics_of(world());
    system_->add_body(*this);
}

void Rigidbody::on_disable() {
    if (system_) system_->remove_body(*this);
}

bool Rigidbody::check_finite(Vec3 v, const char* what) const {
    if (usable(v)) return true;
    world().log().error("Rigidbody on \"" + entity().path() + "\": " + what +
                        " is not a number or too large; ignored");
    return false;
}

void Rigidbody::note_pending() {
    if (record_) record_->pending = true;
}

bool Rigidbody::accepts_forces() const {
    if (is_kinematic) return false;
    // A component with no record yet still accepts, so what it is given early is kept in the
    // members.
    return !(record_ && record_->refused);
}

// Null unless the body exists, is in the Bullet world and is neither kinematic nor refused. The
// setters take null as the cue to store the request instead.
static btRigidBody* live_body(BodyRecord* r) {
    return r && r->body && r->in_world && !r->kinematic && !r->refused ? r->body.get() : nullptr;
}

void Rigidbody::add_force(Vec3 force, ForceMode mode) {
    if (!check_finite(force, "a force") || !accepts_forces()) return;
    // A force is summed even when the body is live; any other mode is handled as an impulse.
    if (mode == ForceMode::force) {
        force_ += force;
        note_pending();
    } else if (btRigidBody* body = live_body(record_)) {
        // Applying an impulse does not wake a sleeping Bullet body, so it is activated first.
        body->activate(true);
        body->applyCentralImpulse(to_bt(force));
    } else {
        impulse_ += force;
        note_pending();
    }
}

void Rigidbody::add_relative_force(Vec3 force, ForceMode mode) {
    add_force(entity().rotation() * force, mode);
}

void Rigidbody::add_torque(Vec3 torque, ForceMode mode) {
    if (!check_finite(torque, "a torque") || !accepts_forces()) return;
    if (mode == ForceMode::force) {
        torque_ += torque;
        note_pending();
    } else if (btRigidBody* body = live_body(record_)) {
        body->activate(true);
        body->applyTorqueImpulse(to_bt(torque));
    } else {
        angular_impulse_ += torque;
        note_pending();
    }
}

void Rigidbody::add_relative_torque(Vec3 torque, ForceMode mode) {
    add_torque(entity().rotation() * torque, mode);
}

void Rigidbody::add_force_at_position(Vec3 force, Vec3 position, ForceMode mode) {
    // Both are checked before either half is applied, so a bad position cannot leave a push
    // without its torque.
    if (!check_finite(force, "a force") || !check_finite(position, "a force position")) return;
    // About the body's origin, which is where its mass centres.
    Vec3 arm = position - entity().position();
    add_force(force, mode);
    // A force of (0, 0, 10) applied one unit along +x from the origin gives a torque of (0, -10,
    // 0).
    add_torque(cross(arm, force), mode);
}

void Rigidbody::add_explosion_force(float strength, Vec3 centre, float radius,
                                    float upwards_modifier, ForceMode mode) {
    if (!std::isfinite(strength) || !std::isfinite(radius) || !std::isfinite(upwards_modifier) ||
        !finite(centre)) {
        world().log().error("Rigidbody on \"" + entity().path() +
                            "\": an explosion value is not a number; ignored");
        return;
    }
    if (!accepts_forces()) return;
    // The nearest surface point over the body's solid colliders that are in the simulation; the
    // origin when it has none.
    Vec3 nearest = entity().position();
    float best = std::numeric_limits<float>::infinity();
    for (Collider* c : entity().find_all_in_children<Collider>()) {
        // Colliders found among the children may belong to another rigid body, hence the ownership
        // test.
        if (c->is_trigger || c->attached_rigidbody() != this || !c->live()) continue;
        if (!c->shape_problem().empty()) continue;
        Vec3 p = c->closest_point(centre);
        float d = distance(p, centre);
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    float d = distance(nearest, centre);
    float falloff = 1.0f;
    // The push fades linearly to zero at the radius: with strength 500, radius 10 and distance 4
    // it is 500 * 0.6 = 300. A zero or negative radius means full strength at any distance.
    if (radius > 0) {
        if (d > radius) return;
        falloff = 1.0f - d / radius;
    }
    // Lowering the centre tilts the push upwards; the falloff above still uses the real centre.
    Vec3 apparent = centre - Vec3{0, upwards_modifier, 0};
    Vec3 dir = (nearest - apparent).normalized();
    // When the nearest point coincides with the lowered centre there is no direction, so the
    // body's origin is tried, then straight up.
    if (dir == Vec3{}) dir = (entity().position() - apparent).normalized();
    if (dir == Vec3{}) dir = Vec3::up();
    add_force_at_position(dir * (strength * falloff), nearest, mode);
}

Vec3 Rigidbody::velocity() const {
    if (btRigidBody* body = live_body(record_)) return from_bt(body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::set_velocity(Vec3 v) {
    if (!check_finite(v, "a velocity") || !accepts_forces()) return;
    if (btRigidBody* body = live_body(record_)) {
        body->activate(true);
        body->setLinearVelocity(to_bt(v));
        return;
    }
    velocity_ = v;
    // Linear and angular velocity share this one flag.
    velocity_set_ = true;
    note_pending();
}

Vec3 Rigidbody::angular_velocity() const {
    if (btRigidBody* body = live_body(record_)) return from_bt(body->getAngularVelocity());
    return angular_velocity_;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
    if (!check_finite(w, "an angular velocity") || !accepts_forces()) return;
    if (btRigidBody* body = live_body(record_)) {
        body->activate(true);
        body->setAngularVelocity(to_bt(w));
        return;
    }
    angular_velocity_ = w;
    velocity_set_ = true;
    note_pending();
}

bool Rigidbody::is_sleeping() const {
    btRigidBody* body = live_body(record_);
    return body && !body->isActive();
}

void Rigidbody::wake_up() {
    if (btRigidBody* body = live_body(record_)) body->activate(true);
}

}  // namespace engine
