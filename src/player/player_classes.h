// Registration of the player subsystem's component classes.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace player {

void register_player_classes(engine::ClassRegistry& registry);

}  // namespace player
