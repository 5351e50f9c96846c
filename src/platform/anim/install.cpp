// The animation service: the clip player and the state machine over it.
#include "platform/anim/install.h"

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"

namespace engine::anim {

void install(World& world) {
    world.registry().add<Animation>("Animation");
    world.registry().add<Animator>("Animator");
}

}  // namespace engine::anim
