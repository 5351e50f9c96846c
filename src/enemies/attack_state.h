// AttackState: while current, the monster plays its attack animation, follows or faces its
// nearest target, and lands a blow each time the animation passes the current attack point.
// Up to four points take turns; after attacksBeforeReload blows it goes to its reload state.
#pragma once

#include "platform/ai/ai_agent.h"
#include "platform/ai/stock_states.h"
#include "platform/anim/animation.h"
#include "platform/render/mesh_renderer.h"

namespace enemies {

class AttackState : public engine::ai::CooldownState {
public:
    static void describe(engine::ClassBuilder<AttackState>& b);

    float attackDamage = 10;
    std::string attackAnimName;
    float attackPoint = 0.5f;
    float attackPoint2 = 0.5f;
    float attackPoint3 = 0.5f;
    float attackPoint4 = 0.5f;
    float animAttackTime = 0;
    bool inheritPreviousStateMovement = false;
    engine::Ref<engine::Entity> scriptWithAttackMethod;
    std::string methodName;
    engine::Ref<engine::Animation> attackAnimation;
    float animationLength = 1;
    float curAnimPosition = 0;
    float previousSamplePosition = 0;
    int attacksBeforeReload = 10;
    int attackCount = 0;
    std::string reloadState;
    int attackPointSwitch = 1;
    bool attackPoint2Zapnuto = false;
    bool attackPoint3Zapnuto = false;
    bool attackPoint4Zapnuto = false;
    engine::Ref<engine::MeshRenderer> skinnedMeshRenderer;

    std::string default_name() const override { return "Attack"; }
    void enter(engine::ai::AIAgent& fsm) override { Init(fsm); }
    void act_cooled(engine::ai::AIAgent& fsm) override { Action(fsm); }
    bool rotates_toward_target() const override { return RotatesTowardTarget(); }

    void Init(engine::ai::AIAgent& fsm);
    bool Reason(engine::ai::AIAgent&) { return true; }
    void Action(engine::ai::AIAgent& fsm);
    void StateEnded(engine::ai::AIAgent&) {}
    bool RotatesTowardTarget() const { return true; }
    void Attack(engine::ai::AIAgent& fsm, engine::Entity* target);

private:
    float sample_position(engine::ai::AIAgent& fsm, const std::string& anim, bool visible);
    float current_point() const;
    void advance_point();
    bool body_found_ = false;
};

}  // namespace enemies
