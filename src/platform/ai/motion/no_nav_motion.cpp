// Built when the engine has no navigation service: no object can then carry a navigation
// agent, so the agent finds none and its monster stands (it still turns in place).
#include "platform/ai/motion/nav_motion.h"

namespace engine::ai::motion {

NavAgent* find_nav_agent(const Entity&) { return nullptr; }
void go(NavAgent&, Vec3, float, float) {}
void halt(NavAgent&) {}
NavReport report(const NavAgent&) { return {}; }
bool arrived(const NavAgent&) { return false; }

}  // namespace engine::ai::motion
