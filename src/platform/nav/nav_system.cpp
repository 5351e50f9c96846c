// The navigation service: building the scene's mesh in the background, handing it over on the
// main thread, the crowd step, and the mesh queries.
#include "platform/nav/nav_system.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/nav/nav_build.h"
#include "platform/nav/nav_cache.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Where a new or warped agent may land: the nearest mesh point within this many units.
constexpr float snap_distance = 3;
// A destination this close to the mesh counts as on it.
constexpr Vec3 destination_reach{2, 2.5f, 2};
// Past that, the nearest mesh point anywhere is headed for (the path is then partial).
constexpr Vec3 anywhere{1e5f, 1e5f, 1e5f};
// An agent this close to the end of its path has arrived.
constexpr float arrive_tolerance = 0.05f;
// A new destination this close to the one being walked to moves the path's end instead of
// planning a new path.
constexpr float retarget_distance = 1;
// When the crowd is full, place doubles its capacity: 64, 128, 256 and so on.
constexpr int first_crowd_capacity = 64;
constexpr float max_crowd_step = 1.0f / 30;
// A longer path is cut here; its last polygon is then not the wanted one, so path reports it as
// partial.
constexpr int max_path_polygons = 2048;
constexpr int max_corners = 256;

// Detour takes a point as three consecutive floats, so this relies on x, y and z lying next to
// each other in Vec3. The pointer is good only while the vector lives.
const float* raw(const Vec3& v) { return &v.x; }
Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Detour squares distances in floats: a point farther out than this would make them infinite,
// and its nearest-point search then reads through a null pointer. Nothing in a scene lies there.
// The polygon nearest a point among those a box query touches, measured as Detour's own
// nearest-polygon search does (a point above a polygon is as near as its height difference
// allows, within the climb height).
class NearestToPoint : public dtPolyQuery {
public:
    // The query is kept by reference and must outlive this object; nearest makes one on the stack
    // for each search.
    NearestToPoint(const dtNavMeshQuery& query, Vec3 p) : query_(query), p_(p) {}
    // Detour may hand over the polygons in several batches, so the best match so far is kept in
    // members and carries from one call to the next.
    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            query_.closestPointOnPoly(refs[i], &p_.x, closest, &over);
            Vec3 d = Vec3{closest[0], closest[1], closest[2]} - p_;
            float dist2;
            if (over) {
                // With a climb of 0.4, a polygon 1.0 straight below the point scores 0.6 squared,
                // 0.36, and loses to one 0.5 away sideways, 0.25. One 0.3 below scores 0.
                float climb = std::fabs(d.y) - tile->header->walkableClimb;
                dist2 = climb > 0 ? climb * climb : 0;
            } else {
                dist2 = d.x * d.x + d.y * d.y + d.z * d.z;
            }
            // On a tie the polygon met first stays.
            if (dist2 < best_) {
                best_ = dist2;
                ref = refs[i];
                point = {closest[0], closest[1], closest[2]};
            }
        }
    }
    // Zero is Detour's null reference, so a ref still 0 after the query means that nothing was
    // found.
    dtPolyRef ref = 0;
    Vec3 point;

private:
    const dtNavMeshQuery& query_;
    Vec3 p_;
    float best_ = 3.4e38f;
};

// The square of 1e6 is 1e12, well inside a float's range. NaN and infinity fail these comparisons
// too, so nearest needs no separate test for them.
bool within_reach(Vec3 v) {
    return std::fabs(v.x) < 1e6f && std::fabs(v.y) < 1e6f && std::fabs(v.z) < 1e6f;
}

std::string point_text(Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
    return text;
}

// Detour passes a polygon that has at least one included flag and no excluded one. A mask whose
// low 16 bits are all zero therefore matches nothing, and the searches fail.
dtQueryFilter filter_for(uint32_t area_mask) {
    dtQueryFilter f;
    // Polygon flag bit n is area n; Detour keeps 16 of them.
    f.setIncludeFlags(static_cast<unsigned short>(area_mask & 0xffffu));
    f.setExcludeFlags(0);
    return f;
}

// std::max hands back a NaN given as its first argument, so a bad value has to be replaced before
// it is clamped.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Tries the cache file first and builds from the geometry when that gives no mesh. It works on its
// arguments alone and collects its log text in the outcome, because it runs beside the main
// thread; install writes the text later.
NavBuildOutcome make_outcome(const NavGeometry& geometry, const NavBuildSettings& settings,
                             const fs::path& file, uint64_t hash) {
    NavBuildOutcome out;
    if (!file.empty()) {
        std::vector<unsigned char> bytes;
        std::string problem = read_nav_cache_file(file, bytes);
        std::vector<unsigned char> tile;
        // Each step runs only while `problem` is empty, so the first failure is the one reported.
        // The expected hash goes in with the bytes to tie the file to this geometry and these
        // settings.
        if (problem.empty()) problem = decode_nav_cache(bytes.data(), bytes.size(), hash, tile);
        if (problem.empty()) {
            out.mesh = make_nav_mesh(tile, problem);
            if (out.mesh) {
                out.from_cache = true;
                // Detour's tile data starts with its header. The mesh was made over a copy, so
                // `tile` can still be read here.
                out.polygons = reinterpret_cast<const dtMeshHeader*>(tile.data())->polyCount;
                out.lines.emplace_back(
                    LogLevel::info, "navigation mesh read from cache " + file.filename().string());
                return out;
            }
        }
        // A missing file is passed over in silence; any other problem is logged before the build
        // below replaces the cache.
        if (problem != "missing")
            out.lines.emplace_back(LogLevel::warning, "navigation mesh cache " +
                                                          file.filename().string() + " is " +
                                                          problem + "; building it again");
    }
    NavBuildResult built = build_nav_tile(geometry, settings);
    // An empty tile without a problem is a valid result, a scene with nothing to walk on, and is
    // logged as information only.
    if (built.tile.empty()) {
        out.lines.emplace_back(built.problem.empty() ? LogLevel::info : LogLevel::error,
                               built.problem.empty()
                                   ? "navigation mesh: nothing in the static geometry is walkable"
                                   : "navigation mesh not built: " + built.problem);
        return out;
    }
    std::string problem;
    out.mesh = make_nav_mesh(built.tile, problem);
    if (!out.mesh) {
        out.lines.emplace_back(LogLevel::error, "navigation mesh not usable: " + problem);
        return out;
    }
    out.polygons = built.polygons;
    // The tile is written only after Detour has accepted it, so a refused one does not reach the
    // cache. A failed write costs a warning; the mesh is used all the same.
    if (!file.empty()) {
        std::string write_problem = write_nav_cache_file(file, encode_nav_cache(hash, built.tile));
        if (!write_problem.empty())
            out.lines.emplace_back(LogLevel::warning,
                                   "navigation mesh cache not written: " + write_problem);
    }
    return out;
}

}  // namespace

// The agent component's link to its record, kept private to the service.
struct NavImpl {
    static void forget(NavAgent& agent) { agent.record_ = nullptr; }
};

// The service must be installed in the world first. The assertion states that, and is compiled out
// when NDEBUG is defined.
NavSystem& nav_system(World& world) {
    auto* system = world.system<NavSystem>();
    assert(system && "the navigation service is not installed in this world");
    return *system;
}

NavSystem::NavSystem(World& world) : world_(world) {
    // An empty variable counts as unset and leaves the default folder in force.
    if (const char* folder = std::getenv("SIXTYHUNTS_NAV_CACHE"); folder && *folder) {
        cache_folder_ = folder;
        cache_folder_chosen_ = true;
    }
}

// The agent components may outlive the service, and their records die with agents_, so each link
// is cut here.
NavSystem::~NavSystem() {
    if (build_.valid()) build_.wait();
    for (auto& r : agents_) NavImpl::forget(*r->agent);
}

// ---- the mesh -----------------------------------------------------------------------------

void NavSystem::set_cache_folder(fs::path folder) {
    cache_folder_ = std::move(folder);
    // Set for an empty folder as well, which is how cache_folder tells "caching off" from "nothing
    // chosen, use the default".
    cache_folder_chosen_ = true;
}

fs::path NavSystem::cache_folder() const {
    if (cache_folder_chosen_) return cache_folder_;
    // Beside the preference file, which is in the platform's per-user data folder.
    const fs::path& prefs = world_.prefs().path();
    if (prefs.empty()) return {};
    return prefs.parent_path() / "navcache";
}

void NavSystem::scene_loaded(World&) { start_build(); }

// Takes the service back to having no mesh. The agents stay registered and are marked to be placed
// again, while their destinations are lost.
void NavSystem::drop_mesh() {
    // A build still running belongs to the geometry before this call; its result is thrown away
    // without being installed.
    if (build_.valid()) build_.wait();
    build_ = {};
    for (auto& r : agents_) {
        r->crowd = -1;
        r->awaiting_place = true;
        clear_path(*r);
    }
    // The crowd and the query hold pointers to the mesh, so the mesh goes last.
    crowd_.reset();
    query_.reset();
    mesh_.reset();
    // The build and cache-read counts are left alone, as they run for the whole life of the world.
    info_.ready = false;
    info_.from_cache = false;
    info_.polygons = 0;
}

// Reads the scene on the calling thread and hands the slow work to a job. Until wait installs the
// result there is no mesh, query or crowd.
void NavSystem::start_build() {
    drop_mesh();
    std::vector<NavMeshSettings*> found = world_.live_components<NavMeshSettings>();
    NavBuildSettings wanted = found.empty() ? NavBuildSettings{} : found.front()->values();
    if (found.size() > 1)
        world_.log().warning("NavMeshSettings: " + std::to_string(found.size()) +
                             " objects set the navigation mesh; \"" +
                             found.front()->entity().path() + "\" is used");
    std::string problems;
    settings_ = checked_settings(wanted, problems);
    // The defaults all lie within their ranges, so a problem can come only from a component, and
    // found.front() exists here.
    if (!problems.empty())
        world_.log().warning("NavMeshSettings on \"" + found.front()->entity().path() +
                             "\": " + problems);

    NavGeometry geometry = collect_static_geometry(world_);
    info_.source_triangles = geometry.triangle_count();
    info_.hash = 0;
    info_.cache_file.clear();
    if (geometry.empty()) {
        // Clearing the flag allows one message for this scene. It is written now if the scene has
        // agents or settings, otherwise when an agent is first placed.
        no_mesh_reported_ = false;
        if (!agents_.empty() || !found.empty()) report_no_mesh();
        return;
    }
    // There is geometry, so the message about having none would be untrue. If this build fails,
    // install logs the reason instead.
    no_mesh_reported_ = true;
    info_.hash = nav_geometry_hash(geometry, settings_);
    fs::path folder = cache_folder();
    if (!folder.empty()) info_.cache_file = nav_cache_file(folder, info_.hash);
    // The job owns copies of all it needs and does not capture `this`, so the main thread can go
    // on using the service while it runs.
    auto job = [geometry = std::move(geometry), settings = settings_, file = info_.cache_file,
                hash = info_.hash] { return make_outcome(geometry, settings, file, hash); };
    try {
        build_ = std::async(std::launch::async, std::move(job));
    } catch (const std::system_error&) {
        // No thread to be had: the build runs at the hand-over instead.
        build_ = std::async(std::launch::deferred, std::move(job));
    }
}

// However many agents ask, the message appears once until start_build clears the flag.
void NavSystem::report_no_mesh() {
    if (no_mesh_reported_) return;
    no_mesh_reported_ = true;
    world_.log().info("navigation: scene \"" + world_.active_scene() +
                      "\" has no static geometry, so no navigation mesh; agents stay off it");
}

// The hand-over point: blocks until the job is done and installs its mesh on the calling thread.
// Once that has happened the future is no longer valid and a call returns at once, so each entry
// point can afford to call it.
void NavSystem::wait() {
    if (!build_.valid()) return;
    install(build_.get());
    build_ = {};
}

void NavSystem::install(NavBuildOutcome outcome) {
    // Written before the mesh is looked at, so that the reason for a missing one is logged too.
    for (auto& [level, text] : outcome.lines) world_.log().write(level, text);
    if (!outcome.mesh) return;
    mesh_ = std::move(outcome.mesh);
    query_.reset(dtAllocNavMeshQuery());
    // The crowd comes last because make_crowd needs the mesh. On failure all three are released
    // together: other methods test just one of mesh_, query_ and crowd_ and rely on the others
    // being there with it.
    if (!query_ || dtStatusFailed(query_->init(mesh_.get(), nav_query_nodes)) ||
        !make_crowd(first_crowd_capacity)) {
        world_.log().error("navigation mesh: out of memory for its queries");
        crowd_.reset();
        query_.reset();
        mesh_.reset();
        return;
    }
    // The box starts inside out, so the first tile sets both ends. nearest cuts its searches down
    // to this box.
    mesh_min_ = Vec3{1e30f, 1e30f, 1e30f};
    mesh_max_ = Vec3{-1e30f, -1e30f, -1e30f};
    const dtNavMesh& nav = *mesh_;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* tile = nav.getTile(i);
        // A slot without a header holds no tile.
        if (!tile || !tile->header) continue;
        const float* lo = tile->header->bmin;
        const float* hi = tile->header->bmax;
        mesh_min_ = {std::min(mesh_min_.x, lo[0]), std::min(mesh_min_.y, lo[1]),
                     std::min(mesh_min_.z, lo[2])};
        mesh_max_ = {std::max(mesh_max_.x, hi[0]), std::max(mesh_max_.y, hi[1]),
                     std::max(mesh_max_.z, hi[2])};
    }
    info_.ready = true;
    info_.from_cache = outcome.from_cache;
    info_.polygons = outcome.polygons;
    (outcome.from_cache ? info_.cache_reads : info_.builds) += 1;
}

const NavMeshInfo& NavSystem::info() {
    // Waits first, so `ready` is not false merely because the build is still running.
    wait();
    return info_;
}

// ---- the crowd ----------------------------------------------------------------------------

bool NavSystem::make_crowd(int capacity) {
    // Agents already in the old crowd move over where they stand, with their paths asked anew.
    std::vector<std::pair<NavAgentRecord*, Vec3>> moving;
    // Positions are read while the old crowd still exists. On the call from install there is no
    // crowd yet and the list stays empty.
    for (auto& r : agents_) {
        if (r->crowd >= 0 && crowd_)
            moving.emplace_back(r.get(), vec(crowd_->getAgent(r->crowd)->npos));
    }
    CrowdPtr crowd(dtAllocCrowd());
    // Detour sizes its proximity grid by this largest radius: 0.5 in the settings gives 1, and 2
    // gives 4.
    float radius = std::max(1.0f, settings_.agent_radius * 2);
    // Without room for a new crowd the old one goes on as it was.
    if (!crowd || !crowd->init(capacity, radius, mesh_.get())) return false;
    // Indices into the old crowd mean nothing in the new one. An agent that finds no room below
    // keeps -1 and counts as off the mesh.
    for (auto& r : agents_) r->crowd = -1;
    crowd_ = std::move(crowd);
    crowd_capacity_ = capacity;
    for (auto& [r, position] : moving) {
        r->applied = params_of(*r);
        r->crowd = crowd_->addAgent(raw(position), &r->applied);
        if (r->crowd >= 0 && r->has_destination && !r->arrived) {
            crowd_->requestMoveTarget(r->crowd, r->target_ref, raw(r->target));
            // The new crowd has to search again, so after_step leaves the corners and status as
            // they were until the path is valid.
            r->request_pending = true;
        }
    }
    return true;
}

// Turns the component's fields into Detour's parameters, replacing non-finite values and raising
// those that are too small. Each use reads the component afresh, which is how a changed field
// takes effect.
dtCrowdAgentParams NavSystem::params_of(const NavAgentRecord& r) const {
    const NavAgent& a = *r.agent;
    dtCrowdAgentParams p{};
    p.radius = std::max(finite_or(a.radius, 0.5f), 0.01f);
    p.height = std::max(finite_or(a.height, 2), 0.01f);
    p.maxAcceleration = std::max(finite_or(a.acceleration, 8), 0.0f);
    // A stopped agent keeps its path and slows to a stand.
    p.maxSpeed = r.stopped ? 0 : std::max(finite_or(a.speed, 3.5f), 0.0f);
    // Both ranges grow with the agent: a radius of 0.5 gives 6 units for neighbours and 15 for
    // shortening the path.
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // An index into the crowd's avoidance presets, which make_crowd leaves at Detour's defaults.
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2;
    // Must stay the filter that place and set_destination fetch with getFilter(0), or a target
    // could be picked on polygons the crowd will not walk.
    p.queryFilterType = 0;
    return p;
}

// The record is allocated on its own, so the returned pointer stays good while agents_ grows; it
// ends with remove_agent.
NavAgentRecord* NavSystem::add_agent(NavAgent& agent) {
    auto record = std::make_unique<NavAgentRecord>();
    record->system = this;
    record->agent = &agent;
    agents_.push_back(std::move(record));
    return agents_.back().get();
}

void NavSystem::remove_agent(NavAgentRecord* record) {
    // The crowd slot is given back while the record still knows its index; after the erase the
    // pointer must not be used.
    take_out(*record);
    auto it = std::find_if(agents_.begin(), agents_.end(),
                           [record](const auto& r) { return r.get() == record; });
    if (it != agents_.end()) agents_.erase(it);
}

// Lets a call made right after a scene load work at once, without waiting for the next frame: the
// mesh is installed and the agent placed first.
void NavSystem::settle(NavAgentRecord& r) {
    wait();
    if (r.awaiting_place) {
        const Entity& o = r.agent->entity();
        // base_offset is the object's height above its foot. An object at height 1 with an offset
        // of 1 is looked up at height 0, and place adds the offset back.
        place(r, o.position() - Vec3{0, r.agent->base_offset, 0}, true);
    }
}

// On failure `ref` is 0 and `point` is left as it was. The point found may lie outside the search
// box, because Detour picks polygons by their bounds, so callers with a strict limit check the
// distance themselves.
bool NavSystem::nearest(Vec3 p, Vec3 half_extents, const dtQueryFilter& filter, dtPolyRef& ref,
                        Vec3& point) const {
    ref = 0;
    if (!query_ || !within_reach(p)) return false;
    // The search box, cut down to the mesh's own box; nothing lies outside that.
    Vec3 lo{std::max(p.x - half_extents.x, mesh_min_.x),
            std::max(p.y - half_extents.y, mesh_min_.y),
            std::max(p.z - half_extents.z, mesh_min_.z)};
    Vec3 hi{std::min(p.x + half_extents.x, mesh_max_.x),
            std::min(p.y + half_extents.y, mesh_max_.y),
            std::min(p.z + half_extents.z, mesh_max_.z)};
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;
    // A search 3 units around x = 10 on a mesh ending at x = 12 covers 7 to 12, so its centre is
    // 9.5 and its half size 2.5. Distances are still measured from `p`, not from this shifted
    // centre.
    Vec3 centre = (lo + hi) * 0.5f;
    Vec3 half = (hi - lo) * 0.5f;
    NearestToPoint search(*query_, p);
    if (dtStatusFailed(query_->queryPolygons(raw(centre), raw(half), &filter, &search)) ||
        !search.ref)
        return false;
    ref = search.ref;
    point = search.point;
    return true;
}

bool NavSystem::place(NavAgentRecord& r, Vec3 foot, bool log_failure) {
    // Cleared before anything can fail, so an agent with no mesh nearby is tried and warned about
    // once, not each frame. It stays off until a warp or a new mesh.
    r.awaiting_place = false;
    if (!crowd_) {
        report_no_mesh();
        return false;
    }
    dtPolyRef ref = 0;
    Vec3 point;
    // The corners of the search box are about 5.2 units away, so the distance is checked as well
    // to make the limit a true radius.
    if (!nearest(foot, {snap_distance, snap_distance, snap_distance}, *crowd_->getFilter(0), ref,
                 point) ||
        distance(point, foot) > snap_distance) {
        if (log_failure)
            world_.log().warning("NavMeshAgent on \"" + r.agent->entity().path() +
                                 "\": no navigation mesh within " +
                                 std::to_string(static_cast<int>(snap_distance)) + " units of " +
                                 point_text(foot) + "; it stays off the mesh");
        return false;
    }
    r.applied = params_of(r);
    r.crowd = crowd_->addAgent(raw(point), &r.applied);
    // The crowd is full. This agent's index is still below zero, so make_crowd moves only the
    // others, and it is added afterwards.
    if (r.crowd < 0) {
        if (!make_crowd(crowd_capacity_ * 2)) return false;
        r.crowd = crowd_->addAgent(raw(point), &r.applied);
        if (r.crowd < 0) return false;
    }
    // A new crowd agent has no target, and the record must say the same.
    clear_path(r);
    if (r.agent->update_position)
        r.agent->entity().set_position(point + Vec3{0, r.agent->base_offset, 0});
    return true;
}

void NavSystem::take_out(NavAgentRecord& r) {
    if (crowd_ && r.crowd >= 0) crowd_->removeAgent(r.crowd);
    // The crowd may give the freed slot to another agent, so the old index must not be kept.
    r.crowd = -1;
    clear_path(r);
}

// Resets the record alone; a target still held by the crowd has to be dropped by the caller.
// `stopped` is kept on purpose out of this list, so a stopped agent remains so.
void NavSystem::clear_path(NavAgentRecord& r) {
    r.has_destination = false;
    r.target_ref = 0;
    r.target_off_mesh = false;
    r.request_pending = false;
    r.has_path = false;
    r.arrived = false;
    r.status = NavPathStatus::invalid;
    r.corners.clear();
    // Infinity stands for "not known" and cannot pass the arrival test.
    r.remaining = std::numeric_limits<float>::infinity();
    r.velocity = {};
}

bool NavSystem::warp(NavAgentRecord& r, Vec3 position) {
    // A placing still due is done first; otherwise it could later put the agent back at its
    // object's position. The warp itself drops the path, and if it fails the agent is off the
    // mesh.
    settle(r);
    take_out(r);
    return place(r, position - Vec3{0, r.agent->base_offset, 0}, true);
}

bool NavSystem::set_destination(NavAgentRecord& r, Vec3 target) {
    settle(r);
    if (r.crowd < 0 || !finite(target)) return false;
    const dtQueryFilter& filter = *crowd_->getFilter(0);
    dtPolyRef ref = 0;
    Vec3 point;
    // The near search decides whether the target counts as on the mesh. If only the wide one
    // succeeds, the agent heads for that point and after_step reports the path as partial.
    bool off_mesh = !nearest(target, destination_reach, filter, ref, point);
    if (off_mesh && !nearest(target, anywhere, filter, ref, point)) return false;
    bool walking = r.has_path || r.request_pending;
    r.has_destination = true;
    r.destination = target;
    // The same point again (a patrol or a chase asking every frame) changes nothing.
    if (walking && ref == r.target_ref && distance(point, r.target) < 1e-3f) return true;
    r.target_off_mesh = off_mesh;
    // A target that moved a little drags the end of the path along instead of a new search.
    if (walking && !r.arrived && !r.request_pending &&
        distance(point, r.target) < retarget_distance) {
        // The end slides along the surface and can stop at a wall, so the shortcut counts only if
        // it ends on the wanted polygon; otherwise a full request follows.
        dtCrowdAgent* ag = crowd_->getEditableAgent(r.crowd);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag->corridor.moveTargetPosition(raw(point), query_.get(), &filter) &&
            ag->corridor.getLastPoly() == ref) {
            r.target_ref = ref;
            r.target = vec(ag->corridor.getTarget());
            // The crowd compares its own target with the end of the corridor and would plan again
            // if the two differed, so both are updated.
            ag->targetRef = ref;
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            return true;
        }
    }
    r.target_ref = ref;
    r.target = point;
    r.arrived = false;
    // This only queues the search. The crowd carries it out during its updates, and after_step
    // picks up the result.
    r.request_pending = crowd_->requestMoveTarget(r.crowd, ref, raw(point));
    return r.request_pending;
}

void NavSystem::reset_path(NavAgentRecord& r) {
    settle(r);
    if (r.crowd < 0) return;
    // The crowd's target and the record are cleared together; the agent itself stays in the crowd.
    crowd_->resetMoveTarget(r.crowd);
    Vec3 v = r.velocity;
    clear_path(r);
    r.velocity = v;  // it slows down from here
}

void NavSystem::set_stopped(NavAgentRecord& r, bool stopped) {
    settle(r);
    // Stored even while the agent is off the mesh, as params_of reads it when the agent is placed.
    r.stopped = stopped;
    if (r.crowd < 0) return;
    r.applied = params_of(r);
    crowd_->updateAgentParameters(r.crowd, &r.applied);
}

// The frame's step: install and place what is waiting, pass on changed parameters, move the crowd,
// then copy the results to records and objects.
void NavSystem::sample_input(World& world) {
    wait();
    for (auto& r : agents_) {
        if (r->awaiting_place) settle(*r);
    }
    float dt = world.clock().delta_time;
    if (!crowd_ || !(dt > 0)) return;  // frozen time freezes every agent
    // A crowd with nobody in it has nothing to step.
    if (std::none_of(agents_.begin(), agents_.end(), [](const auto& r) { return r->crowd >= 0; }))
        return;
    for (auto& r : agents_) {
        if (r->crowd < 0) continue;
        dtCrowdAgentParams p = params_of(*r);
        // Only these four are compared, since the remaining parameters are constants or follow
        // from the radius.
        if (p.radius != r->applied.radius || p.height != r->applied.height ||
            p.maxSpeed != r->applied.maxSpeed || p.maxAcceleration != r->applied.maxAcceleration) {
            r->applied = p;
            crowd_->updateAgentParameters(r->crowd, &p);
        }
    }
    // A long frame (a hitch, a slow device) is walked in steps no longer than a thirtieth of a
    // second, so that agents neither tunnel past corners nor overshoot their ends.
    int steps = std::clamp(static_cast<int>(std::ceil(dt / max_crowd_step)), 1, 8);
    // A frame of 0.05 s is walked as 2 steps of 0.025 s. The count stops at 8 to bound the cost,
    // so beyond about 0.27 s the steps grow longer and the whole of dt is still covered.
    for (int i = 0; i < steps; ++i) crowd_->update(dt / static_cast<float>(steps), nullptr);
    for (auto& r : agents_) {
        if (r->crowd < 0) continue;
        after_step(*r);
        move_object(*r, *crowd_->getAgent(r->crowd), dt);
    }
}

// Carries the crowd's state over to the record: a pending request becomes a path or fails, a path
// gets its status and corners, and arrival ends it.
void NavSystem::after_step(NavAgentRecord& r) {
    const dtCrowdAgent& ag = *crowd_->getAgent(r.crowd);
    r.velocity = vec(ag.vel);
    if (!r.has_destination) return;
    bool valid = ag.targetState == DT_CROWDAGENT_TARGET_VALID;
    if (r.request_pending) {
        // No path could be made, so the destination is given up; the velocity is kept because the
        // agent may still be moving.
        if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
            Vec3 v = r.velocity;
            clear_path(r);
            r.velocity = v;
            return;
        }
        // The search is still under way; look again next frame.
        if (!valid) return;
        r.request_pending = false;
        r.has_path = true;
    }
    if (!r.has_path) return;
    // While the crowd plans again, or after arrival, the last known end and status are kept.
    if (valid && !r.arrived) {
        r.path_end = vec(ag.corridor.getTarget());
        bool reaches = ag.corridor.getLastPoly() == r.target_ref && !r.target_off_mesh;
        r.status = reaches ? NavPathStatus::complete : NavPathStatus::partial;
    }
    update_corners(r, ag);
    // A stopping distance of 0, or a negative one, still gives 0.05, since an agent seldom lands
    // exactly on its end point.
    float stop_at = std::max(finite_or(r.agent->stopping_distance, 0), arrive_tolerance);
    if (!r.arrived && r.remaining <= stop_at) {
        r.arrived = true;
        // The crowd stops steering towards the target. Its state is no longer valid from here on,
        // which freezes path_end and status.
        crowd_->resetMoveTarget(r.crowd);
    }
}

// Rebuilds the corner list from where the agent stands now, and from it the distance left.
void NavSystem::update_corners(NavAgentRecord& r, const dtCrowdAgent& ag) {
    Vec3 position = vec(ag.npos);
    r.corners.clear();
    r.corners.push_back(position);
    int count = 0;
    if (!r.arrived) {
        float points[max_corners * 3];
        if (dtStatusSucceed(query_->findStraightPath(
                ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(), ag.corridor.getPathCount(),
                points, nullptr, nullptr, &count, max_corners, 0))) {
            // The first corner is where the agent stands.
            for (int i = 1; i < count; ++i) r.corners.push_back(vec(points + i * 3));
        }
    }
    // Reached after arrival, or when no straight path came back: the rest is then one line to the
    // stored end.
    if (r.corners.size() < 2) r.corners.push_back(r.path_end);
    float total = 0;
    // Corners at (0, 0, 0), (3, 0, 0) and (3, 0, 4) give 3 + 4 = 7, the length along the path and
    // not the direct 5.
    for (size_t i = 1; i < r.corners.size(); ++i) total += distance(r.corners[i - 1], r.corners[i]);
    // An agent at its end has none left to go.
    r.remaining = r.arrived && total <= arrive_tolerance ? 0 : total;
}

void NavSystem::move_object(NavAgentRecord& r, const dtCrowdAgent& ag, float dt) {
    NavAgent& a = *r.agent;
    Entity& o = a.entity();
    if (a.update_position) o.set_position(vec(ag.npos) + Vec3{0, a.base_offset, 0});
    Vec3 flat{ag.vel[0], 0, ag.vel[2]};
    // At crawling speed the direction jitters, so below 0.1 the object keeps its facing. Height is
    // left out so that slopes do not tilt it.
    if (a.update_rotation && flat.length() > 0.1f) {
        Quat facing = Quat::look_rotation(flat.normalized());
        // The turn is limited by the whole frame's time: an angular_speed of 120 over 0.05 s
        // allows 6.
        o.set_rotation(rotate_towards(o.rotation(), facing, finite_or(a.angular_speed, 120) * dt));
    }
}

// ---- queries ------------------------------------------------------------------------------

bool NavSystem::sample(Vec3 source, NavMeshHit& hit, float max_distance, uint32_t area_mask) {
    wait();
    // Cleared first, so a failed call does not leave an earlier hit behind.
    hit = NavMeshHit{};
    // Written as a negated comparison so that NaN is refused along with negative distances.
    if (!query_ || !finite(source) || !(max_distance >= 0)) return false;
    float reach = std::min(max_distance, anywhere.x);
    dtPolyRef ref = 0;
    Vec3 point;
    if (!nearest(source, {reach, reach, reach}, filter_for(area_mask), ref, point)) return false;
    float d = distance(point, source);
    // The search covers a box, whose corners lie beyond max_distance, so the result is checked
    // against the true distance.
    if (d > max_distance) return false;
    hit.position = point;
    hit.distance = d;
    hit.hit = true;
    return true;
}

bool NavSystem::path(Vec3 from, Vec3 to, NavPath& out, uint32_t area_mask) {
    wait();
    // The caller's corner list keeps its room, so a path asked for every frame allocates nothing.
    out.corners.clear();
    // Stays invalid on each early return below.
    out.status = NavPathStatus::invalid;
    dtQueryFilter filter = filter_for(area_mask);
    dtPolyRef start = 0, end = 0;
    Vec3 a, b;
    // Both ends must lie close to the mesh; unlike set_destination there is no wider second try.
    // nearest also fails without a query, so query_ is set past this point.
    if (!nearest(from, destination_reach, filter, start, a) ||
        !nearest(to, destination_reach, filter, end, b))
        return false;
    // Shared scratch space kept between calls, so two calls must not run at the same time.
    std::vector<dtPolyRef>& polys = path_polys_;
    polys.resize(max_path_polygons);
    int count = 0;
    if (dtStatusFailed(query_->findPath(start, end, raw(a), raw(b), &filter, polys.data(), &count,
                                        max_path_polygons)) ||
        count == 0)
        return false;
    // When the end cannot be reached, Detour returns the way to the polygon nearest to it, so the
    // last polygon tells whether the path is whole.
    bool partial = polys[static_cast<size_t>(count - 1)] != end;
    if (partial) {
        float closest[3];
        if (dtStatusFailed(query_->closestPointOnPoly(polys[static_cast<size_t>(count - 1)], raw(b),
                                                      closest, nullptr)))
            return false;
        // The end moves onto the last polygon reached, so that the corners stay within the
        // corridor.
        b = vec(closest);
    }
    std::vector<float>& points = path_points_;
    points.resize(max_corners * 3);
    int corners = 0;
    if (dtStatusFailed(query_->findStraightPath(raw(a), raw(b), polys.data(), count, points.data(),
                                                nullptr, nullptr, &corners, max_corners, 0)))
        return false;
    for (int i = 0; i < corners; ++i)
        out.corners.push_back(vec(&points[static_cast<size_t>(i) * 3]));
    out.status = partial ? NavPathStatus::partial : NavPathStatus::complete;
    return true;
}

NavDebugLines NavSystem::debug_lines() {
    wait();
    NavDebugLines lines;
    if (mesh_) {
        const dtNavMesh& mesh = *mesh_;
        for (int t = 0; t < mesh.getMaxTiles(); ++t) {
            const dtMeshTile* tile = mesh.getTile(t);
            if (!tile || !tile->header) continue;
            for (int i = 0; i < tile->header->polyCount; ++i) {
                const dtPoly& p = tile->polys[i];
                for (int j = 0; j < p.vertCount; ++j) {
                    // An edge shared by two polygons is drawn by the one with the lower index.
                    unsigned short nei = p.neis[j];
                    // Detour stores a neighbour as its index plus one, with 0 for none. If
                    // polygons 2 and 5 share an edge, 2 sees 6 and draws it, while 5 sees 3 and
                    // skips it.
                    if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 < i) continue;
                    const float* va = &tile->verts[p.verts[j] * 3];
                    // The remainder joins the last vertex back to the first.
                    const float* vb = &tile->verts[p.verts[(j + 1) % p.vertCount] * 3];
                    lines.mesh_edges.push_back({vec(va), vec(vb)});
                }
            }
        }
    }
    for (auto& r : agents_) {
        // Starting at 1 also covers an agent without corners, which adds no line.
        for (size_t i = 1; i < r->corners.size(); ++i)
            lines.agent_paths.push_back({r->corners[i - 1], r->corners[i]});
    }
    return lines;
}

// ---- the world-level calls ------------------------------------------------------------------

bool sample_nav_position(World& world, Vec3 source, NavMeshHit& hit, float max_distance,
                         uint32_t area_mask) {
    return nav_system(world).sample(source, hit, max_distance, area_mask);
}

bool calculate_nav_path(World& world, Vec3 from, Vec3 to, NavPath& path, uint32_t area_mask) {
    return nav_system(world).path(from, to, path, area_mask);
}

// Returns a copy, so a later build does not change what the caller holds.
NavMeshInfo nav_mesh_info(World& world) { return nav_system(world).info(); }

void set_nav_cache_folder(World& world, fs::path folder) {
    // The mesh in use is not touched; start_build reads the folder when it next runs.
    nav_system(world).set_cache_folder(std::move(folder));
}

fs::path nav_cache_folder(World& world) { return nav_system(world).cache_folder(); }

void rebuild_nav_mesh(World& world) { nav_system(world).rebuild(); }

void wait_for_nav_mesh(World& world) { nav_system(world).wait(); }

NavDebugLines nav_debug_lines(World& world) { return nav_system(world).debug_lines(); }

}  // namespace engine
