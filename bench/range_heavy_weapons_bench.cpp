// One frame of the test range with the heaviest weapons in hand, beside the same frame with the
// pistol: the minigun spun up and firing every frame it can, and the flame thrower burning at a
// target in reach (its damage volume, particles and looping sound on). Each heavy case prints its
// time over the pistol frame's as "ratio".
#include <benchmark/benchmark.h>

#include <string>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "platform/core/world.h"
#include "platform/kit/flame_thrower.h"
#include "weapons/generic_shooter.h"
#include "weapons/minigun.h"

namespace {

using namespace engine;

constexpr const char* holder = "Level/Player Root/Player/Camera/Weapon Root/";
constexpr float frame_time = 0.02f;
// Weapon indices of the weapon table.
constexpr int pistol_index = 0;
constexpr int flame_index = 20;
constexpr int minigun_index = 21;

// The range with `index` drawn from slot 0, the trigger held, past the draw (and the spin-up).
std::unique_ptr<World> range_with(int index, Vec3 feet) {
    WorldOptions options;
    options.echo_log = false;
    auto w = app::make_world(options);
    w->prefs().set_int("firstweapon", index);
    w->prefs().set_int("secondweapon", index == 2 ? 1 : 2);
    w->prefs().set_int("thirdweapon", 4);
    w->load_scene_now("test_range");
    w->find_path("Level/Player Root/Player")->set_position(feet);
    w->step_frames(200, frame_time);
    w->touch().hold("Shoot");
    w->step_frames(100, frame_time);
    return w;
}

// `busy` tells that the weapon in hand is firing or burning, after the warm-up and at the end.
template <class Refill, class Busy>
void range_frame(benchmark::State& state, int index, const char* object, Vec3 feet, Refill refill,
                 Busy busy) {
    auto w = range_with(index, feet);
    Entity* weapon = w->find_path(std::string(holder) + object);
    if (!weapon || !weapon->active_in_tree() || !busy(*weapon)) {
        state.SkipWithError("the weapon is not drawn and firing");
        return;
    }
    double seconds = baseline::timed_loop(state, [&] {
        refill(*weapon);
        w->step(frame_time);
    });
    if (!busy(*weapon)) state.SkipWithError("the weapon stopped firing");
    if (index == pistol_index) {
        baseline::record_ours("range_pistol", seconds);
    } else {
        auto it = baseline::ours_seconds().find("range_pistol");
        if (it != baseline::ours_seconds().end() && it->second > 0)
            state.counters["ratio"] = seconds / it->second;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RangeFramePistolFiring(benchmark::State& state) {
    range_frame(
        state, pistol_index, "arms@pistol", {0, 0, 0},
        [](Entity& e) {
            auto* g = e.find_component<weapons::genericShooter>();
            g->currentammo = 12;
            g->ammo = 1000;
        },
        [](Entity& e) { return e.find_component<weapons::genericShooter>()->canfire; });
}

void BM_RangeFrameMinigunFiring(benchmark::State& state) {
    range_frame(
        state, minigun_index, "arms@minigun", {0, 0, 0},
        [](Entity& e) {
            auto* g = e.find_component<weapons::minigun>();
            g->currentammo = 150;
            g->ammo = 1000;
        },
        [](Entity& e) { return e.find_component<weapons::minigun>()->canfire; });
}

// Close enough to the target ahead for the flame to reach it.
void BM_RangeFrameFlameThrowerBurning(benchmark::State& state) {
    range_frame(
        state, flame_index, "arms@flamethrower", {0, 0, 9.8f},
        [](Entity& e) { e.find_component<FlameThrower>()->ammo = 150; },
        [](Entity& e) { return e.find_component<FlameThrower>()->burning(); });
}

BENCHMARK(BM_RangeFramePistolFiring)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeFrameMinigunFiring)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeFrameFlameThrowerBurning)->Unit(benchmark::kMicrosecond);

}  // namespace
