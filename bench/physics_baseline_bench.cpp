// The physics layer against bare Bullet doing the same work: each case runs once through our
// layer and then directly on a btDiscreteDynamicsWorld; the raw line prints ours / raw as "ratio".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "bench_worlds.h"
// Bullet, and our layer's shape builder and collider pose, so that both worlds hold the same
// volumes.
#include "platform/physics/physics_internal.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

using baseline::record_ours;
using baseline::report_ratio;
using baseline::timed_loop;

std::string case_key(const char* name, int64_t n) {
    return std::string(name) + "/" + std::to_string(n);
}

// A bare Bullet world and everything it holds. `ghosts` adds the pair callback trigger volumes
// need; the tuned setup leaves it out and skips the AABB update of objects that did not move.
struct RawWorld {
    explicit RawWorld(bool ghosts) {
        if (ghosts)
            broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
        dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver,
                                                             &configuration);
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
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    double accumulator = 0;
};

// ---- the test range, standing still ------------------------------------------------------

void each_entity(Entity& e, std::vector<Entity*>& out) {
    out.push_back(&e);
    for (const auto& c : e.children()) each_entity(*c, out);
}

Vec3 abs_scale(const Entity& e) {
    Vec3 s = e.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// The collider's volume as our layer builds it at its object's scale; null when refused.
std::unique_ptr<btCollisionShape> raw_shape(const Collider& c, RawWorld& raw) {
    if (!c.shape_problem().empty()) return nullptr;
    std::unique_ptr<btTriangleMesh> mesh;
    std::string problem;
    auto shape = make_shape(c.shape(), abs_scale(c.entity()), mesh, problem);
    if (mesh) raw.meshes.push_back(std::move(mesh));
    return shape;
}

btTransform world_pose(const Collider& c) { return collider_transform(c, abs_scale(c.entity())); }

// The range's collision objects rebuilt on bare Bullet: static colliders, trigger volumes,
// rigid bodies (a compound only where a body has more than one collider) and the player's
// capsule as a kinematic object.
struct RawRange {
    RawWorld raw{true};
    btCollisionObject* player = nullptr;
    const btConvexShape* capsule = nullptr;
    int colliders = 0;

    explicit RawRange(World& w) {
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
                    raw.objects.push_back(std::move(g));
                } else if (controller) {
                    auto o = std::make_unique<btCollisionObject>();
                    o->setCollisionShape(s);
                    o->setWorldTransform(world_pose(*c));
                    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                    o->setActivationState(DISABLE_DEACTIVATION);
                    raw.dynamics->addCollisionObject(o.get(), group::kinematic,
                                                     group::dynamic | group::trigger);
                    player = o.get();
                    capsule = static_cast<const btConvexShape*>(s);
                    raw.objects.push_back(std::move(o));
                } else {
                    raw.add_static(s, world_pose(*c));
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
        raw.add_body(raw.keep(std::move(compound)), body_pose, mass);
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

constexpr float idle_frame = 1.0f / 60.0f;

// One headless frame of the range at 1/60 s with the player standing still.
void BM_RangeIdleFrame(benchmark::State& state) {
    auto w = test_range();
    double per = timed_loop(state, [&] { w->step(idle_frame); });
    record_ours("range_idle", per);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RangeIdleFrame)->Unit(benchmark::kMicrosecond);

// The same Bullet work per frame: the steps the frame owes, the controller's sweep down onto
// the ground and its overlap test.
void BM_RangeIdleFrameRawBullet(benchmark::State& state) {
    auto w = test_range();
    RawRange r(*w);
    if (!r.player) {
        state.SkipWithError("the range has no character controller");
        return;
    }
    btVector3 at = r.player->getWorldTransform().getOrigin();
    btVector3 below = at - btVector3(0, 0.05f, 0);
    int64_t hits = 0;
    double per = timed_loop(state, [&] {
        r.raw.frame(idle_frame);
        CapsuleSweep sweep(at, below, r.player);
        r.raw.dynamics->convexSweepTest(r.capsule, btTransform(btQuaternion::getIdentity(), at),
                                        btTransform(btQuaternion::getIdentity(), below), sweep, 0);
        hits += sweep.hasHit();
        CapsuleContacts contacts;
        r.raw.dynamics->contactTest(r.player, contacts);
        benchmark::DoNotOptimize(contacts.count);
    });
    report_ratio(state, "range_idle", per);
    state.counters["objects"] = r.raw.dynamics->getNumCollisionObjects();
    state.counters["sweep_hits"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RangeIdleFrameRawBullet)->Unit(benchmark::kMicrosecond);

// ---- N bodies: static boxes, boxes resting on the ground, falling boxes ------------------

enum class Scene { static_boxes, resting, awake };

// Unit boxes on a square grid 1.5 apart, so that none touches another.
Vec3 grid_spot(int i, int n, float y) {
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    float half = 0.75f * static_cast<float>(side);
    return {1.5f * static_cast<float>(i % side) - half, y,
            1.5f * static_cast<float>(i / side) - half};
}

float start_height(Scene s) { return s == Scene::awake ? 50.0f : 0.5f; }
// Falling boxes start over every 2 s so that they stay in free fall.
constexpr int fall_steps = 100;
// Boxes placed at rest fall asleep within a few steps while Bullet's rest time before sleep is
// cut short (both worlds alike); it is put back before the timing starts.
constexpr int settle_steps = 20;
template <class Step>
void settle(Step&& step) {
    btScalar kept = gDeactivationTime;
    gDeactivationTime = 0.1f;
    for (int i = 0; i < settle_steps; ++i) step();
    gDeactivationTime = kept;
}
// Steps before the timing, so that the first one's building of the world stays out of it.
constexpr int warm_steps = 2;

// The ground under the grid: a static box whose top is at y = 0.
Vec3 ground_size(int n) {
    float side = 1.5f * std::ceil(std::sqrt(static_cast<float>(n))) + 4;
    return {side, 1, side};
}

struct OursCase {
    Scene scene;
    int n;
    std::unique_ptr<World> world;
    std::vector<Rigidbody*> bodies;
    int steps = 0;

    OursCase(Scene s, int count) : scene(s), n(count) {
        WorldOptions o;
        o.echo_log = false;
        o.services = app::game_services();
        world = std::make_unique<World>(std::move(o));
        if (s == Scene::resting) {
            Entity* ground = world->create_object("ground");
            ground->set_position({0, -0.5f, 0});
            ground->add_component<BoxCollider>()->size = ground_size(n);
        }
        for (int i = 0; i < n; ++i) {
            Entity* e = world->create_object("box");
            e->set_position(grid_spot(i, n, start_height(s)));
            e->add_component<BoxCollider>();
            if (s != Scene::static_boxes) bodies.push_back(e->add_component<Rigidbody>());
        }
        world->step(0.02f);
        if (s == Scene::resting) settle([this] { step(); });
        for (int i = 0; i < warm_steps; ++i) step();
    }
    void step() { physics_of(*world).fixed_step(*world); }
    void restart_fall() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->entity().set_position(
                grid_spot(static_cast<int>(i), n, start_height(scene)));
            bodies[i]->set_velocity({});
        }
    }
    int asleep() const {
        return static_cast<int>(std::count_if(bodies.begin(), bodies.end(),
                                              [](Rigidbody* b) { return b->is_sleeping(); }));
    }
};

// The same scene on bare Bullet with the tuned setup: statics as plain static collision
// objects, each body its own box shape, no AABB update for what did not move.
struct RawCase {
    Scene scene;
    int n;
    RawWorld raw{false};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<btRigidBody*> bodies;
    int steps = 0;

    RawCase(Scene s, int count) : scene(s), n(count) {
        if (s == Scene::resting) {
            Vec3 g = ground_size(n) * 0.5f;
            raw.add_static(raw.keep(std::make_unique<btBoxShape>(to_bt(g))),
                           btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        }
        for (int i = 0; i < n; ++i) {
            btTransform t(btQuaternion::getIdentity(), to_bt(grid_spot(i, n, start_height(s))));
            if (s == Scene::static_boxes) raw.add_static(&box, t);
            else bodies.push_back(raw.add_body(&box, t, 1));
        }
        step();
        if (s == Scene::resting) settle([this] { step(); });
        for (int i = 0; i < warm_steps; ++i) step();
    }
    void step() { raw.dynamics->stepSimulation(0.02f, 0, 0.02f); }
    void restart_fall() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody* b = bodies[i];
            b->setWorldTransform(
                btTransform(btQuaternion::getIdentity(),
                            to_bt(grid_spot(static_cast<int>(i), n, start_height(scene)))));
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            b->activate(true);
        }
    }
    int asleep() const {
        return static_cast<int>(std::count_if(
            bodies.begin(), bodies.end(),
            [](const btRigidBody* b) { return b->getActivationState() == ISLAND_SLEEPING; }));
    }
};

// The case a benchmark ran last, kept across its runs so that the world is built once per N.
template <class Case>
Case& cached(std::unique_ptr<Case>& slot, Scene s, int n) {
    if (!slot || slot->n != n) {
        slot.reset();
        slot = std::make_unique<Case>(s, n);
    }
    return *slot;
}

const char* scene_name(Scene s) {
    return s == Scene::static_boxes ? "static" : s == Scene::resting ? "resting" : "awake";
}

// One fixed step of the scene; falling boxes start over (outside the timing) every 2 s.
template <class Case>
void run_steps(benchmark::State& state, Case& c, bool ours) {
    double paused = 0;
    double per = timed_loop(state, [&] {
        if (c.scene == Scene::awake && ++c.steps % fall_steps == 0) {
            state.PauseTiming();
            auto start = Clock::now();
            c.restart_fall();
            paused += std::chrono::duration<double>(Clock::now() - start).count();
            state.ResumeTiming();
        }
        c.step();
    });
    per -= paused / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    std::string key = case_key(scene_name(c.scene), c.n);
    if (ours) record_ours(key, per);
    else report_ratio(state, key, per);
    if (c.scene == Scene::resting) state.counters["asleep"] = c.asleep();
    state.SetItemsProcessed(state.iterations() * c.n);
}

template <Scene S>
void BM_Ours(benchmark::State& state) {
    static std::unique_ptr<OursCase> slot;
    run_steps(state, cached(slot, S, static_cast<int>(state.range(0))), true);
}

template <Scene S>
void BM_Raw(benchmark::State& state) {
    static std::unique_ptr<RawCase> slot;
    run_steps(state, cached(slot, S, static_cast<int>(state.range(0))), false);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

// Each N runs ours, then raw, so that the raw line can give the ratio.
void BM_StaticBoxesStep(benchmark::State& s) { BM_Ours<Scene::static_boxes>(s); }
void BM_StaticBoxesStepRawBullet(benchmark::State& s) { BM_Raw<Scene::static_boxes>(s); }
void BM_RestingBodiesStep(benchmark::State& s) { BM_Ours<Scene::resting>(s); }
void BM_RestingBodiesStepRawBullet(benchmark::State& s) { BM_Raw<Scene::resting>(s); }
void BM_AwakeBodiesStep(benchmark::State& s) { BM_Ours<Scene::awake>(s); }
void BM_AwakeBodiesStepRawBullet(benchmark::State& s) { BM_Raw<Scene::awake>(s); }

BENCHMARK(BM_StaticBoxesStep)->Apply(sizes);
BENCHMARK(BM_StaticBoxesStepRawBullet)->Apply(sizes);
BENCHMARK(BM_RestingBodiesStep)->Apply(sizes);
BENCHMARK(BM_RestingBodiesStepRawBullet)->Apply(sizes);
BENCHMARK(BM_AwakeBodiesStep)->Apply(sizes);
BENCHMARK(BM_AwakeBodiesStepRawBullet)->Apply(sizes);

}  // namespace
