// A frame of the first map, "Hra", while its five houses collapse at once (sinking, wobbling,
// their dust clouds and the bursts around them), beside the same map's quiet frame with every
// building standing. The quiet line prints collapsing / quiet as "ratio".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "menus/pref_keys.h"
#include "world/destrukce_domu.h"

namespace {

constexpr float frame_time = 0.02f;
constexpr int houses = 5;
// Frames timed per collapse: the houses sink for about 160 frames, so every timed frame is one
// of a collapse in full swing.
constexpr int frames_per_collapse = 120;

// Hra with mission 0's monsters out on their routes.
std::unique_ptr<engine::World> hra() {
    engine::WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(std::move(options));
    world->prefs().set_int(game::pref::mission, 0);
    world->load_scene_now("Hra");
    world->step_frames(200, frame_time);
    return world;
}

// Loads Hra afresh, fells its five houses in one frame and runs into the collapse.
void fell_the_houses(engine::World& world, benchmark::State& state) {
    world.load_scene_now("Hra");
    world.step_frames(200, frame_time);
    for (int n = 1; n <= houses; ++n) {
        engine::Entity* house = world.find_path("Level/Buildings/House " + std::to_string(n));
        if (!house) return state.SkipWithError("a house of Hra is missing");
        house->send_up("Damage", 1e6f);
    }
    world.step_frames(5, frame_time);
    for (auto* d : world.find_all<world::Destrukce_domu>()) {
        if (d->dead && d->state != world::Destrukce_domu::State::DESTROY)
            return state.SkipWithError("a felled house is not collapsing");
    }
}

void BM_HraFiveBuildingsCollapsing(benchmark::State& state) {
    auto world = hra();
    fell_the_houses(*world, state);
    int frames = 0;
    // The reloads between collapses are left out of the time and the allocations.
    double reload_seconds = 0;
    uint64_t reload_allocations = 0;
    double seconds = baseline::timed_loop(state, [&] {
        world->step(frame_time);
        if (++frames < frames_per_collapse) return;
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        uint64_t allocations = bench::allocations();
        fell_the_houses(*world, state);
        reload_allocations += bench::allocations() - allocations;
        reload_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames = 0;
        state.ResumeTiming();
    });
    double iterations =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs"] -= static_cast<double>(reload_allocations) / iterations;
    baseline::record_ours("hra_buildings", seconds - reload_seconds / iterations);
}
BENCHMARK(BM_HraFiveBuildingsCollapsing)->Unit(benchmark::kMicrosecond);

void BM_HraQuietFrame(benchmark::State& state) {
    auto world = hra();
    double seconds = baseline::timed_loop(state, [&] { world->step(frame_time); });
    baseline::report_ratio(state, "hra_buildings", seconds);
}
BENCHMARK(BM_HraQuietFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
