// The resource service: one lookup object per world.
#include "platform/resources/install.h"

#include "platform/resources/resources.h"

namespace engine::resources {

void install(World& world) { world.add_system(std::make_unique<Resources>(world)); }

}  // namespace engine::resources
