// The engine layer's own component classes and services, installed in every world.
#pragma once

namespace engine {

class ClassRegistry;
class World;

void register_platform_classes(ClassRegistry& registry);
void install_platform_systems(World& world);

}  // namespace engine
