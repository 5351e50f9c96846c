// The player subsystem's component classes, one line each.
#include "player/player_classes.h"

#include "platform/class_info.h"
#include "player/player_controller.h"

namespace player {

void register_player_classes(engine::ClassRegistry& registry) {
    registry.add<playercontroller>("playercontroller");
}

}  // namespace player
