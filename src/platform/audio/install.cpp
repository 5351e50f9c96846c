// The audio service: audio sources.
#include "platform/audio/install.h"

#include "platform/audio/audio_source.h"
#include "platform/core/world.h"

namespace engine::audio {

void install(World& world) { world.registry().add<AudioSource>("AudioSource"); }

}  // namespace engine::audio
