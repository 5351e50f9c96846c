// Registration of the drawing, screen UI and touch-control components, and the render-scene
// and screen-capture services every world has (headless runs use them without a window).
#pragma once

namespace engine {

class ClassRegistry;
class World;

void register_frontend_classes(ClassRegistry& registry);
void install_frontend_systems(World& world);

}  // namespace engine
