// The animation service: the clip player.
#include "platform/anim/install.h"

#include "platform/anim/animation.h"
#include "platform/core/world.h"

namespace engine::anim {

void install(World& world) { world.registry().add<Animation>("Animation"); }

}  // namespace engine::anim
