// Registration of the enemies subsystem's component classes.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace enemies {

void register_enemy_classes(engine::ClassRegistry& registry);

}  // namespace enemies
