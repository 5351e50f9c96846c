// The enemies subsystem's component classes, one line each.
#include "enemies/enemy_classes.h"

#include "enemies/player_stats.h"

namespace enemies {

void register_enemy_classes(engine::ClassRegistry& registry) {
    registry.add<PlayerStats>("PlayerStats");
}

}  // namespace enemies
