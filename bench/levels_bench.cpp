// The whole game, level by level, for every level scene of content/build_list.json (read when the
// benchmarks are registered, so maps added to the list are measured with no change here):
// - the fight frame: the level with its mission's monsters awake and chasing the player, who
//   stands among them (kept alive); beside it, its Bullet work on bare Bullet: the same scene's
//   collision objects rebuilt on Bullet, stepped, and asked the same queries the frame asked
//   (recorded from frames of ours), whose line prints ours / raw as "ratio";
// - the level's load with a warm navigation-mesh cache, up to and through its first frame;
// - the start: a new world, the loading scene, and frames until the scene it loads is in play.
// The mission of a level is the one the menu opens on it with the most monsters (for a level the
// menu opens for none, the mission with the most monsters).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "baseline_ratio.h"
#include "enemies/distance_activation.h"
#include "menus/game_manager.h"
#include "menus/pref_keys.h"
#include "menus/scene_names.h"
#include "platform/core/scene_loader.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics_system.h"
#include "platform/render/mesh_renderer.h"
#include "player/player_controller.h"
#include "player/tags.h"
#include "raw_bullet.h"

namespace {

namespace fs = std::filesystem;
using engine::Entity;
using engine::Vec3;

constexpr float frame_time = 0.02f;
constexpr int settle_frames = 50;  // boxes down, the first weapon out, the monsters spawned
constexpr int chase_frames = 50;   // the monsters turned on the player and closing in
constexpr int traced_frames = 50;  // the frames whose Bullet queries the raw line replays

// The navigation-mesh cache of this run: a fresh folder, removed at the end.
const fs::path& nav_cache() {
    struct Folder {
        fs::path path =
            fs::temp_directory_path() / ("sixtyhunts-bench-navcache-" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

std::unique_ptr<engine::World> level_world(int mission) {
    engine::WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(std::move(options));
    app::run_start_blocks(world->prefs());
    world->prefs().set_int(game::pref::mission, mission);
    engine::set_nav_cache_folder(*world, nav_cache());
    return world;
}

// Monsters of each mission, from content/missions.json.
std::vector<int> mission_kills() {
    std::vector<int> kills;
    try {
        engine::Json data = engine::read_json_file(app::default_content_dir() / "missions.json");
        for (const engine::Json& row : data.at("missions")) kills.push_back(row.at("kills"));
    } catch (const std::exception&) {
        kills.clear();
    }
    return kills;
}

int mission_for(const std::string& level) {
    std::vector<int> kills = mission_kills();
    int best = -1, best_any = 0;
    for (int m = 0; m < static_cast<int>(kills.size()); ++m) {
        size_t i = static_cast<size_t>(m);
        if (kills[i] > kills[static_cast<size_t>(best_any)]) best_any = m;
        auto scene = game::mission_scene(m);
        if (scene && *scene == level && (best < 0 || kills[i] > kills[static_cast<size_t>(best)]))
            best = m;
    }
    return best >= 0 ? best : best_any;
}

player::playercontroller* player_of(engine::World& world) {
    Entity* player = world.first_tagged(game::tag::player);
    return player ? player->find_component<player::playercontroller>() : nullptr;
}

std::vector<Entity*> monsters(engine::World& world) { return world.all_tagged("Monster"); }

// A level in its fight: loaded, the player moved among the mission's monsters, `traced_frames`
// frames of Bullet queries recorded. Kept across the runs of one level's two lines.
struct Fight {
    std::string level;
    int mission = 0;
    std::unique_ptr<engine::World> world;
    player::playercontroller* pc = nullptr;
    float full_health = 0;
    int spawned = 0;
    std::vector<std::vector<engine::PhysicsImpl::TracedQuery>> frames;
    std::unique_ptr<rawbullet::RawScene> raw;
    std::string problem;

    explicit Fight(const std::string& name) : level(name), mission(mission_for(name)) {
        world = level_world(mission);
        world->load_scene_now(level);
        pc = player_of(*world);
        if (!pc) {
            problem = level + " has no player";
            return;
        }
        full_health = pc->hitpoints;
        // A fight is the mission's monsters round the player. The large maps spread their spawn
        // places wider than the distance at which monsters wake, so before they are made the
        // mission's places are moved onto the navigation mesh in a ring 12 units round the
        // player's start; each monster then spawns awake and chases.
        size_t row = static_cast<size_t>(mission);
        int count = row < pc->pole.size() ? pc->pole[row] : 0;
        Entity& player = pc->entity();
        Vec3 start = player.position();
        engine::NavMeshHit hit;
        for (size_t i = 0; i < pc->poleMist.size() && static_cast<int>(i) < count; ++i) {
            Entity* place = pc->poleMist[i].get();
            if (!place) continue;
            float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            Vec3 want = start + Vec3{12.0f * std::cos(angle), 0, 12.0f * std::sin(angle)};
            if (engine::sample_nav_position(*world, want, hit, 4.0f))
                place->set_position(hit.position);
            ++spawned;
        }
        if (spawned == 0) {
            problem = level + " has no spawn place for mission " + std::to_string(mission);
            return;
        }
        world->step(frame_time);
        world->step_frames(settle_frames, frame_time);
        for (int i = 0; i < chase_frames; ++i) frame();
        engine::PhysicsImpl& impl = engine::physics_of(*world).impl();
        frames.resize(traced_frames);
        for (auto& queries : frames) {
            impl.query_trace = &queries;
            frame();
        }
        impl.query_trace = nullptr;
        raw = std::make_unique<rawbullet::RawScene>(*world);
    }

    // One frame of the fight; the player is healed so the fight goes on.
    void frame() {
        pc->hitpoints = full_health;
        world->step(frame_time);
    }

    void count(benchmark::State& state) {
        std::vector<Entity*> all = monsters(*world);
        Vec3 at = pc->entity().position();
        int near = 0;
        for (Entity* m : all) near += engine::distance(m->position(), at) < 16.0f ? 1 : 0;
        state.counters["spawned"] = spawned;
        int shown = 0;
        for (auto* holder : world->find_all<enemies::zapniObjekty>())
            shown += holder->zaply && holder->zaply2 ? 1 : 0;
        state.counters["mission"] = mission;
        state.counters["awake"] = static_cast<double>(all.size());
        state.counters["near"] = near;
        state.counters["shown"] = shown;
    }
};

Fight& fight_for(const std::string& level) {
    // One level at a time: its two lines run one after the other.
    static std::unique_ptr<Fight> last;
    if (!last || last->level != level) {
        last.reset();
        last = std::make_unique<Fight>(level);
    }
    return *last;
}

void fight_frame(benchmark::State& state, const std::string& level) {
    Fight& f = fight_for(level);
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    double per = baseline::timed_loop(state, [&] { f.frame(); });
    baseline::record_ours("fight/" + level, per);
    f.count(state);
}

void fight_frame_raw(benchmark::State& state, const std::string& level) {
    Fight& f = fight_for(level);
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    size_t queries = 0;
    for (const auto& q : f.frames) queries += q.size();
    size_t i = 0;
    double per = baseline::timed_loop(state, [&] {
        f.raw->raw.frame(frame_time);
        rawbullet::replay(*f.raw, f.frames[i++ % f.frames.size()]);
    });
    baseline::report_ratio(state, "fight/" + level, per);
    state.counters["objects"] = f.raw->raw.dynamics->getNumCollisionObjects();
    state.counters["queries"] = static_cast<double>(queries) / static_cast<double>(traced_frames);
}

// The level loaded again and again on one world, its mesh read from the cache the first load
// wrote, each time through its first frame.
void level_load(benchmark::State& state, const std::string& level) {
    auto world = level_world(mission_for(level));
    world->load_scene_now(level);
    engine::wait_for_nav_mesh(*world);
    world->step(frame_time);
    for (auto _ : state) {
        world->load_scene_now(level);
        engine::wait_for_nav_mesh(*world);
        world->step(frame_time);
    }
    engine::NavMeshInfo nav = engine::nav_mesh_info(*world);
    if (!nav.ready || !nav.from_cache) state.SkipWithError("the mesh did not come from the cache");
    state.counters["renderers"] =
        static_cast<double>(world->find_all<engine::MeshRenderer>().size());
    state.counters["polygons"] = nav.polygons;
}

// A new world, the loading scene (first in the build list) and frames until the scene it loads
// is in play: the game's start up to its menu.
void BM_StartToMenu(benchmark::State& state) {
    std::string reached;
    int frames = 0;
    for (auto _ : state) {
        engine::WorldOptions options;
        options.echo_log = false;
        auto world = app::make_world(std::move(options));
        app::run_start_blocks(world->prefs());
        engine::set_nav_cache_folder(*world, nav_cache());
        world->load_scene_now("loading");
        frames = 0;
        while (world->active_scene() == "loading" && frames < 1000) {
            world->step(frame_time);
            ++frames;
        }
        reached = world->active_scene();
    }
    state.SetLabel("reached " + reached);
    state.counters["frames"] = frames;
}
// CPU time of the whole process: the background load and the mesh run on worker threads.
BENCHMARK(BM_StartToMenu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

std::vector<std::string> level_scenes() {
    std::vector<std::string> levels;
    try {
        engine::Json data = engine::read_json_file(app::default_content_dir() / "build_list.json");
        for (const engine::Json& s : data.at("scenes")) {
            std::string name = s.get<std::string>();
            if (game::scene::is_level(name)) levels.push_back(name);
        }
    } catch (const std::exception&) {
        levels.clear();
    }
    return levels;
}

const bool registered = [] {
    for (const std::string& level : level_scenes()) {
        benchmark::RegisterBenchmark(("BM_LevelFight/" + level).c_str(), [level](
                                                                             benchmark::State& s) {
            fight_frame(s, level);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_LevelFightRawBullet/" + level).c_str(),
                                     [level](benchmark::State& s) { fight_frame_raw(s, level); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_LevelLoad/" + level).c_str(),
                                     [level](benchmark::State& s) { level_load(s, level); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
