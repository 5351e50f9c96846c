// Registration of the enemies subsystem's component classes and of its states and triggers for
// the AI package.
#pragma once

namespace engine {
class ClassRegistry;
class World;
}  // namespace engine

namespace enemies {

void register_enemy_classes(engine::ClassRegistry& registry);
// The game's states and triggers, added to the world's AI package (when it has one).
void install_ai_classes(engine::World& world);

}  // namespace enemies
