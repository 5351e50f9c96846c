// The physics service of a world: keeps Bullet's collision world in step with the colliders and
// rigid bodies of the scene, advances it at the world's fixed steps and delivers the trigger and
// collision events. Bullet stays behind the Impl.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace engine {

struct PhysicsImpl;

class PhysicsSystem : public EngineSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    void fixed_step(World& world) override;

    Vec3 gravity() const;
    void set_gravity(Vec3 g);
    // Brings the collision world up to date with the scene's transforms now; queries do this by
    // themselves once a frame and after any collider or body came or went.
    void sync_transforms();

    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
                 uint32_t layer_mask, QueryTriggers triggers);
    std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, uint32_t layer_mask,
                                          QueryTriggers triggers);

    // Called by the components.
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void add_body(Rigidbody& b);
    void remove_body(Rigidbody& b);
    // Moves a character controller's capsule; returns the sides it touched, and the motion it
    // made and the ground it stands on through the out parameters.
    int move_character(CharacterController& cc, Vec3 motion, Vec3& moved, Vec3& ground_normal);
    PhysicsImpl& impl() { return *impl_; }

private:
    std::unique_ptr<PhysicsImpl> impl_;
};

// The world's physics service (installed in every world).
PhysicsSystem& physics_of(World& world);

}  // namespace engine
