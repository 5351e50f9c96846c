// Registration of the menus subsystem's component classes.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace game {

void register_menu_classes(engine::ClassRegistry& registry);

}  // namespace game
