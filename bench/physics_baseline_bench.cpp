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
#include "raw_bullet.h"

namespace {

using namespace engine;
using rawbullet::RawScene;
using rawbullet::RawWorld;
using Clock = std::chrono::steady_clock;

using baseline::record_ours;
using baseline::report_ratio;
using baseline::timed_loop;

std::string case_key(const char* name, int64_t n) {
    return std::string(name) + "/" + std::to_string(n);
}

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
    RawScene r(*walk.world);
    if (!r.player) {
        state.SkipWithError("the range has no character controller");
        return;
    }
    size_t queries = 0;
    for (const auto& f : frames) queries += f.size();
    int i = 0;
    double per = timed_loop(state, [&] {
        r.raw.frame(idle_frame);
        rawbullet::replay(r, frames[static_cast<size_t>(i++ % walk_frames)]);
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
