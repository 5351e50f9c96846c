// The navigation service's state in a world: the scene's mesh (built or read from the cache on
// a worker thread while the scene finishes loading, handed over at the start of the next frame
// or at the first query, whichever comes first), the query object and the crowd that moves
// every agent once per frame on scaled time.
#pragma once

#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/nav_mesh.h"

namespace engine {

class NavSystem;

struct NavAgentRecord {
    NavSystem* system = nullptr;
    NavAgent* agent = nullptr;
    int crowd = -1;              // index in the crowd; -1 while off the mesh
    bool awaiting_place = true;  // placed at the next chance (new agent or new mesh)
    bool has_destination = false;
    Vec3 destination;          // as asked
    dtPolyRef target_ref = 0;  // the mesh point heading for
    Vec3 target;
    bool target_off_mesh = false;  // no mesh near the destination: the path can only be partial
    bool request_pending = false;  // asked, path not yet known
    bool has_path = false;
    bool arrived = false;
    bool stopped = false;
    NavPathStatus status = NavPathStatus::invalid;
    Vec3 path_end;
    std::vector<Vec3> corners;
    float remaining = std::numeric_limits<float>::infinity();
    Vec3 velocity;
    dtCrowdAgentParams applied{};  // what the crowd was last told
};

// What the worker hands back: the mesh, and the lines for the log (the log is the main
// thread's).
struct NavBuildOutcome {
    NavMeshPtr mesh;
    bool from_cache = false;
    int polygons = 0;
    std::vector<std::pair<LogLevel, std::string>> lines;
};

class NavSystem : public EngineSystem {
public:
    explicit NavSystem(World& world);
    ~NavSystem() override;

    void sample_input(World&) override;
    void scene_loaded(World&) override;

    // Agents.
    NavAgentRecord* add_agent(NavAgent& agent);
    void remove_agent(NavAgentRecord* record);
    // Joins a build in flight and places the agent if it waits for it.
    void settle(NavAgentRecord& record);
    bool warp(NavAgentRecord& record, Vec3 position);
    bool set_destination(NavAgentRecord& record, Vec3 target);
    void reset_path(NavAgentRecord& record);
    void set_stopped(NavAgentRecord& record, bool stopped);

    // Queries.
    bool sample(Vec3 source, NavMeshHit& hit, float max_distance, uint32_t area_mask);
    bool path(Vec3 from, Vec3 to, NavPath& path, uint32_t area_mask);
    NavDebugLines debug_lines();

    const NavMeshInfo& info();
    void set_cache_folder(std::filesystem::path folder);
    std::filesystem::path cache_folder() const;
    void wait();
    void rebuild() { start_build(); }

private:
    void start_build();
    void install(NavBuildOutcome outcome);
    void drop_mesh();
    bool make_crowd(int capacity);
    bool place(NavAgentRecord& record, Vec3 foot, bool log_failure);
    void take_out(NavAgentRecord& record);
    void clear_path(NavAgentRecord& record);
    dtCrowdAgentParams params_of(const NavAgentRecord& record) const;
    void after_step(NavAgentRecord& record);
    void update_corners(NavAgentRecord& record, const dtCrowdAgent& ag);
    void move_object(NavAgentRecord& record, const dtCrowdAgent& ag, float dt);
    bool nearest(Vec3 p, Vec3 half_extents, const dtQueryFilter& filter, dtPolyRef& ref,
                 Vec3& point) const;
    void report_no_mesh();

    World& world_;
    std::future<NavBuildOutcome> build_;
    NavMeshPtr mesh_;
    NavQueryPtr query_;
    // The box every tile of the mesh lies in: a search wider than the mesh is cut down to it, so
    // a far target does not make Detour walk millions of empty tile cells.
    Vec3 mesh_min_;
    Vec3 mesh_max_;
    CrowdPtr crowd_;
    int crowd_capacity_ = 0;
    NavBuildSettings settings_;
    NavMeshInfo info_;
    std::filesystem::path cache_folder_;
    bool cache_folder_chosen_ = false;
    bool no_mesh_reported_ = true;
    std::vector<std::unique_ptr<NavAgentRecord>> agents_;
    // Scratch space of the path query, kept so that a query allocates nothing.
    std::vector<dtPolyRef> path_polys_;
    std::vector<float> path_points_;
};

NavSystem& nav_system(World& world);

}  // namespace engine
