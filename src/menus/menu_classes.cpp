// The menus subsystem's component classes, one line each.
#include "menus/menu_classes.h"

#include "menus/items_manager.h"
#include "menus/selector_manager.h"
#include "platform/core/class_info.h"

namespace game {

void register_menu_classes(engine::ClassRegistry& registry) {
    registry.add<ItemsManager>("ItemsManager");
    registry.add<SelectorManager>("SelectorManager");
}

}  // namespace game
