// Installs the UI service into a world: labels, images, sliders, the canvas and its rects,
// buttons and the touch controls.
#pragma once

namespace engine {
class World;
}

namespace engine::ui {

void install(World& world);

}  // namespace engine::ui
