// AttackState's entry, its sampling of the attack animation and its blows.
#include "enemies/attack_state.h"

#include <cmath>

#include "platform/core/world.h"

namespace enemies {

using engine::FieldKind;

// Runs an attack as a monster state. Entering it finds the model and the length of the attack
// clip; each action then steers the monster, plays the animation and samples how far through it
// the clip is. A blow lands when the current attack point lies between the previous sample and the
// new one, so both positions carry over from one action to the next. Each blow restarts the
// cooldown, may move on to another attack point and counts towards the change to reloadState.
void AttackState::describe(engine::ClassBuilder<AttackState>& b) {
    describe_cooldown(b);
    b.field("attackDamage", &AttackState::attackDamage)
        .field("attackAnimName", &AttackState::attackAnimName)
        .field("attackPoint", &AttackState::attackPoint)
        .field("attackPoint2", &AttackState::attackPoint2)
        .field("attackPoint3", &AttackState::attackPoint3)
        .field("attackPoint4", &AttackState::attackPoint4)
        .field("animAttackTime", &AttackState::animAttackTime)
        .field("inheritPreviousStateMovement", &AttackState::inheritPreviousStateMovement)
        .field("scriptWithAttackMethod", &AttackState::scriptWithAttackMethod)
        .field("methodName", &AttackState::methodName)
        .own("animationLength", &AttackState::animationLength)
        .own("curAnimPosition", &AttackState::curAnimPosition)
        .own("previousSamplePosition", &AttackState::previousSamplePosition)
        .field("attacksBeforeReload", &AttackState::attacksBeforeReload)
        .field("attackCount", &AttackState::attackCount)
        .field("reloadState", &AttackState::reloadState)
        .field("attackPointSwitch", &AttackState::attackPointSwitch)
        .field("attackPoint2Zapnuto", &AttackState::attackPoint2Zapnuto)
        .field("attackPoint3Zapnuto", &AttackState::attackPoint3Zapnuto)
        .field("attackPoint4Zapnuto", &AttackState::attackPoint4Zapnuto);
}

void AttackState::Init(engine::ai::AIAgent& fsm) {
    // The flag is set even when no renderer is found, so the search from the root runs once and
    // later entries reuse its result.
    if (!body_found_) {
        body_found_ = true;
        skinnedMeshRenderer = fsm.entity().root()->find_in_children<engine::MeshRenderer>(true);
    }
    // The previous state supplies the point to move to, but this first step uses the attack's own
    // speeds; Action takes the speeds from the previous state as well.
    engine::ai::AIState* before = fsm.previous_state();
    if (inheritPreviousStateMovement && before)
        fsm.move_towards(before->next_movement_point(fsm), movementSpeed, rotationSpeed);
    else fsm.stand_still();
    attackAnimation = fsm.animation();
    // The value 1 stands in for a missing clip or one without length, because sample_position
    // divides by animationLength.
    animationLength = 1;
    if (engine::Animation* a = attackAnimation.get()) {
        const engine::AnimationState* clip = a->state(attackAnimName);
        if (clip && clip->length() > 0) animationLength = clip->length();
    }
}

void AttackState::Action(engine::ai::AIAgent& fsm) {
    engine::Entity* target = fsm.nearest(targets);
    std::string anim = animations.empty() ? std::string() : animations.front();
    engine::MeshRenderer* body = skinnedMeshRenderer.get();
    engine::Animation* player = attackAnimation.get();
    // A model without a renderer counts as visible, and so does one whose Animation keeps running
    // off screen.
    bool visible = !body || body->is_visible() || (player && !player->animate_only_while_visible);
    if (target) {
        if (inheritPreviousStateMovement) {
            engine::ai::AIState* from = fsm.previous_state() ? fsm.previous_state() : this;
            fsm.move_towards(from->next_movement_point(fsm), from->movementSpeed,
                             from->rotationSpeed);
        } else {
            fsm.move_towards(*target, movementSpeed, rotationSpeed);
        }
    }
    fsm.play_animation(anim);
    if (!scriptWithAttackMethod || methodName.empty()) return;
    float cur = sample_position(fsm, anim, visible);
    curAnimPosition = cur;
    bool valid_switch = attackPointSwitch >= 1 && attackPointSwitch <= 4;
    float point = current_point();
    // With the switch outside 1 to 4 there is no point to wait for and the blow lands at once.
    // Otherwise the point must fall within the step just taken: a step from 0.45 to 0.52 passes
    // 0.5 and lands a blow, one from 0.52 to 0.6 does not.
    if (!valid_switch || (previousSamplePosition <= point && point <= cur)) {
        previousSamplePosition = cur;
        // The cooldown is set before Attack, which may already change the state.
        cooledDownTime = static_cast<float>(fsm.world().time()) + cooldownTime;
        Attack(fsm, target);
    } else {
        previousSamplePosition = cur;
    }
}

// Where the attack animation is, 0 to below 1: the clip's own time while the model animates,
// otherwise the attack's own pace over animationLength.
float AttackState::sample_position(engine::ai::AIAgent& fsm, const std::string& anim,
                                   bool visible) {
    engine::Animation* player = attackAnimation.get();
    const engine::AnimationState* clip = player ? player->state(anim) : nullptr;
    float t = 0;
    if (visible && clip && clip->clip) t = clip->normalized_time();
    else t = curAnimPosition + fsm.world().delta_time() / animationLength;
    // Drops whole loops: a time of 2.3 becomes 0.3.
    return t - std::floor(t);
}

float AttackState::current_point() const {
    switch (attackPointSwitch) {
        case 1: return attackPoint;
        case 2: return attackPoint2;
        case 3: return attackPoint3;
        case 4: return attackPoint4;
        default: return 0;
    }
}

void AttackState::Attack(engine::ai::AIAgent& fsm, engine::Entity* target) {
    engine::ai::AttackData data{&fsm, this, target, attackDamage};
    if (engine::Entity* receiver = scriptWithAttackMethod.get())
        receiver->send_message(methodName, engine::Value::custom(data), engine::Require::yes);
    fsm.play_state_sound();
    advance_point();
    attackCount += 1;
    // The count is tested after it grows, so with attacksBeforeReload at 10 the eleventh blow
    // resets it and changes the state. Without a reloadState the count just starts again.
    if (attackCount > attacksBeforeReload) {
        attackCount = 0;
        if (!reloadState.empty()) fsm.change_state(reloadState);
    }
}

// Points 1 to the highest switched-on one take turns, a switched-off point between them too.
void AttackState::advance_point() {
    int last = attackPoint4Zapnuto ? 4 : attackPoint3Zapnuto ? 3 : attackPoint2Zapnuto ? 2 : 0;
    // With no extra point switched on, the switch keeps its value.
    if (last == 0) return;
    attackPointSwitch += 1;
    if (attackPointSwitch > last) attackPointSwitch = 1;
}

}  // namespace enemies
