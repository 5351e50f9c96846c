// Navigation on an 80 x 80 walled yard with boxes: the mesh built from scratch and read from its
// cache, a path query, and eight agents walking; each beside the same work done directly on
// Recast and Detour, whose line prints ours / raw as "ratio".
#include <benchmark/benchmark.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"

namespace {

using namespace engine;

using baseline::record_ours;
using baseline::report_ratio;
using baseline::timed_loop;

// The process id in the name keeps runs going on at the same time out of each other's files. Both
// cache benchmarks of one process share the folder, so each removes it at its end and the next one
// starts without it.
std::filesystem::path bench_cache_folder() {
    return std::filesystem::temp_directory_path() /
           ("sixtyhunts_nav_bench_" + std::to_string(::getpid()));
}

// Size is the full extent and the position is the centre, so a box standing on the floor sits at
// half its height.
void box(World& w, Vec3 centre, Vec3 size) {
    Entity* o = w.create_object("Box");
    o->set_position(centre);
    o->add_component<BoxCollider>()->size = size;
}

// The yard: floor, four walls and 24 crates in a fixed scatter.
std::unique_ptr<World> yard(const std::filesystem::path& cache) {
    WorldOptions options;
    options.echo_log = false;
    auto w = app::make_world(std::move(options));
    // Set ahead of the first build, so that this build already works with the folder.
    set_nav_cache_folder(*w, cache);
    // The floor is 1 thick and centred at -0.5, which puts its top at y = 0.
    box(*w, {0, -0.5f, 0}, {80, 1, 80});
    for (float s : {-1.0f, 1.0f}) {
        // A wall 1 thick centred at 40 has its inner face at 39.5; its 3 of height start at the
        // floor.
        box(*w, {40 * s, 1.5f, 0}, {1, 3, 80});
        box(*w, {0, 1.5f, 40 * s}, {80, 3, 1});
    }
    for (int i = 0; i < 24; ++i) {
        // 37 and 53 share no factor with 64, so no two of the 24 crates get the same x or the same
        // z, and the centres stay within -32..31. For i = 2: 74 % 64 - 32 = -22 and 106 % 64 - 32
        // = 10, with a width of 4.
        float x = static_cast<float>((i * 37) % 64 - 32);
        float z = static_cast<float>((i * 53) % 64 - 32);
        box(*w, {x, 1, z}, {2 + static_cast<float>(i % 3), 2, 2});
    }
    rebuild_nav_mesh(*w);
    wait_for_nav_mesh(*w);
    return w;
}

// Random points put onto the mesh. A point that finds no mesh is dropped, so the result can hold
// fewer than n; callers that cycle through it wrap by its size, not by n.
std::vector<Vec3> places(World& w, int n) {
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i) {
        NavMeshHit hit;
        // 36 stays inside the walls' inner faces at 39.5.
        Vec3 p{w.random().range(-36.0f, 36.0f), 0, w.random().range(-36.0f, 36.0f)};
        if (sample_nav_position(w, p, hit, 4)) out.push_back(hit.position);
    }
    return out;
}

void BM_NavBuildYard(benchmark::State& state) {
    auto w = yard({});
    // The wait belongs to the timed work: without it an iteration could end before its mesh is
    // ready.
    record_ours("nav_build", timed_loop(state, [&] {
                    rebuild_nav_mesh(*w);
                    wait_for_nav_mesh(*w);
                }));
    state.counters["polygons"] = nav_mesh_info(*w).polygons;
}
// Registered ahead of its raw twin, since benchmarks run in this order by default and the twin's
// ratio needs the time recorded here.
BENCHMARK(BM_NavBuildYard)->Unit(benchmark::kMillisecond);

void BM_NavBuildYardRaw(benchmark::State& state) {
    auto w = yard({});
    // Gathered once outside the loop, so the raw time holds only the tile build and the making of
    // the mesh.
    NavGeometry geometry = collect_static_geometry(*w);
    NavBuildSettings settings;
    double raw = timed_loop(state, [&] {
        NavBuildResult built = build_nav_tile(geometry, settings);
        std::string problem;
        NavMeshPtr mesh = make_nav_mesh(built.tile, problem);
        benchmark::DoNotOptimize(mesh);
    });
    report_ratio(state, "nav_build", raw);
}
BENCHMARK(BM_NavBuildYardRaw)->Unit(benchmark::kMillisecond);

void BM_NavLoadYardFromCache(benchmark::State& state) {
    auto folder = bench_cache_folder();
    // The yard is built and waited for here, ahead of the timing, so the loop's rebuilds can find
    // a cache file.
    auto w = yard(folder);
    record_ours("nav_cache", timed_loop(state, [&] {
                    rebuild_nav_mesh(*w);
                    wait_for_nav_mesh(*w);
                }));
    // Looks at the last rebuild; a full build would otherwise pass for a cache read. The folder is
    // still removed afterwards, as this call does not return from the function.
    if (!nav_mesh_info(*w).from_cache) state.SkipWithError("the cache was not read");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NavLoadYardFromCache)->Unit(benchmark::kMicrosecond);

// Reading the same file straight into Detour, without the checks.
void BM_NavLoadYardFromCacheRaw(benchmark::State& state) {
    auto folder = bench_cache_folder();
    auto w = yard(folder);
    auto file = nav_mesh_info(*w).cache_file;
    double raw = timed_loop(state, [&] {
        std::vector<unsigned char> bytes;
        read_nav_cache_file(file, bytes);
        int size = static_cast<int>(bytes.size() - 40);
        // DT_TILE_FREE_DATA below hands the buffer to the mesh, which releases it with Detour's
        // own free, so it has to come from dtAlloc.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        std::memcpy(data, bytes.data() + 40, static_cast<size_t>(size));
        NavMeshPtr mesh(dtAllocNavMesh());
        mesh->init(data, size, DT_TILE_FREE_DATA);
        benchmark::DoNotOptimize(mesh);
    });
    report_ratio(state, "nav_cache", raw);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NavLoadYardFromCacheRaw)->Unit(benchmark::kMicrosecond);

void BM_NavPathYard(benchmark::State& state) {
    auto w = yard({});
    auto ends = places(*w, 256);
    size_t i = 0;
    NavPath path;
    record_ours("nav_path", timed_loop(state, [&] {
                    // Each place is the goal of one query and the start of the next; with 256
                    // places, query 255 runs from the last back to the first.
                    calculate_nav_path(*w, ends[i % ends.size()], ends[(i + 1) % ends.size()],
                                       path);
                    ++i;
                    benchmark::DoNotOptimize(path);
                }));
}
BENCHMARK(BM_NavPathYard);

void BM_NavPathYardRaw(benchmark::State& state) {
    auto w = yard({});
    auto ends = places(*w, 256);
    NavGeometry geometry = collect_static_geometry(*w);
    std::string problem;
    NavMeshPtr mesh = make_nav_mesh(build_nav_tile(geometry, NavBuildSettings{}).tile, problem);
    // Declared after the mesh, so it is destroyed first; the query keeps a pointer to the mesh.
    NavQueryPtr query(dtAllocNavMeshQuery());
    query->init(mesh.get(), nav_query_nodes);
    dtQueryFilter filter;
    // Half extents: the search box around a point is 4 x 5 x 4.
    const float half[3] = {2, 2.5f, 2};
    // Both buffers are allocated once, outside the timing. Their sizes must match the limits
    // passed below: 2048 polygons, and 256 corners of three floats.
    std::vector<dtPolyRef> polys(2048);
    std::vector<float> corners(256 * 3);
    size_t i = 0;
    double raw = timed_loop(state, [&] {
        const Vec3& a = ends[i % ends.size()];
        const Vec3& b = ends[(i + 1) % ends.size()];
        ++i;
        dtPolyRef ra, rb;
        float pa[3], pb[3];
        // Detour reads three floats from &a.x, which relies on x, y and z lying next to each other
        // in Vec3. The polygon and the snapped point found here are what findPath takes.
        query->findNearestPoly(&a.x, half, &filter, &ra, pa);
        query->findNearestPoly(&b.x, half, &filter, &rb, pb);
        int n = 0, nc = 0;
        query->findPath(ra, rb, pa, pb, &filter, polys.data(), &n, 2048);
        // Turns the polygon corridor into corner points; the two nulls leave out the corner flags
        // and polygon refs.
        query->findStraightPath(pa, pb, polys.data(), n, corners.data(), nullptr, nullptr, &nc,
                                256);
        benchmark::DoNotOptimize(nc);
    });
    report_ratio(state, "nav_path", raw);
}
BENCHMARK(BM_NavPathYardRaw);

// Eight agents crossing the yard; each frame is the whole engine frame of a world that holds
// only the yard and them.
void BM_NavEightAgentsFrame(benchmark::State& state) {
    auto w = yard({});
    auto ends = places(*w, 64);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 8; ++i) {
        Entity* o = w->create_object("Agent");
        o->set_position(ends[static_cast<size_t>(i)]);
        agents.push_back(o->add_component<NavAgent>());
    }
    w->step();
    // Places 0 to 7 are the agents' starts, so the first goals come from place 8 on.
    size_t next = 8;
    record_ours("nav_agents", timed_loop(state, [&] {
                    for (NavAgent* a : agents) {
                        // A new goal is given just short of arrival, so that the agents keep
                        // walking through the whole run.
                        if (a->remaining_distance() < 1)
                            a->set_destination(ends[next++ % ends.size()]);
                    }
                    w->step();
                }));
}
BENCHMARK(BM_NavEightAgentsFrame);

void BM_NavEightAgentsFrameRaw(benchmark::State& state) {
    auto w = yard({});
    auto ends = places(*w, 64);
    std::string problem;
    NavMeshPtr mesh = make_nav_mesh(
        build_nav_tile(collect_static_geometry(*w), NavBuildSettings{}).tile, problem);
    CrowdPtr crowd(dtAllocCrowd());
    // Room for 64 agents with a radius of up to 1; the eight here have 0.5.
    crowd->init(64, 1, mesh.get());
    // Zeroed first, which leaves the query filter type at 0, the same filter head_for searches
    // with.
    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    // Twelve radii here and thirty below: 12 x 0.5 = 6 and 30 x 0.5 = 15.
    p.collisionQueryRange = 6;
    p.pathOptimizationRange = 15;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2;
    NavQueryPtr query(dtAllocNavMeshQuery());
    query->init(mesh.get(), nav_query_nodes);
    const float half[3] = {2, 2.5f, 2};
    // The crowd wants a polygon and a point on it, so the target is snapped first. The request is
    // only noted here; crowd->update plans the route.
    auto head_for = [&](int idx, const Vec3& target) {
        dtPolyRef ref;
        float pt[3];
        query->findNearestPoly(&target.x, half, crowd->getFilter(0), &ref, pt);
        crowd->requestMoveTarget(idx, ref, pt);
    };
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(crowd->addAgent(&ends[static_cast<size_t>(i)].x, &p));
    size_t next = 8;
    // First goals are handed out before the timing, places 8 to 15 when all 64 were found.
    for (int id : ids) head_for(id, ends[next++ % ends.size()]);
    double raw = timed_loop(state, [&] {
        for (int id : ids) {
            const dtCrowdAgent* ag = crowd->getAgent(id);
            // This is the straight-line distance to the goal, not the length of path left.
            if (dtVdist(ag->npos, ag->targetPos) < 1) head_for(id, ends[next++ % ends.size()]);
        }
        crowd->update(1.0f / 60, nullptr);
    });
    report_ratio(state, "nav_agents", raw);
}
BENCHMARK(BM_NavEightAgentsFrameRaw);

}  // namespace
