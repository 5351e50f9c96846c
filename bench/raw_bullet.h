// A scene's collision objects rebuilt on bare Bullet, and the Bullet queries a frame of ours made
// replayed on it: the bare-library baseline of a whole frame's physics. Ours records the queries
// (`PhysicsImpl::query_trace`); the replay asks Bullet the same questions through its own calls.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
// Bullet, and our layer's shape builder and collider pose, so that both worlds hold the same
// volumes.
#include "platform/physics/physics_internal.h"

namespace rawbullet {

using namespace engine;

// A bare Bullet world and everything it holds. `ghosts` adds the pair callback trigger volumes
// need; the tuned setup leaves it out and skips the AABB update of objects that did not move.
struct RawWorld {
    explicit RawWorld(bool ghosts) {
        if (ghosts)
            broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
        dynamics =
            std::make_unique<DynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
        dynamics->setGravity(btVector3(0, -9.81f, 0));
        dynamics->setForceUpdateAllAabbs(false);
    }
    ~RawWorld() {
        for (auto& o : objects) dynamics->removeCollisionObject(o.get());
        dynamics.reset();
    }
    btCollisionShape* keep(std::unique_ptr<btCollisionShape> s) {
        shapes.push_back(std::move(s));
        return shapes.back().get();
    }
    btCollisionObject* add_static(btCollisionShape* s, const btTransform& t) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(s);
        o->setWorldTransform(t);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->setActivationState(ISLAND_SLEEPING);
        o->setFriction(0.6f);
        dynamics->addCollisionObject(o.get(), group::static_, group::dynamic);
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    btRigidBody* add_body(btCollisionShape* s, const btTransform& t, float mass) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) s->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s, inertia);
        info.m_startWorldTransform = t;
        info.m_friction = 0.6f;
        auto b = std::make_unique<btRigidBody>(info);
        btRigidBody* raw = b.get();
        bool held = !(mass > 0);
        if (held) {
            raw->setCollisionFlags(raw->getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            raw->setActivationState(DISABLE_DEACTIVATION);
        }
        dynamics->addRigidBody(raw, held ? group::kinematic : group::dynamic,
                               held ? group::dynamic | group::trigger : -1);
        if (!held) {
            // Swept like ours once it moves more than its smallest half extent in a step.
            btVector3 lo, hi;
            s->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 ext = (hi - lo) * 0.5f;
            float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
            raw->setCcdMotionThreshold(smallest);
            raw->setCcdSweptSphereRadius(smallest * 0.8f);
        }
        objects.push_back(std::move(b));
        return raw;
    }
    // One frame of `frame` seconds: the 0.02 s steps it owes, as our world takes them.
    void frame(float frame_time) {
        accumulator += frame_time;
        while (accumulator + 1e-9 >= 0.02) {
            accumulator -= 0.02;
            dynamics->stepSimulation(0.02f, 0, 0.02f);
        }
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghost_pairs;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<DynamicsWorld> dynamics;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    double accumulator = 0;
};

inline void each_entity(Entity& e, std::vector<Entity*>& out) {
    out.push_back(&e);
    for (const auto& c : e.children()) each_entity(*c, out);
}

inline Vec3 abs_scale(const Entity& e) {
    Vec3 s = e.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// The collider's volume as our layer builds it at its object's scale; null when refused.
inline std::unique_ptr<btCollisionShape> raw_shape(const Collider& c, RawWorld& raw) {
    if (!c.shape_problem().empty()) return nullptr;
    std::unique_ptr<btTriangleMesh> mesh;
    std::string problem;
    auto shape = make_shape(c.shape(), abs_scale(c.entity()), mesh, problem);
    if (mesh) raw.meshes.push_back(std::move(mesh));
    return shape;
}

inline btTransform world_pose(const Collider& c) {
    return collider_transform(c, abs_scale(c.entity()));
}

// A scene's collision objects rebuilt on bare Bullet: static colliders, trigger volumes, rigid
// bodies (a compound only where a body has more than one collider) and every character
// controller's capsule as a kinematic object (`player`: the one on the object tagged "Player",
// else the last).
struct RawScene {
    RawWorld raw{true};
    // The raw object standing for each of our colliders.
    std::map<const Collider*, btCollisionObject*> object_of;
    btCollisionObject* player = nullptr;
    int colliders = 0;
    // The sphere overlaps' probe.
    btSphereShape ball{1};
    btCollisionObject probe;

    explicit RawScene(World& w) {
        probe.setCollisionShape(&ball);
        std::vector<Entity*> all;
        for (const auto& root : w.roots()) each_entity(*root, all);
        std::map<Rigidbody*, std::vector<Collider*>> bodies;
        for (Entity* e : all) {
            if (!e->active_in_tree()) continue;
            for (Collider* c : e->find_components<Collider>()) {
                if (!c->live()) continue;
                bool controller = dynamic_cast<CharacterController*>(c) != nullptr;
                Rigidbody* rb = c->attached_rigidbody();
                if (rb && rb->live() && !c->is_trigger && !controller &&
                    c->shape().kind != ShapeDesc::Kind::mesh) {
                    bodies[rb].push_back(c);
                    continue;
                }
                auto shape = raw_shape(*c, raw);
                if (!shape) continue;
                btCollisionShape* s = raw.keep(std::move(shape));
                ++colliders;
                if (c->is_trigger) {
                    auto g = std::make_unique<btGhostObject>();
                    g->setCollisionShape(s);
                    g->setWorldTransform(world_pose(*c));
                    g->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
                    raw.dynamics->addCollisionObject(g.get(), group::trigger,
                                                     group::dynamic | group::kinematic);
                    object_of[c] = g.get();
                    raw.objects.push_back(std::move(g));
                } else if (controller) {
                    auto o = std::make_unique<btCollisionObject>();
                    o->setCollisionShape(s);
                    o->setWorldTransform(world_pose(*c));
                    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                    o->setActivationState(DISABLE_DEACTIVATION);
                    raw.dynamics->addCollisionObject(o.get(), group::kinematic,
                                                     group::dynamic | group::trigger);
                    if (!player || e->has_tag("Player")) player = o.get();
                    object_of[c] = o.get();
                    raw.objects.push_back(std::move(o));
                } else {
                    object_of[c] = raw.add_static(s, world_pose(*c));
                }
            }
        }
        for (auto& [rb, list] : bodies) add_body(*rb, list);
    }

    void add_body(Rigidbody& rb, const std::vector<Collider*>& list) {
        const Entity& e = rb.entity();
        btTransform body_pose(to_bt(e.rotation()), to_bt(e.position()));
        float mass = rb.is_kinematic ? 0.0f : rb.mass;
        if (list.size() == 1) {
            auto shape = raw_shape(*list[0], raw);
            if (!shape) return;
            ++colliders;
            object_of[list[0]] =
                raw.add_body(raw.keep(std::move(shape)), world_pose(*list[0]), mass);
            return;
        }
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(list.size()));
        btTransform inverse = body_pose.inverse();
        for (Collider* c : list) {
            auto shape = raw_shape(*c, raw);
            if (!shape) continue;
            ++colliders;
            compound->addChildShape(inverse * world_pose(*c), raw.keep(std::move(shape)));
        }
        if (compound->getNumChildShapes() == 0) return;
        btRigidBody* made = raw.add_body(raw.keep(std::move(compound)), body_pose, mass);
        for (Collider* c : list) object_of[c] = made;
    }
};

// Closest hit of the player's capsule along its move, skipping the capsule itself.
struct CapsuleSweep : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    CapsuleSweep(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestConvexResultCallback(from, to), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(proxy);
    }
};

struct CapsuleContacts : btCollisionWorld::ContactResultCallback {
    int count = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        ++count;
        return 0;
    }
};
// The Bullet work of one traced frame on the raw scene: each query as ours asked it, a capsule's
// own query on the raw object standing for that controller.
inline void replay(RawScene& r, const std::vector<PhysicsImpl::TracedQuery>& queries) {
    using Kind = PhysicsImpl::TracedQuery::Kind;
    for (const auto& q : queries) {
        btTransform at(btQuaternion::getIdentity(), to_bt(q.from));
        btVector3 to = to_bt(q.to);
        btCollisionObject* self = r.player;
        if (q.a) {
            auto it = r.object_of.find(q.a);
            if (it != r.object_of.end()) self = it->second;
        }
        switch (q.kind) {
            case Kind::capsule_sweep: {
                if (!self) break;
                auto* capsule = static_cast<const btConvexShape*>(self->getCollisionShape());
                CapsuleSweep sweep(at.getOrigin(), to, self);
                r.raw.dynamics->convexSweepTest(
                    capsule, at, btTransform(btQuaternion::getIdentity(), to), sweep, 0);
                benchmark::DoNotOptimize(sweep.m_closestHitFraction);
                break;
            }
            case Kind::capsule_contacts: {
                if (!self) break;
                self->setWorldTransform(at);
                CapsuleContacts contacts;
                r.raw.dynamics->contactTest(self, contacts);
                benchmark::DoNotOptimize(contacts.count);
                break;
            }
            case Kind::ray: {
                btCollisionWorld::ClosestRayResultCallback ray(at.getOrigin(), to);
                r.raw.dynamics->rayTest(at.getOrigin(), to, ray);
                benchmark::DoNotOptimize(ray.m_closestHitFraction);
                break;
            }
            case Kind::trigger_pair: {
                auto ghost = r.object_of.find(q.a);
                auto other = r.object_of.find(q.b);
                if (ghost == r.object_of.end() || other == r.object_of.end()) break;
                CapsuleContacts contacts;
                r.raw.dynamics->contactPairTest(ghost->second, other->second, contacts);
                benchmark::DoNotOptimize(contacts.count);
                break;
            }
            case Kind::sphere: {
                r.ball.setUnscaledRadius(std::max(q.radius, 1e-4f));
                r.probe.setWorldTransform(at);
                CapsuleContacts contacts;
                r.raw.dynamics->contactTest(&r.probe, contacts);
                benchmark::DoNotOptimize(contacts.count);
                break;
            }
        }
    }
}

}  // namespace rawbullet
