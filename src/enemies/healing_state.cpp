// HealingState's steps.
#include "enemies/healing_state.h"

#include <algorithm>

#include "platform/core/world.h"

namespace enemies {

// Refills the agent's health step by step while holding it in place. Init creates a marker object
// to turn towards and keeps it in targetRotationObject, and StateEnded destroys it, so each entry
// needs its matching leave.
void HealingState::describe(engine::ClassBuilder<HealingState>& b) {
    describe_common(b);
    b.field("rotatesTowardTarget", &HealingState::rotatesTowardTarget)
        // The refill rate divides by it: 0 would heal by infinity or NaN.
        .field("timeHealing", &HealingState::timeHealing)
        .range(1, 1e6)
        .own("targetRotationObject", &HealingState::targetRotationObject);
}

void HealingState::Init(engine::ai::AIAgent& fsm) {
    engine::Entity& body = fsm.entity();
    engine::Entity* marker = fsm.world().create_object("RotationTarget");
    marker->set_position(body.position() + body.forward());
    targetRotationObject = marker;
    fsm.turn_towards(marker, rotationSpeed);
    marker->set_parent(&body, true);
    fsm.play_state_sound();
}

void HealingState::Action(engine::ai::AIAgent& fsm) {
    if (rotatesTowardTarget) {
        if (engine::Entity* target = fsm.nearest(targets))
            fsm.move_towards(*target, 0, rotationSpeed);
    } else {
        // Its own position at speed 0 as the goal keeps the monster where it stands.
        fsm.move_towards(fsm.entity().position(), 0, rotationSpeed);
    }
    // With maxHealth 90 and timeHealing 3 the rate is 30 a second, so a step of 0.5 seconds adds
    // 15. The lower limit of 1 also covers a value set from code.
    float rate = fsm.maxHealth / static_cast<float>(std::max(timeHealing, 1));
    fsm.health = std::min(fsm.health + fsm.world().delta_time() * rate, fsm.maxHealth);
}

void HealingState::StateEnded(engine::ai::AIAgent& fsm) {
    if (engine::Entity* marker = targetRotationObject.get()) fsm.world().destroy(marker);
    targetRotationObject.reset();
}

}  // namespace enemies
