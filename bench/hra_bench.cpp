// One frame of the first map, "Hra", headless with its monsters patrolling: missions 3, 0 and 1
// fill it with 5, 7 and 8 monsters. A whole scene's frame has no bare-library counterpart, so
// there is no baseline line.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_setup.h"
#include "menus/pref_keys.h"

namespace {

void BM_HraFrame(benchmark::State& state) {
    engine::WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(std::move(options));
    world->prefs().set_int(game::pref::mission, static_cast<int>(state.range(0)));
    world->load_scene_now("Hra");
    // Past the boxes and the first weapon, with the monsters out on their routes.
    world->step_frames(200, 0.02f);
    for (auto _ : state) world->step(0.02f);
    state.counters["monsters"] = static_cast<double>(world->all_tagged("Monster").size());
}
BENCHMARK(BM_HraFrame)->Arg(3)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
