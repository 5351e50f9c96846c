// The explosions.
#include "world/explosions.h"

#include "platform/physics/physics.h"
#include "platform/core/world.h"
#include "player/messages.h"

namespace world {

using engine::Collider;
using engine::QueryTriggers;
using engine::Rigidbody;
using engine::Vec3;

namespace {

// Every collider, triggers included, within reach of the blast, held weakly because the
// messages the blast sends may destroy some of them.
std::vector<engine::Ref<Collider>> in_reach(engine::World& w, Vec3 centre, float radius) {
    std::vector<engine::Ref<Collider>> out;
    for (Collider* c : engine::overlap_sphere(w, centre, radius, engine::all_layers, QueryTriggers::collide))
        out.emplace_back(c);
    return out;
}

}  // namespace

void explosionForce::describe(engine::ClassBuilder<explosionForce>& b) {
    b.field("radius", &explosionForce::radius)
        .field("power", &explosionForce::power)
        .field("waitTime", &explosionForce::waitTime)
        .field("damage", &explosionForce::damage)
        .own("myaudio", &explosionForce::myaudio)
        .field("explodeSounds", &explosionForce::explodeSounds)
        .field("Timeoff", &explosionForce::Timeoff);
}

void explosionForce::start() {
    engine::World& w = world();
    engine::Entity& self = entity();
    myaudio = self.find_component<engine::AudioSource>();
    // The removal is delayed by waitTime. With Timeoff set none is scheduled here, so the object
    // stays until something else removes it.
    if (!Timeoff) w.destroy(&self, waitTime);
    play_blast_sound();
    Vec3 centre = self.position();
    // Every collider in reach is pushed and told, once per collider.
    for (auto& ref : in_reach(w, centre, radius)) {
        // A message sent for an earlier collider may have destroyed this one, so the reference is
        // resolved again on each turn.
        Collider* c = ref.get();
        if (!c) continue;
        // The entity is held weakly as well and tested again before the message goes out.
        engine::Ref<engine::Entity> target(&c->entity());
        if (Rigidbody* body = target->find_component<Rigidbody>())
            body->add_explosion_force(power, centre, radius, 3.0f);
        // The amount is the same at any distance from the centre.
        if (target) target->send_up(game::message::damage, damage);
    }
}

void explosionForce::play_blast_sound() {
    // The first sound of the list is never picked; with fewer than two there is nothing to pick.
    int n = static_cast<int>(explodeSounds.size());
    if (n < 2 || !myaudio) return;
    // The upper bound is excluded, which keeps the index inside the list: three clips give 1 or 2.
    int a = world().random().range(1, n);
    engine::play_at_random_pitch(*myaudio, explodeSounds[static_cast<size_t>(a)], world().random(),
                                 0.9f, 1.0f);
}

void ExplosionDamage::describe(engine::ClassBuilder<ExplosionDamage>& b) {
    b.field("explosionRadius", &ExplosionDamage::explosionRadius)
        .field("explosionPower", &ExplosionDamage::explosionPower)
        .field("explosionDamage", &ExplosionDamage::explosionDamage)
        .field("explosionTimeout", &ExplosionDamage::explosionTimeout)
        .own("player1", &ExplosionDamage::player1)
        .field("isRemote", &ExplosionDamage::isRemote);
}

// Damage goes out to everything in reach before any body is pushed. The second loop runs its own
// query, so the push works on what the damage handlers have left behind, not on the list from the
// first loop.
void ExplosionDamage::start() {
    engine::World& w = world();
    Vec3 p = entity().position();
    for (auto& ref : in_reach(w, p, explosionRadius)) {
        Collider* c = ref.get();
        if (!c) continue;
        engine::Bounds box = c->bounds();
        // Clamping the centre into the box gives the point of the box closest to the blast. A
        // centre inside the box gives itself, so the distance is 0 and the damage full.
        Vec3 nearest{engine::clamp(p.x, box.min.x, box.max.x), engine::clamp(p.y, box.min.y, box.max.y),
                     engine::clamp(p.z, box.min.z, box.max.z)};
        // With the default radius of 5 and damage of 100, a box 2 away gives f = 0.4 and 60
        // damage. At the radius or beyond, f is held at 1 and the amount is 0, never negative.
        float f = engine::clamp01(engine::distance(p, nearest) / explosionRadius);
        // A remote explosion sends no damage, but it still pushes bodies and removes itself below.
        if (!isRemote)
            c->entity().send_up(game::message::falloff_damage, (1.0f - f) * explosionDamage);
    }
    for (auto& ref : in_reach(w, p, explosionRadius)) {
        Collider* c = ref.get();
        if (!c) continue;
        if (Rigidbody* body = c->entity().find_component<Rigidbody>())
            body->add_explosion_force(explosionPower, p, explosionRadius, 3.0f);
    }
    w.destroy(&entity(), explosionTimeout);
}

}  // namespace world
