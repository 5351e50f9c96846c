// Physics components and queries: colliders (box, sphere, capsule, static triangle mesh),
// rigid bodies with forces, the character controller, ray casts and sphere overlaps. The
// simulation itself runs in PhysicsSystem on Bullet; nothing here names a Bullet type.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;
struct ColliderRecord;
struct BodyRecord;

// Layer masks: bit n selects objects on layer n.
constexpr uint32_t all_layers = 0xffffffffu;
inline uint32_t layer_bit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

// Whether a query reports trigger volumes; by default it looks through them.
enum class QueryTriggers { ignore, collide };

struct Bounds {
    Vec3 min;
    Vec3 max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return size() * 0.5f; }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
};

// What a collider's volume is, in its object's axes before scaling.
struct ShapeDesc {
    enum class Kind { box, sphere, capsule, mesh } kind = Kind::box;
    Vec3 center;
    Vec3 size{1, 1, 1};                           // box
    float radius = 0.5f;                          // sphere, capsule
    float height = 2;                             // capsule, end to end
    int direction = 1;                            // capsule axis: 0 x, 1 y, 2 z
    const std::vector<Vec3>* vertices = nullptr;  // mesh, three per triangle unless indexed
    const std::vector<int>* indices = nullptr;
};

// Each triangle of a mesh description (indexed, or three vertices each), unscaled.
template <class F>
void for_each_triangle(const ShapeDesc& d, F&& triangle) {
    if (!d.vertices) return;
    const auto& v = *d.vertices;
    if (d.indices && !d.indices->empty()) {
        const auto& idx = *d.indices;
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            triangle(v[static_cast<size_t>(idx[i])], v[static_cast<size_t>(idx[i + 1])],
                     v[static_cast<size_t>(idx[i + 2])]);
    } else {
        for (size_t i = 0; i + 2 < v.size(); i += 3) triangle(v[i], v[i + 1], v[i + 2]);
    }
}

// A capsule description's radius and end-to-end height at a scale: the radius takes the larger
// scale across its axis, the height the scale along it, and it is never shorter than its width.
struct ScaledCapsule {
    float radius = 0;
    float height = 0;
};
ScaledCapsule scaled_capsule(const ShapeDesc& d, Vec3 scale);

// Base of every collider. Switching it off (component or object) takes it out of the simulation
// and of every query, and so does a shape that cannot be built (see `shape_problem`) until it
// can. The layer is its object's layer.
class Collider : public Component {
public:
    static constexpr const char* class_label = "Collider";
    ~Collider() override;

    bool is_trigger = false;

    // World-space box around the volume.
    Bounds bounds() const;
    // The rigid body this collider moves with: its own object's or the nearest parent's.
    Rigidbody* attached_rigidbody() const;
    // Nearest point of the volume to `p` (p itself when inside), in world space.
    Vec3 closest_point(Vec3 p) const;

    virtual ShapeDesc shape() const = 0;
    // Empty when the shape can be built; otherwise what is wrong with it.
    std::string shape_problem() const;
    bool upright() const { return upright_; }
    // The simulation takes the volume's fields (and `is_trigger`) when the collider comes in;
    // after changing them on a collider that is already in, call this so that the next physics
    // step builds it again. A scale change of its object needs no call.
    void refresh_shape();
    void fields_changed() override { refresh_shape(); }

    void on_enable() override;
    void on_disable() override;

protected:
    friend class PhysicsSystem;
    friend struct PhysicsImpl;
    PhysicsSystem* system_ = nullptr;
    ColliderRecord* record_ = nullptr;
    // The volume stays upright whatever way its object faces (the character controller's).
    bool upright_ = false;
};

class BoxCollider : public Collider {
public:
    static constexpr const char* class_label = "BoxCollider";
    static void describe(ClassBuilder<BoxCollider>& b);
    Vec3 center;
    Vec3 size{1, 1, 1};
    ShapeDesc shape() const override;
};

class SphereCollider : public Collider {
public:
    static constexpr const char* class_label = "SphereCollider";
    static void describe(ClassBuilder<SphereCollider>& b);
    Vec3 center;
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

class CapsuleCollider : public Collider {
public:
    static constexpr const char* class_label = "CapsuleCollider";
    static void describe(ClassBuilder<CapsuleCollider>& b);
    Vec3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
    ShapeDesc shape() const override;
};

// A static triangle mesh: `vertices` three per triangle, or indexed by `indices` when given.
// It never moves with a rigid body.
class MeshCollider : public Collider {
public:
    static constexpr const char* class_label = "MeshCollider";
    static void describe(ClassBuilder<MeshCollider>& b);
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    ShapeDesc shape() const override;
};

enum class ForceMode { force, impulse };

// A body moved by the simulation (or, when kinematic, by its transform). Its colliders are the
// non-trigger colliders on its object and on children without a body of their own. Forces given
// between two physics steps act during the next one; impulses change the velocity at once.
class Rigidbody : public Component {
public:
    static constexpr const char* class_label = "Rigidbody";
    static void describe(ClassBuilder<Rigidbody>& b);
    ~Rigidbody() override;

    float mass = 1;  // from 1e-6 to 1e9; a dynamic body of any other mass is held in place
    float drag = 0;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    bool is_kinematic = false;

    void add_force(Vec3 force, ForceMode mode = ForceMode::force);
    void add_relative_force(Vec3 force, ForceMode mode = ForceMode::force);
    void add_torque(Vec3 torque, ForceMode mode = ForceMode::force);
    void add_relative_torque(Vec3 torque, ForceMode mode = ForceMode::force);
    void add_force_at_position(Vec3 force, Vec3 position, ForceMode mode = ForceMode::force);
    // A push away from `centre` of `strength` at the body's nearest surface point, falling off
    // linearly to nothing at `radius` (0: no falloff); the apparent centre sits
    // `upwards_modifier` lower, which lifts what it hits.
    void add_explosion_force(float strength, Vec3 centre, float radius, float upwards_modifier = 0,
                             ForceMode mode = ForceMode::force);

    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;  // radians per second
    void set_angular_velocity(Vec3 w);
    bool is_sleeping() const;
    void wake_up();

    // Forces and torques waiting for the next physics step, in world space.
    Vec3 pending_force() const { return force_; }
    Vec3 pending_torque() const { return torque_; }

    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsSystem;
    friend struct PhysicsImpl;
    bool check_finite(Vec3 v, const char* what) const;
    bool accepts_forces() const;
    // Something waits for the next step: forces, impulses or a velocity.
    void note_pending();
    PhysicsSystem* system_ = nullptr;
    BodyRecord* record_ = nullptr;
    Vec3 force_;
    Vec3 torque_;
    Vec3 impulse_;  // waiting until the body is built
    Vec3 angular_impulse_;
    Vec3 velocity_;  // last known, or set before the body is built
    Vec3 angular_velocity_;
    bool velocity_set_ = false;
};

// Which sides of the capsule touched something during a move.
enum CollisionFlags : int {
    collided_none = 0,
    collided_sides = 1,
    collided_above = 2,
    collided_below = 4
};

// An upright capsule moved only by `move`: it slides along colliders, climbs steps up to
// `step_offset` and slopes up to `slope_limit` degrees, and stops at everything else. Rigid
// bodies do not push it and it pushes nothing.
class CharacterController : public Collider {
public:
    static constexpr const char* class_label = "CharacterController";
    static void describe(ClassBuilder<CharacterController>& b);
    CharacterController() { upright_ = true; }

    float radius = 0.5f;
    float height = 2;
    Vec3 center;
    float step_offset = 0.3f;
    float slope_limit = 45;
    float skin_width = 0.02f;

    // Moves by `motion` (world units) and returns the sides that touched.
    int move(Vec3 motion);
    bool is_grounded() const { return grounded_; }
    int collision_flags() const { return flags_; }
    // The motion actually made in the last move divided by that frame's time.
    Vec3 velocity() const { return velocity_; }
    // Normal of the ground touched in the last move (zero when none).
    Vec3 ground_normal() const { return ground_normal_; }

    ShapeDesc shape() const override;

private:
    bool grounded_ = false;
    int flags_ = collided_none;
    Vec3 velocity_;
    Vec3 ground_normal_;
};

// A collision between two colliders, as one of them sees it: the other side and the contacts.
struct ContactPoint {
    Vec3 point;
    Vec3 normal;  // pointing from the other collider towards this one
    float separation = 0;
};

struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other side's body, if any
    Entity* entity = nullptr;
    Vec3 relative_velocity;
    std::vector<ContactPoint> contacts;
};

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Entity* entity() const { return collider ? &collider->entity() : nullptr; }
};

// Queries against the world's colliders as of now.
bool raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit& hit,
             float max_distance = std::numeric_limits<float>::infinity(),
             uint32_t layer_mask = all_layers, QueryTriggers triggers = QueryTriggers::ignore);
bool raycast(World& world, Vec3 origin, Vec3 direction,
             float max_distance = std::numeric_limits<float>::infinity(),
             uint32_t layer_mask = all_layers, QueryTriggers triggers = QueryTriggers::ignore);
// Every collider whose volume reaches within `radius` of `centre`, in a stable order (the order
// the colliders came into the simulation).
std::vector<Collider*> overlap_sphere(World& world, Vec3 centre, float radius,
                                      uint32_t layer_mask = all_layers,
                                      QueryTriggers triggers = QueryTriggers::ignore);

void register_physics_classes(ClassRegistry& registry);

}  // namespace engine
