// The physics layer's cost on the test range: ray casts, sphere overlaps, one character
// controller move, one player frame (movement, look, sway and head-bob) and a whole frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/game_setup.h"
#include "bench_worlds.h"
#include "platform/kit/headbob.h"
#include "platform/physics/physics.h"
#include "player/camera_rotate.h"
#include "player/player_controller.h"
#include "player/player_rotate.h"
#include "player/weapon_root.h"

namespace {

using namespace engine;

// Rays from head height in every direction over the range: walls, crates, ledge, open sky.
std::vector<std::pair<Vec3, Vec3>> rays(World& w, int n) {
    std::vector<std::pair<Vec3, Vec3>> out;
    for (int i = 0; i < n; ++i) {
        Vec3 from{w.random().range(-25.0f, 25.0f), 1.6f, w.random().range(-25.0f, 25.0f)};
        Vec3 dir{w.random().range(-1.0f, 1.0f), w.random().range(-0.5f, 0.3f),
                 w.random().range(-1.0f, 1.0f)};
        out.emplace_back(from, dir);
    }
    return out;
}

void BM_RaycastTestRange(benchmark::State& state) {
    auto w = test_range();
    auto table = rays(*w, 1024);
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        auto& [from, dir] = table[i++ & 1023];
        hits += raycast(*w, from, dir, hit, 100.0f);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastTestRange);

void BM_OverlapSphereTestRange(benchmark::State& state) {
    auto w = test_range();
    auto table = rays(*w, 1024);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        auto hits = overlap_sphere(*w, table[i++ & 1023].first, 3.0f);
        found += hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["colliders_found"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphereTestRange);

void BM_CharacterControllerMove(benchmark::State& state) {
    auto w = test_range();
    Entity* player = w->find_path("Level/Player Root/Player");
    auto* cc = player->find_component<CharacterController>();
    int n = 0;
    for (auto _ : state) {
        // Back and forth on open ground at walking speed with gravity's pull.
        float dir = (n++ / 60) % 2 ? -1.0f : 1.0f;
        cc->move({0.1f * dir, -0.006f, 0.08f * dir});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CharacterControllerMove)->Unit(benchmark::kMicrosecond);

// The player's own per-frame steps while walking and looking around: movement with its
// controller move, the two look components, the weapon sway and the head-bob.
void BM_PlayerFrame(benchmark::State& state) {
    auto w = test_range();
    Entity* player = w->find_path("Level/Player Root/Player");
    Entity* camera = w->find_path("Level/Player Root/Player/Camera");
    Entity* holder = w->find_path("Level/Player Root/Player/Camera/Weapon Root");
    auto* pc = player->find_component<player::playercontroller>();
    auto* turn = player->find_component<player::playerrotate>();
    auto* pitch = camera->find_component<player::camerarotate>();
    auto* sway = holder->find_component<player::WeaponRoot>();
    auto* bob = camera->find_component<HeadBob>();
    w->input().set_axis("Vertical", 1);
    w->input().set_axis("Horizontal", 0.3f);
    w->input().set_axis("Mouse X", 1);
    w->input().set_axis("Mouse Y", 0.2f);
    int n = 0;
    for (auto _ : state) {
        if (++n % 120 == 0) player->set_position({0, 0, 0});
        pc->update();
        turn->update();
        pitch->update();
        sway->late_update();
        bob->late_update();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

// A whole engine frame of the test range, physics steps included.
void BM_TestRangeFrame(benchmark::State& state) {
    auto w = test_range();
    w->input().set_axis("Vertical", 1);
    Entity* player = w->find_path("Level/Player Root/Player");
    int n = 0;
    for (auto _ : state) {
        if (++n % 120 == 0) player->set_position({0, 0, 0});
        w->step(0.02f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestRangeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
