// Any run of changes made while the game runs (collider sizes, scales, poses, masses, drags,
// velocities, pushes, character moves and settings, switching things off, reparenting) and the
// steps and queries between them never crash the physics or reach Bullet as not-a-number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz_support.h"
#include "platform/physics/physics_internal.h"

namespace {

using namespace engine;

// Decodes the input bytes into up to 64 operations on a fixed set of objects in one static world.
// The entry point empties that world, builds a Range, steps it once, then hands a Bytes cursor to
// Range::change until the input or the limit is used up. Operation 15 steps the world and runs
// check_bullet, as the entry point does once more at the end; a broken check traps. The world owns
// the objects, and the lists in Range are raw pointers to them, good only until the next input
// clears the world.
constexpr float inf = std::numeric_limits<float>::infinity();
// Sound values, the edges of what can be simulated, and what lies past them.
constexpr float values[] = {1,      0.5f,   2,      0,      -1,   NAN,    inf,   -inf,
                            1e38f,  3e38f,  1e19f,  1e-6f,  1e9f, 1e-45f, 0.02f, 10,
                            9.9e4f, 1.1e5f, 1e-4f,  9e-5f,  1e6f, -1e19f, 1e30f, 0.3f,
                            5e4f,   -5e4f,  1e-30f, 1.5e9f, 90,   -0.25f, 4e-6f, 1e12f};

// Reads the input a byte at a time; past its end every read is 0.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
    // The table has 32 entries, so byte 37 gives index 5, NAN. An exhausted input reads 0 and so
    // yields values[0], which is 1.
    float value() { return values[next() % std::size(values)]; }
    Vec3 vector() {
        // Separate declarators and a braced list are both evaluated left to right, so bytes 0, 1,
        // 2 give x = 1, y = 0.5, z = 2.
        float x = value(), y = value();
        return {x, y, value()};
    }
};

// A bad number in the rotation can sit beside a sound origin, so the three basis rows are checked
// as well.
bool finite_pose(const btTransform& t) {
    const btMatrix3x3& m = t.getBasis();
    return finite(from_bt(t.getOrigin())) && finite(from_bt(m[0])) && finite(from_bt(m[1])) &&
           finite(from_bt(m[2]));
}

// Everything in Bullet's world has a pose and velocities that are numbers.
void check_bullet(World& w) {
    PhysicsImpl& physics = physics_of(w).impl();
    // The dense records know their slots.
    for (size_t i = 0; i < physics.colliders.size(); ++i) {
        const auto& r = physics.colliders[i];
        if (r->slot != i) __builtin_trap();
        // A record outside Bullet's world is held to its slot only; its pose is not looked at.
        if (r->in_world && !finite_pose(r->object->getWorldTransform())) __builtin_trap();
    }
    for (size_t i = 0; i < physics.bodies.size(); ++i) {
        const auto& r = physics.bodies[i];
        if (r->slot != i) __builtin_trap();
        if (!r->in_world) continue;
        const btRigidBody& body = *r->body;
        if (!finite_pose(body.getWorldTransform()) || !finite(from_bt(body.getLinearVelocity())) ||
            !finite(from_bt(body.getAngularVelocity())))
            __builtin_trap();
    }
}

// A small range: ground, two bodies (one with its colliders on children), a trigger, a static
// mesh and a character controller.
struct Range {
    World& w;
    // Nothing in change() destroys an object, so these pointers hold for the whole input.
    std::vector<Entity*> objects;
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    CharacterController* hero = nullptr;

    // The position is set last, so it is applied to an object that already has its parent.
    Entity* add(const char* name, Vec3 at, Entity* parent = nullptr) {
        Entity* o = w.create_object(name);
        if (parent) o->set_parent(parent);
        o->set_position(at);
        objects.push_back(o);
        return o;
    }
    // C must convert to Collider, as CharacterController does, because the pointer also joins the
    // list that change() picks from.
    template <class C>
    C* collider(Entity* o) {
        C* c = o->add_component<C>();
        colliders.push_back(c);
        return c;
    }

    explicit Range(World& world) : w(world) {
        collider<BoxCollider>(add("Ground", {0, -0.5f, 0}))->size = {40, 1, 40};
        Entity* crate = add("Crate", {0, 0.5f, 3});
        collider<BoxCollider>(crate);
        bodies.push_back(crate->add_component<Rigidbody>());
        Entity* cart = add("Cart", {2, 1, 0});
        bodies.push_back(cart->add_component<Rigidbody>());
        collider<BoxCollider>(add("Wheel", {2, 0.5f, 0}, cart));
        collider<SphereCollider>(add("Lid", {2, 1.5f, 0}, cart));
        collider<CapsuleCollider>(add("Pole", {2, 2.5f, 0}, cart));
        BoxCollider* zone = collider<BoxCollider>(add("Zone", {-2, 1, 0}));
        zone->is_trigger = true;
        zone->size = {2, 2, 2};
        // The seventh collider added, hence index 6, which operation 13 casts to MeshCollider
        // unchecked. Adding or removing a collider above this line would break that cast.
        MeshCollider* ramp = collider<MeshCollider>(add("Ramp", {-4, 0, 4}));
        // Two triangles with their shared corners repeated, rising from y = 0 at z = 0 to y = 1 at
        // z = 2. The indices are not set here; operation 13 may fill them.
        ramp->vertices = {{0, 0, 0}, {2, 0, 0}, {0, 1, 2}, {2, 0, 0}, {2, 1, 2}, {0, 1, 2}};
        Entity* player = add("Hero", {0, 0, -3});
        hero = collider<CharacterController>(player);
        hero->center = {0, 1, 0};
    }

    // The list must not be empty, since its size is the divisor; the constructor fills all three.
    // With eight colliders, byte 10 picks index 2, the wheel's box.
    template <class T>
    T& pick(std::vector<T*>& list, Bytes& in) {
        return *list[in.next() % list.size()];
    }

    // Spends one byte on the operation and then as many as its arguments need. Bytes 3, 1, 5, 0, 2
    // move the crate to (NAN, 1, 2): operation 3, object 1, then three table values.
    void change(Bytes& in) {
        uint8_t op = in.next();
        switch (op % 16) {
            case 0:
                // A pick that is not a box ends the operation after two bytes, leaving the
                // vector's bytes for the next one.
                if (auto* b = dynamic_cast<BoxCollider*>(&pick(colliders, in))) {
                    b->size = in.vector();
                    b->refresh_shape();
                }
                break;
            case 1: {
                Collider& c = pick(colliders, in);
                float v = in.value();
                if (auto* s = dynamic_cast<SphereCollider*>(&c)) s->radius = v;
                if (auto* k = dynamic_cast<CapsuleCollider*>(&c))
                    (in.next() & 1 ? k->radius : k->height) = v;
                if (auto* k = dynamic_cast<CharacterController*>(&c))
                    (in.next() & 1 ? k->radius : k->height) = v;
                // Also reached when the pick was a box or a mesh and no field changed, so a
                // refresh without a change is exercised too.
                c.refresh_shape();
                break;
            }
            case 2: pick(objects, in).set_local_scale(in.vector()); break;
            case 3: pick(objects, in).set_position(in.vector()); break;
            case 4: pick(objects, in).set_euler_angles(in.vector()); break;
            case 5: {
                Rigidbody& b = pick(bodies, in);
                float v = in.value();
                switch (in.next() % 3) {
                    case 0: b.mass = v; break;
                    case 1: b.drag = v; break;
                    default: b.angular_drag = v; break;
                }
                break;
            }
            case 6: {
                Rigidbody& b = pick(bodies, in);
                Vec3 v = in.vector();
                // The mode byte is spent even when the choice below is a velocity, which has no
                // use for it.
                ForceMode mode = in.next() & 1 ? ForceMode::impulse : ForceMode::force;
                switch (in.next() % 6) {
                    case 0: b.set_velocity(v); break;
                    case 1: b.set_angular_velocity(v); break;
                    case 2: b.add_force(v, mode); break;
                    case 3: b.add_torque(v, mode); break;
                    case 4: b.add_force_at_position(v, in.vector(), mode); break;
                    default: b.add_explosion_force(v.x, in.vector(), v.y, v.z, mode); break;
                }
                break;
            }
            case 7: hero->move(in.vector()); break;
            case 8: {
                float v = in.value();
                switch (in.next() % 4) {
                    case 0: hero->step_offset = v; break;
                    case 1: hero->skin_width = v; break;
                    case 2: hero->slope_limit = v; break;
                    default: hero->center = in.vector(); break;
                }
                hero->refresh_shape();
                break;
            }
            case 9: {
                Collider& c = pick(colliders, in);
                // An odd byte flips enabled and an even one flips the trigger flag. Flipping lets
                // a later operation undo an earlier one, and the refresh below also runs on a
                // collider just disabled.
                if (in.next() & 1) c.set_enabled(!c.enabled());
                else c.is_trigger = !c.is_trigger;
                c.refresh_shape();
                break;
            }
            case 10: {
                Rigidbody& b = pick(bodies, in);
                if (in.next() & 1) b.set_enabled(!b.enabled());
                else b.is_kinematic = !b.is_kinematic;
                break;
            }
            case 11: {
                Entity& o = pick(objects, in);
                o.set_active(!o.active_self());
                break;
            }
            case 12: {
                Entity& o = pick(objects, in);
                Entity& to = pick(objects, in);
                // Refusing the object itself and its descendants keeps the tree free of cycles:
                // the cart cannot go under its own wheel. An odd byte attaches, an even one
                // detaches to the root.
                if (&o != &to && !to.is_child_of(&o)) o.set_parent(in.next() & 1 ? &to : nullptr);
                break;
            }
            case 13: {
                auto& mesh = static_cast<MeshCollider&>(*colliders[6]);
                uint8_t n = in.next();
                // An odd byte resizes to 0 to 8 vertices, so the mesh can become empty; an even
                // byte then has no vertex to overwrite and must skip the modulo by size.
                if (n & 1) mesh.vertices.resize(n % 9);
                else if (!mesh.vertices.empty())
                    mesh.vertices[n % mesh.vertices.size()] = in.vector();
                // The indices may point past the vertices: n = 11 leaves 11 % 9 = 2 vertices and
                // still sets index 2.
                if (n & 2) mesh.indices = {0, 1, 2};
                mesh.refresh_shape();
                break;
            }
            case 14: {
                RaycastHit hit;
                raycast(w, in.vector(), in.vector(), hit, in.value());
                overlap_sphere(w, in.vector(), in.value(), all_layers, QueryTriggers::collide);
                break;
            }
            default:
                // Runs one to four frames and checks straight after them, so a trap points at the
                // changes made since the last step.
                w.step_frames(1 + in.next() % 4, 0.02f);
                check_bullet(w);
                break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One world for every input (a new one costs more than the run); each input starts from a
    // fresh range in it. A finding replays on its own in a fresh process.
    static std::unique_ptr<World> world = fuzz_support::quiet_world();
    while (!world->roots().empty()) world->destroy_at_once(world->roots().back().get());
    world->log().clear();
    Range range(*world);
    world->step(0.02f);
    Bytes in{data, size};
    // The end is tested only between operations, so one begun on the last byte reads zeros: a
    // final 2 sets the ground's scale to (1, 1, 1).
    for (int changes = 0; !in.done() && changes < 64; ++changes) range.change(in);
    // Simulates the changes made since the last operation 15, and gives an input without one its
    // check.
    world->step_frames(3, 0.02f);
    check_bullet(*world);
    return 0;
}
