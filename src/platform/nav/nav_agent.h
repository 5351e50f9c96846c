// Navigation on the scene's navigation mesh: the agent component that walks its object along a
// path (avoiding other agents through the crowd), and the queries for the nearest mesh point and
// a path between two points. The mesh itself is built from the scene's static geometry when the
// scene loads; nothing here names a Recast or Detour type.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

class World;
struct NavAgentRecord;

// Area masks: bit n selects mesh polygons of area n.
constexpr uint32_t all_nav_areas = 0xffffffffu;

enum class NavPathStatus { complete, partial, invalid };

// A path as corner points from start to end.
struct NavPath {
    std::vector<Vec3> corners;
    NavPathStatus status = NavPathStatus::invalid;
};

struct NavMeshHit {
    Vec3 position;
    float distance = std::numeric_limits<float>::infinity();
    bool hit = false;
};

// Moves its object over the navigation mesh towards a destination. Its position follows the
// mesh surface (plus `base_offset`); it turns its object to face where it walks when
// `update_rotation` is on. Switching it off takes it out of the crowd and stops it.
class NavAgent : public Component {
public:
    static constexpr const char* class_label = "NavMeshAgent";
    static void describe(ClassBuilder<NavAgent>& b);
    ~NavAgent() override;

    // Scene fields.
    float speed = 3.5f;           // top speed, units per second
    float angular_speed = 120;    // degrees per second
    float acceleration = 8;       // units per second squared
    float stopping_distance = 0;  // it stops this far before the destination
    float radius = 0.5f;          // for avoidance between agents
    float height = 2;
    float base_offset = 0;        // height of the object's origin above the mesh surface
    bool auto_braking = true;     // slows down before the destination (the crowd always does,
                                  // over its last two radii; off is kept as scene data)
    bool update_position = true;  // the agent writes its object's position
    bool update_rotation = true;  // the agent turns its object towards its motion

    // Asks for a path to the nearest mesh point of `target`. The path may be computed later
    // (path_pending until then); false when the agent is not on the mesh.
    bool set_destination(Vec3 target);
    Vec3 destination() const;
    // Drops the path; the agent slows to a stop.
    void reset_path();
    // Stops (true) or resumes (false) moving along the path without dropping it.
    bool is_stopped() const;
    void set_stopped(bool stopped);
    // Places the agent at the nearest mesh point to `position` at once; false when none is near.
    bool warp(Vec3 position);

    Vec3 velocity() const;
    // Distance left along the path; infinity while it is unknown.
    float remaining_distance() const;
    bool path_pending() const;
    bool has_path() const;
    NavPathStatus path_status() const;
    bool is_on_nav_mesh() const;
    // The corners of the current path, from the agent's position.
    const std::vector<Vec3>& path_corners() const;

    void on_enable() override;
    void on_disable() override;

private:
    friend struct NavImpl;
    NavAgentRecord* record_ = nullptr;
};

// The nearest mesh point to `source` within `max_distance`, on polygons of the areas in `mask`.
bool sample_nav_position(World& world, Vec3 source, NavMeshHit& hit, float max_distance,
                         uint32_t area_mask = all_nav_areas);
// A path between two points over the mesh; false (status invalid) when either end is off it.
bool calculate_nav_path(World& world, Vec3 from, Vec3 to, NavPath& path,
                        uint32_t area_mask = all_nav_areas);

}  // namespace engine
