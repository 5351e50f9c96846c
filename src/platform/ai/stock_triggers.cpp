// The stock triggers' evaluations.
#include "platform/ai/stock_triggers.h"

#include "platform/ai/ai_agent.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace engine::ai {

void TaggedTargets::collect(World& world, const std::vector<std::string>& tags) {
    found.clear();
    for (const std::string& tag : tags) {
        for (Entity* e : world.all_tagged(tag)) found.emplace_back(e);
    }
    // Set even when nothing was found, so a world without such objects is searched at most once a
    // second and not on each evaluation.
    next_look = world.time() + 1.0;
}

void TaggedTargets::refresh_if_empty(World& world, const std::vector<std::string>& tags) {
    for (const Ref<Entity>& r : found) {
        // One active object is enough to keep the list, so objects tagged later go unnoticed until
        // all the listed ones are gone or inactive.
        if (r && r->active_in_tree()) return;
    }
    if (world.time() >= next_look) collect(world, tags);
}

namespace {

bool any_within(AIAgent& agent, TaggedTargets& targets, const std::vector<std::string>& tags,
                float reach) {
    targets.refresh_if_empty(agent.world(), tags);
    Vec3 here = agent.entity().position();
    for (const Ref<Entity>& r : targets.found) {
        Entity* e = r.get();
        // The comparison is strict: with a reach of 10, a target at exactly 10 is not within.
        // Destroyed and inactive entries are skipped.
        if (e && e->active_in_tree() && engine::distance(here, e->position()) < reach) return true;
    }
    return false;
}

}  // namespace

void WithinDistanceTrigger::describe(ClassBuilder<WithinDistanceTrigger>& b) {
    b.field("targetTags", &WithinDistanceTrigger::targetTags)
        .field("distance", &WithinDistanceTrigger::distance);
}

void WithinDistanceTrigger::setup(AIAgent& agent) { targets_.collect(agent.world(), targetTags); }

bool WithinDistanceTrigger::evaluate(AIAgent& agent) {
    return any_within(agent, targets_, targetTags, distance);
}

void OutsideDistanceTrigger::describe(ClassBuilder<OutsideDistanceTrigger>& b) {
    b.field("targetTags", &OutsideDistanceTrigger::targetTags)
        .field("distance", &OutsideDistanceTrigger::distance);
}

void OutsideDistanceTrigger::setup(AIAgent& agent) { targets_.collect(agent.world(), targetTags); }

bool OutsideDistanceTrigger::evaluate(AIAgent& agent) {
    // The exact opposite of the within test, so it also fires when there is no active target at
    // all, and at exactly `distance`.
    return !any_within(agent, targets_, targetTags, distance);
}

void HealthTrigger::describe(ClassBuilder<HealthTrigger>& b) {
    b.field("health", &HealthTrigger::health);
}

bool HealthTrigger::evaluate(AIAgent& agent) { return agent.health <= health; }

void TimeInStateTrigger::describe(ClassBuilder<TimeInStateTrigger>& b) {
    b.field("time", &TimeInStateTrigger::time);
}

bool TimeInStateTrigger::evaluate(AIAgent& agent) { return agent.time_in_state() >= time; }

void TargetInSightTrigger::describe(ClassBuilder<TargetInSightTrigger>& b) {
    b.field("targetTags", &TargetInSightTrigger::targetTags)
        .field("distance", &TargetInSightTrigger::distance)
        .field("viewAngle", &TargetInSightTrigger::viewAngle)
        .range(0, 360)
        .field("eyeHeight", &TargetInSightTrigger::eyeHeight);
}

void TargetInSightTrigger::setup(AIAgent& agent) { targets_.collect(agent.world(), targetTags); }

bool TargetInSightTrigger::evaluate(AIAgent& agent) {
    targets_.refresh_if_empty(agent.world(), targetTags);
    for (const Ref<Entity>& r : targets_.found) {
        Entity* e = r.get();
        // One visible target suffices; the cheap checks come first because sees may cast a ray.
        if (e && e->active_in_tree() && sees(agent, *e)) return true;
    }
    return false;
}

bool TargetInSightTrigger::sees(AIAgent& agent, const Entity& target) const {
    Vec3 eye = agent.entity().position() + Vec3::up() * eyeHeight;
    Vec3 to_target = target.position() - eye;
    float reach = to_target.length();
    // The distance is measured from the eye, not from the agent's origin, and includes height.
    if (reach > distance) return false;
    // A target at the eye has no direction to test, so it counts as seen whatever the angle.
    if (reach < 1e-4f) return true;
    Vec3 flat = to_target;
    flat.y = 0;
    Vec3 forward = agent.entity().forward();
    forward.y = 0;
    // Only the horizontal angle counts: a viewAngle of 120 allows 60 degrees to either side. A
    // target straight above or below has no horizontal direction and skips this test.
    if (flat.length() > 1e-4f && forward.length() > 1e-4f &&
        angle_between(forward, flat) > viewAngle * 0.5f)
        return false;
    // Only static geometry blocks the view: colliders without a rigid body, other than the
    // target's own and the agent's.
    RaycastHit hit;
    // The ray ends at the target's position, so geometry behind the target cannot block it.
    if (!raycast(agent.world(), eye, to_target.normalized(), hit, reach)) return true;
    Entity* blocker = hit.entity();
    if (!blocker || hit.rigidbody) return true;
    // The collider may sit on a child of the target, so a hit anywhere in its tree counts as
    // seeing it.
    if (blocker == &target || blocker->is_child_of(&target)) return true;
    if (blocker == &agent.entity() || blocker->is_child_of(&agent.entity())) return true;
    // A character controller is a collider that can come without a rigid body, so it needs its own
    // exemption to avoid being taken for a wall.
    if (dynamic_cast<CharacterController*>(hit.collider)) return true;
    return false;
}

}  // namespace engine::ai
