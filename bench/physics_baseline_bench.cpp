// The physics layer against bare Bullet doing the same work: each case runs once through our
// layer and then directly on a Bullet dynamics world set up the same way (static objects asleep,
// no AABB update for what did not move, swept fast bodies without predictive contacts); the raw
// line prints ours / raw as "ratio". Ours also reports the heap allocations per step or frame.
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
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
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
    // The raw object standing for each of our colliders.
    std::map<const Collider*, btCollisionObject*> object_of;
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
                    player = o.get();
                    object_of[c] = o.get();
                    capsule = static_cast<const btConvexShape*>(s);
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

constexpr float idle_frame = 1.0f / 60.0f;

// ---- the test range, standing still and walking ------------------------------------------

constexpr int walk_frames = 120;

// The player stands still, or walks forward and to the side while turning and starts over from
// the same spot every `walk_frames` frames.
struct Walk {
    std::unique_ptr<World> world = test_range();
    Entity* player = world->find_path("Level/Player Root/Player");
    Vec3 start = player->position();
    Quat facing = player->rotation();
    int n = 0;
    explicit Walk(bool walking) {
        if (!walking) return;
        world->input().set_axis("Vertical", 1);
        world->input().set_axis("Horizontal", 0.3f);
        world->input().set_axis("Mouse X", 0.5f);
    }
    void frame() {
        if (n++ % walk_frames == 0) player->set_position_and_rotation(start, facing);
        world->step(idle_frame);
    }
};

// One headless frame of the range at 1/60 s with the player standing still or walking.
void range_frame(benchmark::State& state, bool walking, const char* key) {
    Walk walk(walking);
    for (int i = 0; i < walk_frames; ++i) walk.frame();
    double per = timed_loop(state, [&] { walk.frame(); });
    record_ours(key, per);
    const auto& renderers = walk.world->system<RenderScene>()->renderers();
    state.counters["renderers"] = static_cast<double>(renderers.size());
    state.counters["visible"] = static_cast<double>(
        std::count_if(renderers.begin(), renderers.end(), [](auto* r) { return r->is_visible(); }));
    state.SetItemsProcessed(state.iterations());
}

// The same Bullet work per frame: the steps the frame owes and the queries the frame made of
// Bullet in that frame of the walk (the controller's capsule sweeps and contact tests, the ray
// casts and sphere overlaps of the game's scripts, the trigger volumes' contact tests), recorded
// from a run of ours and replayed through Bullet's own queries.
void range_frame_raw(benchmark::State& state, bool walking, const char* key) {
    Walk walk(walking);
    PhysicsImpl& impl = physics_of(*walk.world).impl();
    std::vector<std::vector<PhysicsImpl::TracedQuery>> frames(walk_frames);
    for (int i = 0; i < walk_frames; ++i) walk.frame();
    for (auto& queries : frames) {
        impl.query_trace = &queries;
        walk.frame();
    }
    impl.query_trace = nullptr;
    RawRange r(*walk.world);
    if (!r.player) {
        state.SkipWithError("the range has no character controller");
        return;
    }
    btSphereShape ball(1);
    btCollisionObject probe;
    probe.setCollisionShape(&ball);
    size_t queries = 0;
    for (const auto& f : frames) queries += f.size();
    int i = 0;
    using Kind = PhysicsImpl::TracedQuery::Kind;
    double per = timed_loop(state, [&] {
        r.raw.frame(idle_frame);
        for (const auto& q : frames[static_cast<size_t>(i++ % walk_frames)]) {
            btTransform at(btQuaternion::getIdentity(), to_bt(q.from));
            btVector3 to = to_bt(q.to);
            switch (q.kind) {
                case Kind::capsule_sweep: {
                    CapsuleSweep sweep(at.getOrigin(), to, r.player);
                    r.raw.dynamics->convexSweepTest(
                        r.capsule, at, btTransform(btQuaternion::getIdentity(), to), sweep, 0);
                    benchmark::DoNotOptimize(sweep.m_closestHitFraction);
                    break;
                }
                case Kind::capsule_contacts: {
                    r.player->setWorldTransform(at);
                    CapsuleContacts contacts;
                    r.raw.dynamics->contactTest(r.player, contacts);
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
                    ball.setUnscaledRadius(std::max(q.radius, 1e-4f));
                    probe.setWorldTransform(at);
                    CapsuleContacts contacts;
                    r.raw.dynamics->contactTest(&probe, contacts);
                    benchmark::DoNotOptimize(contacts.count);
                    break;
                }
            }
        }
    });
    report_ratio(state, key, per);
    state.counters["objects"] = r.raw.dynamics->getNumCollisionObjects();
    state.counters["queries"] = static_cast<double>(queries) / walk_frames;
    state.SetItemsProcessed(state.iterations());
}

void BM_RangeIdleFrame(benchmark::State& s) { range_frame(s, false, "range_idle"); }
void BM_RangeIdleFrameRawBullet(benchmark::State& s) { range_frame_raw(s, false, "range_idle"); }
void BM_RangeWalkFrame(benchmark::State& s) { range_frame(s, true, "range_walk"); }
void BM_RangeWalkFrameRawBullet(benchmark::State& s) { range_frame_raw(s, true, "range_walk"); }
BENCHMARK(BM_RangeIdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeIdleFrameRawBullet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeWalkFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeWalkFrameRawBullet)->Unit(benchmark::kMicrosecond);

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
    // One whole frame of one fixed step: the physics step with everything else a frame does.
    void step() { world->step(0.02f); }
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

// ---- N renderers seen by a turning camera --------------------------------------------------

// Unit boxes on the grid with a mesh renderer each, and a camera above them that turns a little
// every frame: the visibility of every renderer is worked out again each frame.
struct RendererCase {
    int n;
    std::unique_ptr<World> world;
    Entity* eye = nullptr;
    int frames = 0;
    explicit RendererCase(int count) : n(count) {
        WorldOptions o;
        o.echo_log = false;
        o.services = app::game_services();
        world = std::make_unique<World>(std::move(o));
        for (int i = 0; i < n; ++i) {
            Entity* e = world->create_object("box");
            e->set_position(grid_spot(i, n, 0.5f));
            e->add_component<MeshRenderer>();
        }
        eye = world->create_object("eye");
        eye->set_position({0, 20, -20});
        eye->add_component<Camera>();
        world->step(0.02f);
    }
    void turn() { eye->set_euler_angles({30, static_cast<float>(frames++ % 360), 0}); }
};

void BM_RenderersFrame(benchmark::State& state) {
    static std::unique_ptr<RendererCase> slot;
    int n = static_cast<int>(state.range(0));
    if (!slot || slot->n != n) slot = std::make_unique<RendererCase>(n);
    RendererCase& c = *slot;
    double per = timed_loop(state, [&] {
        c.turn();
        c.world->step(0.02f);
    });
    record_ours(case_key("renderers", n), per);
    int visible = 0;
    for (MeshRenderer* r : c.world->system<RenderScene>()->renderers()) visible += r->is_visible();
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * n);
}

// The same culling on bare arrays: each box's world bounds from its position and the frustum
// test against the turning camera.
void BM_RenderersFrameRaw(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::vector<CullBox> boxes(static_cast<size_t>(n));
    std::vector<char> visible(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        boxes[static_cast<size_t>(i)] = {grid_spot(i, n, 0.5f), {0.5f, 0.5f, 0.5f}};
    int frames = 0;
    double per = timed_loop(state, [&] {
        Quat q = Quat::euler(30, static_cast<float>(frames++ % 360), 0);
        Mat4 vp = Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000) * Mat4::view({0, 20, -20}, q);
        Frustum f = Frustum::from(vp);
        for (size_t i = 0; i < boxes.size(); ++i) visible[i] = f.intersects(boxes[i]);
        benchmark::DoNotOptimize(visible.data());
    });
    report_ratio(state, case_key("renderers", n), per);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_RenderersFrame)->Apply(sizes);
BENCHMARK(BM_RenderersFrameRaw)->Apply(sizes);

}  // namespace
