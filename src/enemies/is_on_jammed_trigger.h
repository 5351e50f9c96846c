// IsOnJammedTrigger: stuck detection on the navigation agent while the monster patrols. With
// IsPatrol it pushes the patrol on past unreachable or reached points instead of firing.
#pragma once

#include "platform/ai/ai_agent.h"

namespace enemies {

class IsOnJammedTrigger : public engine::ai::AITrigger {
public:
    static void describe(engine::ClassBuilder<IsOnJammedTrigger>& b);

    engine::Ref<engine::NavAgent> agent;
    bool hasNavMeshAgent = false;
    bool jammed = false;
    bool start = true;
    bool IsPatrol = false;
    engine::Ref<engine::ai::AIAgent> fsmm;

    std::string default_name() const override { return "Is On Jammed Character"; }
    void setup(engine::ai::AIAgent& fsm) override { Init(fsm); }
    bool evaluate(engine::ai::AIAgent& fsm) override { return Evaluate(fsm); }

    void Init(engine::ai::AIAgent& fsm);
    bool Evaluate(engine::ai::AIAgent& fsm);
    // Pauses the checks of every evaluation for 5 seconds.
    void CheckJammingOff();

private:
    void CheckJamming();
    void next_patrol_point_or_jam();
};

}  // namespace enemies
