// IsOnJammedTrigger's checks.
#include "enemies/is_on_jammed_trigger.h"

#include "enemies/state_names.h"
#include "platform/ai/messages.h"
#include "platform/ai/nav_motion.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"

namespace enemies {

// Detects a navigation agent that has stopped getting anywhere while its state machine is in the
// patrol state. Init schedules a first check after one second; once CheckJamming has run with both
// references set, start is false and each Evaluate checks again before answering. CheckJammingOff
// raises start, which silences those checks until a scheduled one clears it. The outcome is either
// the jammed flag, which Evaluate reports, or a message that moves the patrol on.
void IsOnJammedTrigger::describe(engine::ClassBuilder<IsOnJammedTrigger>& b) {
    b.field("IsPatrol", &IsOnJammedTrigger::IsPatrol)
        .own("hasNavMeshAgent", &IsOnJammedTrigger::hasNavMeshAgent)
        .own("jammed", &IsOnJammedTrigger::jammed)
        .own("start", &IsOnJammedTrigger::start);
}

void IsOnJammedTrigger::Init(engine::ai::AIAgent& fsm) {
    if (!agent) agent = fsm.nav_agent();
    fsmm = &fsm;
    hasNavMeshAgent = agent.get() != nullptr;
    fsm.schedule(*this, 1.0f, [this] { CheckJamming(); });
}

bool IsOnJammedTrigger::Evaluate(engine::ai::AIAgent&) {
    if (!start) CheckJamming();
    return hasNavMeshAgent && jammed;
}

void IsOnJammedTrigger::CheckJammingOff() {
    start = true;
    if (engine::ai::AIAgent* fsm = fsmm.get())
        fsm->schedule(*this, 5.0f, [this] { CheckJamming(); });
}

void IsOnJammedTrigger::next_patrol_point_or_jam() {
    if (IsPatrol) {
        fsmm->entity().send_message(engine::ai::message::next_patrol_point, {},
                                    engine::Require::yes);
    } else {
        jammed = true;
    }
}

void IsOnJammedTrigger::CheckJamming() {
    engine::NavAgent* nav = agent.get();
    engine::ai::AIAgent* fsm = fsmm.get();
    if (!nav || !fsm) return;
    start = false;
    // start is already cleared here, so evaluations keep calling this in other states and get no
    // further than this line.
    if (fsm->current_state_name() != state_name::patrol) return;
    engine::ai::motion::NavReport r = engine::ai::motion::report(*nav);
    // The destination lies off the reachable mesh.
    if (r.path_partial) {
        if (!IsPatrol) fsm->world().log().info("bod vedle");
        next_patrol_point_or_jam();
    }
    if (r.path_pending) return;
    if (r.on_mesh != enabled()) return;
    if (r.remaining_distance > r.stopping_distance) return;
    // With a path, only a velocity of exactly zero counts as stopped; without a path the velocity
    // is not looked at.
    if (r.has_path && !(r.velocity == engine::Vec3{})) return;
    next_patrol_point_or_jam();
}

}  // namespace enemies
