// The menus subsystem's component classes, one line each.
#include "menus/menu_classes.h"

#include "menus/game_over.h"
#include "menus/loading.h"

namespace menus {

void register_menu_classes(engine::ClassRegistry& registry) {
    registry.add<Loading>("Loading");
    registry.add<GameOver>("GameOver");
}

}  // namespace menus
