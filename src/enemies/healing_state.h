// HealingState: the monster stands (or turns to its nearest target) while its health refills,
// a full refill from 0 taking timeHealing seconds. Only its triggers end it.
#pragma once

#include "platform/ai/ai_agent.h"

namespace enemies {

class HealingState : public engine::ai::AIState {
public:
    static void describe(engine::ClassBuilder<HealingState>& b);

    bool rotatesTowardTarget = false;
    int timeHealing = 3;
    engine::Ref<engine::Entity> targetRotationObject;

    std::string default_name() const override { return "Healing"; }
    void enter(engine::ai::AIAgent& fsm) override { Init(fsm); }
    bool decide(engine::ai::AIAgent& fsm) override { return Reason(fsm); }
    void act(engine::ai::AIAgent& fsm) override { Action(fsm); }
    void leave(engine::ai::AIAgent& fsm) override { StateEnded(fsm); }
    bool rotates_toward_target() const override { return RotatesTowardTarget(); }

    void Init(engine::ai::AIAgent& fsm);
    bool Reason(engine::ai::AIAgent&) { return true; }
    void Action(engine::ai::AIAgent& fsm);
    void StateEnded(engine::ai::AIAgent& fsm);
    bool RotatesTowardTarget() const { return rotatesTowardTarget; }
};

}  // namespace enemies
