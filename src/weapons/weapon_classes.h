// Registration of the weapons subsystem's component classes.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace weapons {

void register_weapon_classes(engine::ClassRegistry& registry);

}  // namespace weapons
