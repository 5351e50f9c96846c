// The projectile marker's removal and the ranged projectile's flight.
#include "platform/ai/projectile.h"

#include "platform/ai/ai_agent.h"
#include "platform/core/world.h"
#include "platform/kit/messages.h"
#include "platform/physics/physics.h"

namespace engine::ai {

// Marks an object as spent on contact and removes it on a later frame, and separately flies a
// launched projectile by ray casting. A projectile stays still until launch has stored its attack
// data and start time. After that each update first checks the lifetime, then casts a ray over the
// coming step, and either ends the flight at what it struck or moves the object forward.
void ProjectileMarker::describe(ClassBuilder<ProjectileMarker>& b) {
    b.field("sparedTag", &ProjectileMarker::sparedTag);
}

void ProjectileMarker::spend() {
    // Only the first contact sets the frame, so further contacts do not put off the removal.
    if (spent_frame_ < 0) spent_frame_ = world().frame_count();
}

void ProjectileMarker::on_collision_enter(const Collision&) { spend(); }

void ProjectileMarker::on_trigger_enter(Collider& other) {
    if (!other.entity().has_tag(sparedTag)) spend();
}

// One frame after the contact, so that every receiver of that contact still finds it.
void ProjectileMarker::update() {
    if (spent_frame_ >= 0 && world().frame_count() > spent_frame_ && !entity().destroy_pending())
        world().destroy(&entity());
}

void AIProjectile::describe(ClassBuilder<AIProjectile>& b) {
    b.field("speed", &AIProjectile::speed)
        .range(0, 10000)
        .field("lifetime", &AIProjectile::lifetime)
        .range(0, 1e6)
        .own("damage", &AIProjectile::damage)
        .own("targetTag", &AIProjectile::targetTag);
}

void AIProjectile::launch(const AttackData& data) {
    attack_ = data;
    damage = data.damage;
    // The tag is copied now, so the target may vanish during the flight. Without a target it stays
    // empty, and a hit then ends the flight without sending damage.
    targetTag = data.target ? data.target->tag() : std::string();
    launched_ = true;
    launched_at_ = world().time();
}

namespace {

// Lets a hit on a child collider count for the tagged object above it; a null start gives null.
Entity* tagged_self_or_parent(Entity* e, const std::string& tag) {
    for (; e; e = e->parent()) {
        if (e->has_tag(tag)) return e;
    }
    return nullptr;
}

}  // namespace

void AIProjectile::update() {
    if (!launched_ || entity().destroy_pending()) return;
    if (world().time() - launched_at_ >= lifetime) {
        world().destroy(&entity());
        return;
    }
    Vec3 from = entity().position();
    Vec3 direction = entity().forward();
    float step = speed * world().delta_time();
    RaycastHit hit;
    // The ray covers the whole step: at speed 50 and a frame of 0.02 seconds it reaches 1 unit
    // ahead, so a thin wall within that unit is still found.
    if (step > 0 && raycast(world(), from, direction, hit, step)) {
        Entity* struck = hit.entity();
        AIAgent* shooter = attack_.agent.get();
        // The shooter's own colliders do not stop its shots.
        bool own = shooter && struck &&
                   (struck == &shooter->entity() || struck->is_child_of(&shooter->entity()));
        if (!own) {
            if (!targetTag.empty() && tagged_self_or_parent(struck, targetTag))
                struck->send_up(kit::message::damage, damage);
            world().destroy(&entity());
            return;
        }
    }
    entity().set_position(from + direction * step);
}

}  // namespace engine::ai
