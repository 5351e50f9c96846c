// CharacterMover's fall.
#include "enemies/character_mover.h"

#include "platform/core/world.h"

namespace enemies {

// Pulls a character controller down by adding gravity to a stored velocity each frame. The
// controller is looked up in start; without one, update still builds up speed but moves nothing.
void CharacterMover::describe(engine::ClassBuilder<CharacterMover>& b) {
    b.field("gravity", &CharacterMover::gravity)
        .own("moveDirection", &CharacterMover::moveDirection)
        .own("controller", &CharacterMover::controller);
}

void CharacterMover::start() {
    controller = entity().find_component<engine::CharacterController>();
}

void CharacterMover::update() {
    float dt = world().delta_time();
    moveDirection.y -= gravity * dt;
    if (controller) controller->move(moveDirection * dt);
}

}  // namespace enemies
