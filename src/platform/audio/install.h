// Installs the audio service into a world: audio sources. The device and the mixer belong to the
// window's front end, which reads the sources' state.
#pragma once

namespace engine {
class World;
}

namespace engine::audio {

void install(World& world);

}  // namespace engine::audio
