// The first map, "Hra", with 200 monsters under distance activation beside the 8-monster mission
// frame (mission 1: the same map, player and monster kind, its eight awake), at the shortest
// distances (quality 0) and the longest (5). The level makes the 200 itself from the mission's
// own template (holder, body with the agent, animated model; given its zapniObjekty when the
// template has none yet), at 200 spawn places spread over the walkable yard; the line of 200
// prints its frame over the mission frame as "ratio". The yard is 80 units across, so even the
// shortest far distance keeps most of the 200 awake.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "enemies/distance_activation.h"
#include "menus/pref_keys.h"
#include "platform/nav/nav_agent.h"
#include "player/player_controller.h"
#include "player/tags.h"

namespace {

using engine::Entity;
using engine::Vec3;

constexpr int mission = 1;  // eight monsters
constexpr float frame_time = 0.02f;

std::unique_ptr<engine::World> hra_world(int quality) {
    engine::WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(std::move(options));
    world->set_quality_level(quality);
    world->prefs().set_int(game::pref::mission, mission);
    return world;
}

// The mission's monster template.
Entity* mission_template(player::playercontroller& pc) {
    size_t kind = static_cast<size_t>(pc.dinoo.at(mission));
    return pc.dinoNaInst.at(kind).get();
}

// The template gets the holder the level's monsters will carry when it has none yet.
void add_holder(Entity& original) {
    if (original.find_component<enemies::zapniObjekty>()) return;
    auto* holder = original.add_component<enemies::zapniObjekty>();
    holder->VzdalenyObjekt = original.find_child("Body");
    holder->BlizkyObjekt = original.find_child("Body/Model");
}

// `count` spawn places on mesh points drawn over the yard, for the level to fill as it fills its
// own: one monster each, on the route nearest to it.
void give_spawn_places(engine::World& world, player::playercontroller& pc, int count) {
    Entity* group = world.create_object("Bench spawn places");
    engine::Random& random = world.random();
    pc.poleMist.clear();
    for (int tries = 0; static_cast<int>(pc.poleMist.size()) < count && tries < count * 20;
         ++tries) {
        Vec3 probe{random.range(-38.0f, 38.0f), 0, random.range(-38.0f, 38.0f)};
        engine::NavMeshHit hit;
        if (!engine::sample_nav_position(world, probe, hit, 2.0f)) continue;
        Entity* place = world.create_object("Place", group);
        place->set_position(hit.position);
        pc.poleMist.emplace_back(place);
    }
    pc.pole.at(mission) = static_cast<int>(pc.poleMist.size());
}

// "awake": monster bodies switched on (every mission monster); "shown": holders whose model is
// on as well.
void count_parts(benchmark::State& state, engine::World& world) {
    int shown = 0;
    for (auto* holder : world.find_all<enemies::zapniObjekty>())
        shown += holder->zaply && holder->zaply2 ? 1 : 0;
    state.counters["awake"] = static_cast<double>(world.all_tagged("Monster").size());
    state.counters["shown"] = shown;
}

void BM_HraMonsters(benchmark::State& state) {
    int monsters = static_cast<int>(state.range(0));
    int quality = static_cast<int>(state.range(1));
    auto world = hra_world(quality);
    world->load_scene_now("Hra");
    auto* pc = world->first_tagged(game::tag::player)->find_component<player::playercontroller>();
    Entity* original = mission_template(*pc);
    if (monsters == 8) {
        // The mission's eight stay awake wherever they stand.
        if (auto* holder = original->find_component<enemies::zapniObjekty>())
            holder->set_enabled(false);
    } else {
        add_holder(*original);
        give_spawn_places(*world, *pc, monsters);
    }
    // Past the boxes and the first weapon, with the monsters out on their routes and the
    // holders past their first checks.
    world->step_frames(200, frame_time);
    double seconds = baseline::timed_loop(state, [&] { world->step(frame_time); });
    // The mission frame runs first and is the measure of the 200.
    std::string key = "hra_mission_q" + std::to_string(quality);
    if (monsters == 8) {
        baseline::record_ours(key, seconds);
    } else {
        auto it = baseline::ours_seconds().find(key);
        if (it != baseline::ours_seconds().end() && it->second > 0)
            state.counters["ratio"] = seconds / it->second;
    }
    count_parts(state, *world);
}
BENCHMARK(BM_HraMonsters)
    ->Args({8, 0})
    ->Args({200, 0})
    ->Args({8, 5})
    ->Args({200, 5})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
