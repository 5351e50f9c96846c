// The stock states' steps.
#include "platform/ai/stock_states.h"

#include "platform/ai/ai_agent.h"
#include "platform/ai/messages.h"
#include "platform/ai/projectile.h"
#include "platform/core/world.h"

namespace engine::ai {

namespace {

// The state before this one, or the agent's first state when there is none (or it is this).
void return_to_previous(AIAgent& agent, AIState& from) {
    // A first state has no predecessor, and a state re-entered from itself would name itself; both
    // cases fall back to the agent's first listed state, so that list must not be empty here.
    AIState* back = agent.previous_state();
    if (!back || back == &from) back = agent.states.items.front().get();
    // When the fallback is this very state, no switch is made and the agent stays where it is.
    if (back != &from) agent.change_state(*back);
}

// Both vectors are copies, so clearing their heights leaves the callers' positions alone. A point
// 4 across and 3 up is 4 away, not 5.
float flat_distance(Vec3 a, Vec3 b) {
    a.y = b.y = 0;
    return distance(a, b);
}

}  // namespace

// ---- idle ------------------------------------------------------------------------------------

void IdleState::describe(ClassBuilder<IdleState>& b) {
    describe_common(b);
    b.field("rotatesTowardTarget", &IdleState::rotatesTowardTarget);
}

void IdleState::act(AIAgent& agent) { agent.stand_still(); }

// ---- patrol ----------------------------------------------------------------------------------

void PatrolState::describe(ClassBuilder<PatrolState>& b) {
    describe_common(b);
    b.field("patrolGroup", &PatrolState::patrolGroup)
        .field("arriveDistance", &PatrolState::arriveDistance)
        .range(0, 1000)
        .own("points", &PatrolState::points)
        .own("pointIndex", &PatrolState::pointIndex);
}

void PatrolState::set_patrol_points(AIAgent& agent, Entity* group) {
    // Marked before anything can return, so a route set by a call before the first entry is not
    // read over again by enter.
    group_read_ = true;
    patrolGroup = group;
    // The old route is dropped before the group is checked, so a null or childless group leaves no
    // points and act makes the agent stand still.
    points.clear();
    pointIndex = 0;
    if (!group) return;
    if (group->child_count() == 0) {
        agent.world().log().error("patrol state \"" + name + "\" of \"" + agent.entity().path() +
                                  "\": patrol group \"" + group->path() +
                                  "\" has no children; the monster stands");
        return;
    }
    for (const auto& child : group->children()) points.emplace_back(child.get());
    // Heads for the new first point at once, but only if this state is in charge; otherwise it
    // would move a body that another state is steering.
    if (agent.current_state() == this) act(agent);
}

Entity* PatrolState::current_point() const {
    if (points.empty()) return nullptr;
    // The modulo keeps an index beyond the list usable: 5 with 3 points gives entry 2. The entry
    // itself can still yield null, which callers have to check.
    return points[static_cast<size_t>(pointIndex) % points.size()].get();
}

void PatrolState::next_point(AIAgent& agent) {
    if (points.empty()) return;
    // With 3 points the index runs 0, 1, 2 and back to 0.
    pointIndex = (pointIndex + 1) % static_cast<int>(points.size());
    if (agent.current_state() == this) act(agent);
}

void PatrolState::enter(AIAgent& agent) {
    // The group is read on the first entry only. Later entries keep points and pointIndex, so the
    // patrol resumes at the point it was heading for.
    if (!group_read_) set_patrol_points(agent, patrolGroup.get());
}

void PatrolState::act(AIAgent& agent) {
    Entity* point = current_point();
    if (!point) {
        agent.stand_still();
        return;
    }
    // Arrival ignores height, so a point above or below the agent's origin can still be reached.
    // At most one point is passed per call, even when several lie within arriveDistance.
    if (flat_distance(agent.entity().position(), point->position()) <= arriveDistance) {
        pointIndex = (pointIndex + 1) % static_cast<int>(points.size());
        point = current_point();
        if (!point) return;
    }
    agent.move_towards(*point, movementSpeed, rotationSpeed);
}

Vec3 PatrolState::next_movement_point(AIAgent& agent) {
    Entity* point = current_point();
    // Without a point the agent's own position is returned, meaning there is nowhere to go.
    return point ? point->position() : agent.entity().position();
}

// ---- seek ------------------------------------------------------------------------------------

void SeekState::describe(ClassBuilder<SeekState>& b) { describe_common(b); }

void SeekState::act(AIAgent& agent) {
    if (Entity* target = agent.nearest(targets))
        agent.move_towards(*target, movementSpeed, rotationSpeed);
    else agent.stand_still();
}

Vec3 SeekState::next_movement_point(AIAgent& agent) {
    Entity* target = agent.nearest(targets);
    return target ? target->position() : agent.entity().position();
}

// ---- got hit ---------------------------------------------------------------------------------

void GotHitState::describe(ClassBuilder<GotHitState>& b) {
    describe_common(b);
    b.field("duration", &GotHitState::duration)
        .field("switchOnHit", &GotHitState::switchOnHit)
        .field("acceptHits", &GotHitState::acceptHits)
        .field("acceptWhileHit", &GotHitState::acceptWhileHit);
}

// The dead check comes before the acceptWhileHit test, so that flag cannot let a dead agent be
// hit. A missing current state fails the cast and counts as a state that accepts hits.
bool GotHitState::accepts_hit(const AIAgent& agent) const {
    if (!acceptHits) return false;
    if (dynamic_cast<const DeadState*>(agent.current_state())) return false;
    return agent.current_state() != this || acceptWhileHit;
}

void GotHitState::act(AIAgent& agent) {
    agent.stand_still();
    // With the default duration of 0.5, the first call at or after half a second in the state
    // switches back.
    if (agent.time_in_state() >= duration) return_to_previous(agent, *this);
}

// ---- dead ------------------------------------------------------------------------------------

void DeadState::describe(ClassBuilder<DeadState>& b) {
    describe_common(b);
    b.field("removeAfter", &DeadState::removeAfter).range(0, 1e9);
}

void DeadState::enter(AIAgent& agent) {
    agent.stand_still();
    agent.play_state_sound();
    // At the default of 0 the body is left in the world; a positive value schedules the removal
    // once, on entry.
    if (removeAfter > 0) agent.world().destroy(&agent.entity(), removeAfter);
}

// ---- call for help ---------------------------------------------------------------------------

void CallForHelpState::describe(ClassBuilder<CallForHelpState>& b) {
    describe_common(b);
    b.field("helpRadius", &CallForHelpState::helpRadius)
        .range(0, 1e6)
        .field("helpState", &CallForHelpState::helpState);
}

void CallForHelpState::enter(AIAgent& agent) {
    agent.play_state_sound();
    agent.entity().send_message(message::get_help);
    Vec3 here = agent.entity().position();
    for (AIAgent* other : agent.world().live_components<AIAgent>()) {
        // An agent without a current state is passed over, which also keeps the casts and name
        // checks below on a real state.
        if (other == &agent || !other->current_state()) continue;
        // Dead agents must not be pulled back into action by a call.
        if (dynamic_cast<DeadState*>(other->current_state())) continue;
        // Agents already in the wanted state are left alone, so the call does not restart it.
        if (other->current_state_name() == helpState) continue;
        // Height counts here, unlike in the patrol's arrival test, and an agent exactly at
        // helpRadius is still called.
        if (distance(here, other->entity().position()) > helpRadius) continue;
        other->change_state(helpState);
    }
}

void CallForHelpState::act(AIAgent& agent) { agent.stand_still(); }

// ---- reload ----------------------------------------------------------------------------------

void ReloadState::describe(ClassBuilder<ReloadState>& b) {
    describe_common(b);
    b.field("reloadTime", &ReloadState::reloadTime).field("nextState", &ReloadState::nextState);
}

void ReloadState::act(AIAgent& agent) {
    agent.stand_still();
    if (agent.time_in_state() < reloadTime) return;
    // A named state that cannot be switched to is treated like an empty name, so the agent does
    // not get stuck in the reload.
    if (nextState.empty() || !agent.change_state(nextState)) return_to_previous(agent, *this);
}

// ---- cooldown --------------------------------------------------------------------------------

bool CooldownState::admit(AIAgent& agent) {
    cooldowns = 0;
    if (initResetsCooldown) {
        // With initResetsCooldown set, a cooldown left from an earlier stay is wiped and the first
        // act can go ahead at once.
        cooledDownTime = 0;
        return true;
    }
    bool cooling = agent.world().time() <= cooledDownTime;
    if (!switchStateIfStillCoolingDown || !cooling) return true;
    if (stillCoolingDownState == name) {
        agent.world().log().warning(
            "Switching back to the same state when a cooldown isn't finished would lock up the "
            "system, choose another state other than '" +
            name + "' in the state '" + name + "'");
        return true;
    }
    // Entry is refused only if the other state really took over. If that switch fails, this state
    // is admitted and act waits out the cooldown.
    return !agent.change_state(stillCoolingDownState);
}

void CooldownState::act(AIAgent& agent) {
    if (agent.world().time() <= cooledDownTime) {
        // The name check keeps a state that points at itself simply waiting here instead of
        // switching to itself on each act.
        if (switchStateIfStillCoolingDown && stillCoolingDownState != name)
            agent.change_state(stillCoolingDownState);
        return;
    }
    if (hasCooldownLimit) {
        if (cooldowns > cooldownLimit) {
            agent.change_state(cooldownLimitExceededState);
            return;
        }
        cooldowns += 1;
    }
    // Nothing in this class starts a new cooldown: the subclass must set cooledDownTime when it
    // has acted, or act_cooled runs again on the next call.
    act_cooled(agent);
}

// ---- shoot -----------------------------------------------------------------------------------

void ShootState::describe(ClassBuilder<ShootState>& b) {
    describe_cooldown(b);
    b.field("projectile", &ShootState::projectile)
        .field("damage", &ShootState::damage)
        .field("launchHeight", &ShootState::launchHeight);
}

void ShootState::enter(AIAgent& agent) { agent.stand_still(); }

void ShootState::act_cooled(AIAgent& agent) {
    agent.stand_still();
    Entity* target = agent.nearest(targets);
    // Returning before cooledDownTime is set means a missing target or template costs no cooldown,
    // and the next act tries again.
    if (!target || !projectile) return;
    Vec3 muzzle = agent.entity().position() + Vec3::up() * launchHeight;
    // The aim runs from the raised muzzle to the target's origin, so at equal ground height a
    // launchHeight of 1.2 tilts the shot downwards.
    Vec3 aim = target->position() - muzzle;
    // A target practically at the muzzle gives no usable direction to normalize or to turn the
    // copy towards.
    if (aim.length() < 1e-4f) return;
    aim = aim.normalized();
    Entity* shot =
        agent.world().copy_object(*projectile, muzzle + aim * 0.6f, Quat::look_rotation(aim));
    // A shot at time 10 with a cooldownTime of 1 blocks the state up to and including 11.
    cooledDownTime = static_cast<float>(agent.world().time()) + cooldownTime;
    agent.play_state_sound();
    // A template without this component is still copied and still costs the cooldown, but no
    // attack data is handed over.
    if (auto* flight = shot->find_component<AIProjectile>())
        flight->launch(AttackData{&agent, this, target, damage});
}

}  // namespace engine::ai
