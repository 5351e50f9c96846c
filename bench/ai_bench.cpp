// AI agents' ticks: N monsters, each in a state with a within-distance trigger and under a
// health trigger, one frame of the real loop; beside it the same decisions made directly on
// plain structs, whose line prints ours / raw as "ratio".
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "platform/ai/ai_agent.h"
#include "platform/core/json_text.h"

namespace {

std::unique_ptr<engine::World> herd(int count) {
    engine::WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(options);
    std::string objects = R"({"name": "Player", "tag": "Player", "position": [0, 0, 0]})";
    for (int i = 0; i < count; ++i) {
        objects += R"(, {"name": "M)" + std::to_string(i) + R"(", "position": [)" +
                   std::to_string(10 + i % 20) + ", 0, " + std::to_string(i / 20) +
                   R"(], "components": [{"class": "AIAgent", "fields": {
            "globalTriggers": [{"class": "HealthAtOrBelow", "target": "Dead"}],
            "states": [{"class": "Idle", "triggers": [
              {"class": "WithinDistance", "target": "Seek", "fields": {"distance": 5}}]},
              {"class": "Seek"}, {"class": "Dead"}]}}]})";
    }
    world->load_scene_json_now(engine::parse_json_text(R"({"objects": [)" + objects + "]}"),
                               "bench.json", "bench");
    world->step();
    world->log().clear();
    return world;
}

void BM_AgentsTick(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    auto world = herd(count);
    baseline::record_ours("agents" + std::to_string(count),
                          baseline::timed_loop(state, [&] { world->step(); }));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AgentsTick)->Arg(8)->Arg(64)->Arg(256);

// The raw line: the same two checks per monster on plain data, plus the empty frame of a world.
void BM_AgentsTickRaw(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    struct Monster {
        engine::Vec3 position;
        float health = 100;
        int state = 0;
    };
    std::vector<Monster> monsters(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        monsters[static_cast<size_t>(i)].position = {static_cast<float>(10 + i % 20), 0,
                                                     static_cast<float>(i / 20)};
    engine::WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(options);
    engine::Vec3 player{};
    double raw = baseline::timed_loop(state, [&] {
        for (Monster& m : monsters) {
            if (m.health <= 0) m.state = 2;
            else if (m.state == 0 && distance(m.position, player) < 5) m.state = 1;
        }
        benchmark::DoNotOptimize(monsters.data());
        world->step();
    });
    baseline::report_ratio(state, "agents" + std::to_string(count), raw);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AgentsTickRaw)->Arg(8)->Arg(64)->Arg(256);

}  // namespace
