// Registration of the menus subsystem's component classes.
#pragma once

namespace engine {
class ClassRegistry;
}  // namespace engine

namespace menus {

void register_menu_classes(engine::ClassRegistry& registry);

}  // namespace menus
