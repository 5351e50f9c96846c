// One frame of the test range in a fight: the pistol firing every frame it can and a grenade
// in flight (thrown again as soon as the last one has gone off).
#include <benchmark/benchmark.h>

#include "app/game_setup.h"
#include "platform/core/world.h"
#include "weapons/generic_shooter.h"

namespace {

using namespace engine;

void BM_RangeFramePistolAndGrenade(benchmark::State& state) {
    WorldOptions options;
    options.echo_log = false;
    auto w = app::make_world(options);
    w->prefs().set_int("firstweapon", 0);
    w->prefs().set_int("secondweapon", 2);
    w->prefs().set_int("thirdweapon", 4);
    w->load_scene_now("test_range");
    // Past the first switch and the pistol's draw.
    w->step_frames(200, 0.02f);
    auto* gun = w->find_path("Level/Player Root/Player/Camera/Weapon Root/arms@pistol")
                    ->find_component<weapons::genericShooter>();
    if (!gun || !gun->entity().active_in_tree()) {
        state.SkipWithError("the pistol is not drawn");
        return;
    }
    w->input().hold_button("Jump");
    int64_t grenades = 0;
    for (auto _ : state) {
        gun->currentammo = 12;
        gun->ammo = 1000;
        // The throw starts in a gap between two shots, when no animation of the pistol plays.
        if (w->all_tagged("Grenade").empty() && !gun->retract) {
            gun->granat();
            if (gun->retract) ++grenades;
        }
        w->step(0.02f);
    }
    state.counters["grenades"] = static_cast<double>(grenades);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RangeFramePistolAndGrenade)->Unit(benchmark::kMicrosecond);

}  // namespace
