// Registration of the engine layer's component classes and its services, one line each.
#include "platform/platform_classes.h"

#include "platform/presentation.h"
#include "platform/world.h"

namespace engine {

void register_platform_classes(ClassRegistry& registry) {
    register_presentation_classes(registry);
}

void install_platform_systems(World& world) { (void)world; }

}  // namespace engine
