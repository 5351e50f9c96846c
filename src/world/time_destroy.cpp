// Removal after `cas` seconds of game time.
#include "world/time_destroy.h"

#include "platform/core/world.h"

namespace world {

void Time_destroy::describe(engine::ClassBuilder<Time_destroy>& b) {
    b.field("cas", &Time_destroy::cas);
}

void Time_destroy::start() { world().destroy(&entity(), static_cast<float>(cas)); }

}  // namespace world
