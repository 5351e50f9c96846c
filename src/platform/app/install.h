// Installs the application service into a world, with the recording opener; the window's front
// end switches to the system's.
#pragma once

namespace engine {
class World;
}

namespace engine::app {

void install(World& world);

}  // namespace engine::app
