// Movement orders on the navigation service's agent.
#include "platform/ai/nav_motion.h"

#include "platform/nav/nav_agent.h"

namespace engine::ai::motion {

// Translates the package's movement orders and questions into calls on a NavAgent, where go and
// halt undo each other's rotation and stopped settings.
NavAgent* find_nav_agent(const Entity& object) { return object.find_component<NavAgent>(); }

void go(NavAgent& nav, Vec3 point, float speed, float angular_speed) {
    nav.speed = speed;
    nav.angular_speed = angular_speed;
    nav.update_rotation = true;
    nav.set_stopped(false);
    // Re-asking every frame would keep the path pending for ever.
    if (!nav.has_path() && !nav.path_pending()) nav.set_destination(point);
    else if (distance(nav.destination(), point) > 0.1f) nav.set_destination(point);
}

void halt(NavAgent& nav) {
    nav.update_rotation = false;
    if (nav.has_path() || nav.path_pending()) nav.reset_path();
    nav.set_stopped(true);
}

NavReport report(const NavAgent& nav) {
    NavReport r;
    r.path_partial = nav.path_status() == NavPathStatus::partial;
    r.path_pending = nav.path_pending();
    r.has_path = nav.has_path();
    r.on_mesh = nav.is_on_nav_mesh();
    r.remaining_distance = nav.remaining_distance();
    r.stopping_distance = nav.stopping_distance;
    r.velocity = nav.velocity();
    return r;
}

bool arrived(const NavAgent& nav) {
    // Equality counts: with a stopping distance of 2, exactly 2 remaining is an arrival.
    return !nav.path_pending() && nav.remaining_distance() <= nav.stopping_distance;
}

}  // namespace engine::ai::motion
