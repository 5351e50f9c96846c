// Installs the UI service into a world: labels, images, sliders, the canvas and its rects,
// buttons, the touch controls, modal panels, lists, carousels and the keyboard and gamepad
// navigation.
#pragma once

namespace engine {
class World;
}

namespace engine::ui {

void install(World& world);

}  // namespace engine::ui
