// What the AI package asks of the navigation agent: movement orders, arrival and the report of
// its path and motion, in one place.
#pragma once

#include "platform/core/math.h"

namespace engine {
class Entity;
class NavAgent;
}  // namespace engine

namespace engine::ai::motion {

// The navigation agent on the object, or null.
NavAgent* find_nav_agent(const Entity& object);
// Walks towards `point` at `speed`, turning at `angular_speed` degrees per second; a new path is
// asked for only when the destination moved.
void go(NavAgent& nav, Vec3 point, float speed, float angular_speed);
// Stops where it is and leaves turning to the caller.
void halt(NavAgent& nav);
// What the navigation agent reports of its path and motion.
struct NavReport {
    bool path_partial = false;  // the path ends short of the destination
    bool path_pending = false;
    bool has_path = false;
    bool on_mesh = false;
    float remaining_distance = 0;
    float stopping_distance = 0;
    Vec3 velocity;
};
NavReport report(const NavAgent& nav);

// The path is known, and what is left of it is within the stopping distance.
bool arrived(const NavAgent& nav);

}  // namespace engine::ai::motion
