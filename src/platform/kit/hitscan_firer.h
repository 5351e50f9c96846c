// The first-person weapon kit's hit-scan firer: on "fire" it casts its rays from its object along
// the forward axis with a random spread, pushes rigid bodies it hits, sends "Damage" up from the
// hit collider and leaves an impact effect chosen by the hit object's tag.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"

namespace engine {

struct RaycastHit;

class HitscanFirer : public Component {
public:
    static constexpr const char* class_label = "HitscanFirer";
    static void describe(ClassBuilder<HitscanFirer>& b);

    // Rays one shot may cast: every ray is a physics query, so a count is a cost per shot.
    static constexpr int max_projectile_count = 64;

    // The five settings the weapon writes.
    float spread = 0.02f;
    float damage = 50;
    float range = 100;
    float force = 500;
    int projectile_count = 1;
    // Layers the rays test (a bit per layer; -1 for all).
    int layer_mask = -1;
    // Impact effect templates by the tag of the hit object; tags without an entry leave none.
    std::vector<std::string> impact_tags;
    std::vector<Ref<Entity>> impact_effects;

    void fire();
    void fireMelee();

    // Rays cast by the last "fire" or "fireMelee", for tests and the debug overlay.
    struct Shot {
        Vec3 origin;
        Vec3 direction;
        bool hit = false;
        Vec3 point;
    };
    const std::vector<Shot>& last_shots() const { return last_shots_; }

private:
    void cast(float ray_spread, float reach, float push, float ray_damage);
    void place_impact(const RaycastHit& hit);
    std::vector<Shot> last_shots_;
};

}  // namespace engine
