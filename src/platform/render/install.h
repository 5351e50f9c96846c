// Installs the render service into a world: meshes, cameras, lights, particles, the render
// scene (visibility and draw lists) and screen capture.
#pragma once

namespace engine {
class World;
}

namespace engine::render {

void install(World& world);

}  // namespace engine::render
