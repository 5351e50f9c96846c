// Inside the physics service: the Bullet objects behind each collider and rigid body. Only the
// physics sources of the engine layer include this.
#pragma once

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/contact_set.h"
#include "platform/physics/physics_system.h"

namespace engine {

// Broadphase groups: which kinds of object Bullet pairs up at all.
namespace group {
constexpr int dynamic = 1;
constexpr int static_ = 2;
constexpr int kinematic = 4;
constexpr int trigger = 16;
constexpr int all = -1;
}  // namespace group

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform to_bt(Vec3 p, Quat q) { return btTransform(to_bt(q), to_bt(p)); }
inline bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// How far from the origin a collider or body may be, and how wide and how thin a collider's
// volume (and how far its centre's offset) once scaled: past these, contacts, inertia and
// bounding boxes no longer hold in single precision, and what is out there leaves the simulation.
constexpr float farthest = 1e5f;
// The farthest a body may travel in one step.
constexpr float max_step_travel = farthest / 10;
constexpr float widest = 1e5f;
constexpr float thinnest = 1e-4f;
// Every component a number no further than `limit` from 0.
inline bool within(Vec3 v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}
inline bool within_reach(Vec3 p) { return within(p, farthest); }
// A vector Bullet can work with: its components and its squared length are numbers.
inline bool usable(Vec3 v) { return finite(v) && std::isfinite(v.length_squared()); }
inline bool usable(const btVector3& v) { return usable(from_bt(v)); }
// The masses a body can be simulated with in single precision, its weight and the impulses of
// its contacts staying numbers; any other holds it where its transform puts it.
constexpr float lightest_mass = 1e-6f;
constexpr float heaviest_mass = 1e9f;
// Equal, or both not a number: a value left at NaN is no change.
inline bool same_number(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
inline bool same_numbers(Vec3 a, Vec3 b) {
    return same_number(a.x, b.x) && same_number(a.y, b.y) && same_number(a.z, b.z);
}

struct BodyRecord;

// Bullet's world without its predictive contacts: a fast body is swept to where it first touches
// and strikes with the speed it had, so that a hard impact reads as one. Bullet would otherwise
// slow it with a contact a step before it touches.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar) override {}
};

// What a Bullet collision object's user pointer leads back to. A rigid body's compound maps its
// child index to the collider through `children`.
struct ObjectTag {
    ColliderRecord* collider = nullptr;  // standalone collision objects
    BodyRecord* body = nullptr;          // rigid bodies
};

// The shape parameters a collider was built with, to notice changes.
struct ShapeKey {
    ShapeDesc::Kind kind = ShapeDesc::Kind::box;
    Vec3 center, size, scale;
    float radius = 0, height = 0;
    int direction = 1;
    size_t vertex_count = 0, index_count = 0;
    bool posed = true;  // its object's position and rotation are numbers
    bool operator==(const ShapeKey& o) const {
        return kind == o.kind && same_numbers(center, o.center) && same_numbers(size, o.size) &&
               same_numbers(scale, o.scale) && same_number(radius, o.radius) &&
               same_number(height, o.height) && direction == o.direction &&
               vertex_count == o.vertex_count && index_count == o.index_count && posed == o.posed;
    }
};

struct ColliderRecord {
    Collider* collider = nullptr;
    size_t slot = 0;        // index in PhysicsImpl::colliders
    uint64_t sequence = 0;  // the order colliders came in: stable query order
    ShapeKey key;
    bool built = false;    // a valid shape exists
    bool refused = false;  // the current key was refused (already logged)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    // Standalone: its own collision object (static collider, trigger, character controller).
    std::unique_ptr<btCollisionObject> object;
    ObjectTag tag;
    bool in_world = false;
    // Part of a rigid body's compound instead.
    BodyRecord* body = nullptr;
    // Pose of the collider's object as last given to Bullet.
    Vec3 position;
    Quat rotation;
    bool is_controller = false;
};

struct BodyRecord {
    Rigidbody* rigidbody = nullptr;
    size_t slot = 0;  // index in PhysicsImpl::bodies
    uint64_t sequence = 0;
    // A body of one collider at its own origin uses that collider's shape; any other has a
    // compound of its colliders.
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = nullptr;
    std::unique_ptr<btSphereShape> placeholder;  // a body without colliders still falls
    std::unique_ptr<btRigidBody> body;
    ObjectTag tag;
    std::vector<ColliderRecord*> children;  // by compound child index
    // Its colliders whose shape is refused: out of the compound until they are valid again.
    std::vector<ColliderRecord*> left_out;
    bool dirty = true;
    bool in_world = false;
    // Out of the simulation: every collider of it is refused, or its pose is not a number.
    bool lost = false;
    bool refused = false;  // unusable mass on a dynamic body: follows its transform instead
    bool kinematic = false;
    float built_mass = 0;
    // Forces, impulses or a velocity wait on the Rigidbody for the next step (set from the start,
    // for what was given before the body came in).
    bool pending = true;
    // The settings last given to Bullet: gravity on, drag and angular drag.
    bool settings_applied = false;
    bool gravity_applied = false;
    float drag_applied = NAN, angular_drag_applied = NAN;
    // Pose written to the object after the last step, to notice scripts moving it.
    Vec3 position;
    Quat rotation;
    // Velocity as the last step began: a contact's relative velocity is the one it struck with,
    // not what the solver left after resolving it.
    btVector3 velocity_before{0, 0, 0};
};

// A record's sequence rides on its collision object too (the two user indices), so that the
// contact bookkeeping reads nothing else.
inline void set_sequence(btCollisionObject& o, uint64_t sequence) {
    o.setUserIndex(static_cast<int>(static_cast<uint32_t>(sequence)));
    o.setUserIndex2(static_cast<int>(static_cast<uint32_t>(sequence >> 32)));
}

struct PhysicsImpl {
    explicit PhysicsImpl(World& w);
    ~PhysicsImpl();

    World& world;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghost_pairs;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<DynamicsWorld> dynamics;

    // Dense, in no particular order; a record knows its slot.
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    // The records of each object that has any, found when the object moves.
    struct Link {
        std::vector<ColliderRecord*> colliders;
        BodyRecord* body = nullptr;
    };
    std::unordered_map<const Entity*, Link> links;
    // Trigger volumes in the simulation, refreshed with the structure.
    std::vector<ColliderRecord*> triggers;
    int move_list = -1;
    uint64_t next_sequence = 1;
    // Anything that may change what belongs to what (a shape edited, a body coming in above
    // colliders already there): the next sync looks through the whole scene.
    bool structure_dirty = true;
    // Records that came in, or lost their body, since the last sync: the next sync settles just
    // these (a spent case or a grenade costs its own records, not the scene's). Kept in the
    // order they came; removed records leave them at once.
    std::vector<ColliderRecord*> unsettled_colliders;
    std::vector<BodyRecord*> unsettled_bodies;
    int64_t synced_frame = -1;

    // Trigger contacts of the last step: (trigger, other) by sequence, sorted.
    struct TriggerPair {
        SequencePair key;
        Ref<Collider> trigger;
        Ref<Collider> other;
        bool touching = false;
        bool entered = false;  // enter was delivered: later steps are stays
    };
    std::vector<TriggerPair> trigger_pairs;
    // Collision contacts by the two collision objects' sequences, and the step being delivered.
    ContactSet touching;
    uint64_t contact_step = 1;

    // Reused from step to step, so that a steady state allocates nothing.
    enum class TriggerKind { enter, stay, exit };
    struct TriggerEvent {
        TriggerKind kind;
        Ref<Collider> trigger, other;
    };
    std::vector<TriggerEvent> trigger_events;
    struct CollisionEvent {
        Ref<Collider> a, b;
        Collision for_a, for_b;
    };
    std::vector<CollisionEvent> collision_events;
    std::vector<ContactPoint> contact_scratch;
    std::vector<int> child_scratch;
    std::vector<Component*> component_scratch;

    // When set, every query the layer asks of Bullet is written here (a benchmark replays them on
    // bare Bullet): a character controller's capsule sweeps from `from` to `to` and contact tests
    // at `from` (the controller's collider in `a`), ray casts from `from` to `to`, sphere overlaps
    // of `radius` at `from`, and the contact test of a trigger volume with an object overlapping
    // it (colliders `a` and `b`).
    struct TracedQuery {
        enum class Kind { capsule_sweep, capsule_contacts, ray, sphere, trigger_pair } kind;
        Vec3 from, to;
        float radius = 0;
        const Collider* a = nullptr;
        const Collider* b = nullptr;
    };
    std::vector<TracedQuery>* query_trace = nullptr;

    // Reused query shapes.
    btSphereShape query_sphere{1};
    btCollisionObject query_object;

    void sync();
    void sync_everything();
    void settle_unsettled();
    // Wakes the bodies whose boxes touch the object's, grown by a little.
    void wake_around(const btCollisionObject& object);
    bool has_unsettled() const { return !unsettled_colliders.empty() || !unsettled_bodies.empty(); }
    // Whether any collider under `o` (itself included) was settled before: a body coming in
    // above it takes it over, which the whole-scene sync sorts out.
    bool settled_collider_under(const Entity& o) const;
    void sync_if_needed();
    void watch(Entity& e, ColliderRecord* c, BodyRecord* b);
    void unwatch(Entity& e, ColliderRecord* c, BodyRecord* b);
    // False when the collider's shape must be built again (a full sync follows).
    bool sync_moved_collider(ColliderRecord& r);
    void sync_body(BodyRecord& b);
    void sync_settings(BodyRecord& b);
    bool body_changed(const BodyRecord& b) const;
    template <class F>
    void for_each_component(Entity& o, F&& call);
    void build_collider(ColliderRecord& r, const ShapeKey& key);
    void place_standalone(ColliderRecord& r, Vec3 position, Quat rotation);
    void attach(ColliderRecord& r, BodyRecord* want);
    void detach(ColliderRecord& r);
    BodyRecord* body_wanted(const ColliderRecord& r);
    bool can_simulate(const BodyRecord& b) const;
    void take_out(BodyRecord& b);
    void rebuild_body(BodyRecord& b);
    void remove_body_from_world(BodyRecord& b);
    void remove_standalone(ColliderRecord& r);
    void apply_settings(BodyRecord& b);
    void sync_body_pose(BodyRecord& b);
    void write_back_bodies();
    void apply_pending(BodyRecord& b);
    void check_motion(BodyRecord& b, float dt);
    void deliver_triggers();
    void deliver_collisions();

    Collider* collider_of(const btCollisionObject* o, int child) const;
    uint64_t sequence_of(const btCollisionObject* o) const;
    bool standalone_for(const ColliderRecord& r) const { return !r.body; }
};

// Pose of a collider's volume in the world: its object's transform with the scaled centre.
btTransform collider_transform(const Collider& c, Vec3 scale);
// Bullet shape for a description at a scale; null with `problem` set when refused.
std::unique_ptr<btCollisionShape> make_shape(const ShapeDesc& d, Vec3 scale,
                                             std::unique_ptr<btTriangleMesh>& mesh,
                                             std::string& problem);

}  // namespace engine
