// The menus subsystem's component classes, one line each.
#include "menus/menu_classes.h"

#include "menus/game_manager.h"
#include "platform/core/class_info.h"

namespace menus {

void register_menu_classes(engine::ClassRegistry& registry) {
    registry.add<GameManager>("GameManager");
    registry.add<MissionButton>("MissionButton");
    registry.add<RateAnswer>("RateAnswer");
}

}  // namespace menus
