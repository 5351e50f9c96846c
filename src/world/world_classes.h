// Registration of the world subsystem's component classes.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace world {

void register_world_classes(engine::ClassRegistry& registry);

}  // namespace world
