// The kit's hit-scan firer.
#include "platform/kit/hitscan_firer.h"

#include "platform/core/world.h"
#include "platform/kit/messages.h"
#include "platform/physics/physics.h"

namespace engine {

// Casts a weapon's rays and applies what they hit. fire uses the settings for each of its rays,
// while fireMelee sends a single ray with fixed spread, reach and push but the same damage
// setting. Both clear last_shots_ and go through cast, which records misses too, so the list
// describes the latest attack.
void HitscanFirer::describe(ClassBuilder<HitscanFirer>& b) {
    b.field("spread", &HitscanFirer::spread)
        .field("damage", &HitscanFirer::damage)
        .field("range", &HitscanFirer::range)
        .field("force", &HitscanFirer::force)
        .field("projectile_count", &HitscanFirer::projectile_count)
        .range(1, max_projectile_count)
        .field("layer_mask", &HitscanFirer::layer_mask)
        .field("impact_tags", &HitscanFirer::impact_tags)
        .field("impact_effects", &HitscanFirer::impact_effects)
        .handler(kit::message::fire, &HitscanFirer::fire)
        .handler(kit::message::fire_melee, &HitscanFirer::fireMelee);
}

void HitscanFirer::fire() {
    last_shots_.clear();
    // Each ray carries the full damage: 8 rays at 50 can deal 400.
    for (int i = 0; i < projectile_count; ++i) cast(spread, range, force, damage);
}

void HitscanFirer::fireMelee() {
    last_shots_.clear();
    cast(0.1f, 3.0f, 500.0f, damage);
}

void HitscanFirer::cast(float ray_spread, float reach, float push, float ray_damage) {
    World& w = world();
    Entity& self = entity();
    Vec3 forward = self.forward();
    // The spread is added on the right and up axes without normalising the sum.
    float a = w.random().range(-ray_spread, ray_spread);
    float b = w.random().range(-ray_spread, ray_spread);
    // A spread of 0.02 shifts the ray by up to 2 units on either axis at 100 units ahead.
    Vec3 direction = forward + self.right() * a + self.up() * b;
    Shot shot{self.position(), direction, false, {}};
    RaycastHit hit;
    // As unsigned, -1 has all 32 bits set, hence every layer.
    if (raycast(w, shot.origin, direction, hit, reach, static_cast<uint32_t>(layer_mask))) {
        shot.hit = true;
        shot.point = hit.point;
        Ref<Entity> target(hit.entity());
        // The push follows the forward axis, not the spread ray; applied at the hit point, it can
        // also turn the body.
        if (hit.rigidbody) hit.rigidbody->add_force_at_position(forward * push, hit.point);
        if (Entity* o = target.get()) o->send_up(kit::message::damage, ray_damage);
        place_impact(hit);
    }
    last_shots_.push_back(shot);
}

void HitscanFirer::place_impact(const RaycastHit& hit) {
    Entity* o = hit.entity();
    if (!o) return;
    // Stops at the shorter list, so a tag without a paired effect is ignored.
    for (size_t i = 0; i < impact_tags.size() && i < impact_effects.size(); ++i) {
        if (impact_tags[i] != o->tag()) continue;
        if (Entity* effect = impact_effects[i].get())
            world().copy_object(*effect, hit.point, Quat::look_rotation(hit.normal));
        // The first matching tag decides, even when its effect is empty.
        return;
    }
}

}  // namespace engine
