// SetPatrolPoints and CachePlayerTagsOnAwake.
#include "enemies/patrol_setup.h"

#include "platform/ai/ai_agent.h"
#include "platform/ai/stock_states.h"
#include "platform/core/world.h"

namespace enemies {

// Prepares monsters for patrolling and targeting when their scene objects awake. SetPatrolPoints
// finds the agent on its own object and hands that agent's patrol state the route;
// CachePlayerTagsOnAwake works on the agents of the whole world instead.
void SetPatrolPoints::describe(engine::ClassBuilder<SetPatrolPoints>& b) {
    b.field("patrolPoints", &SetPatrolPoints::patrolPoints);
}

void SetPatrolPoints::awake() {
    auto* fsm = entity().find_component<engine::ai::AIAgent>();
    auto* patrol = fsm ? fsm->find_state_of<engine::ai::PatrolState>() : nullptr;
    if (!patrol) {
        world().log().error("SetPatrolPoints on \"" + entity().path() +
                            "\": no AIAgent with a patrol state on the object");
        return;
    }
    patrol->set_patrol_points(*fsm, patrolPoints.get());
}

// Refreshes the finders of all three cache moments, so those that would otherwise wait for a state
// change or a frame are handled now too.
void CachePlayerTagsOnAwake::awake() {
    using engine::ai::CacheMoment;
    for (engine::ai::AIAgent* agent : world().find_all<engine::ai::AIAgent>()) {
        for (CacheMoment moment :
             {CacheMoment::on_creation, CacheMoment::on_change_of_state, CacheMoment::every_frame})
            agent->refresh_finders(moment);
    }
}

}  // namespace enemies
