// The package's stock states: idle, patrol, seek, got hit, dead, call for help, reload, and the
// state with a cooldown with its ranged variant that fires the package's projectile.
#pragma once

#include "platform/ai/ai_state.h"

namespace engine::ai {

class IdleState : public AIState {
public:
    static void describe(ClassBuilder<IdleState>& b);
    bool rotatesTowardTarget = false;
    std::string default_name() const override { return "Idle"; }
    void act(AIAgent& agent) override;
    bool rotates_toward_target() const override { return rotatesTowardTarget; }
};

// Walks from one child of its patrol group to the next, in the group's order, round and round.
class PatrolState : public AIState {
public:
    static void describe(ClassBuilder<PatrolState>& b);
    Ref<Entity> patrolGroup;
    float arriveDistance = 1;  // a point this close counts as reached
    std::vector<Ref<Entity>> points;
    int pointIndex = 0;

    std::string default_name() const override { return "Patrol"; }
    // Takes the group's children as the patrol points; an empty group clears the route.
    void set_patrol_points(AIAgent& agent, Entity* group);
    void next_point(AIAgent& agent);
    Entity* current_point() const;
    void enter(AIAgent& agent) override;
    void act(AIAgent& agent) override;
    Vec3 next_movement_point(AIAgent& agent) override;

private:
    bool group_read_ = false;
};

// Chases the nearest target of its finder.
class SeekState : public AIState {
public:
    static void describe(ClassBuilder<SeekState>& b);
    std::string default_name() const override { return "Seek"; }
    void act(AIAgent& agent) override;
    bool rotates_toward_target() const override { return true; }
    Vec3 next_movement_point(AIAgent& agent) override;
};

// Decides whether hits count, stands for `duration` after one, then returns to the state
// before it.
class GotHitState : public AIState {
public:
    static void describe(ClassBuilder<GotHitState>& b);
    float duration = 0.5f;
    bool switchOnHit = true;      // a hit switches the agent into this state
    bool acceptHits = true;       // false: the agent takes no damage at all
    bool acceptWhileHit = false;  // hits during this state count too

    std::string default_name() const override { return "Got Hit"; }
    // Refused while the agent is dead, while hits are off, and during this state unless
    // `acceptWhileHit`.
    bool accepts_hit(const AIAgent& agent) const;
    void act(AIAgent& agent) override;
};

// Holds the body still; removes the agent's object `removeAfter` seconds in when that is set.
class DeadState : public AIState {
public:
    static void describe(ClassBuilder<DeadState>& b);
    float removeAfter = 0;
    std::string default_name() const override { return "Dead"; }
    void enter(AIAgent& agent) override;
    bool decide(AIAgent& agent) override { return false; }
};

// Sends "OnGetHelp" to its own object and pulls the agents within `helpRadius` into the state
// named `helpState`.
class CallForHelpState : public AIState {
public:
    static void describe(ClassBuilder<CallForHelpState>& b);
    float helpRadius = 15;
    std::string helpState = "Seek";
    std::string default_name() const override { return "Call For Help"; }
    void enter(AIAgent& agent) override;
    void act(AIAgent& agent) override;
    bool rotates_toward_target() const override { return true; }
};

// Stands for `reloadTime`, then goes on to `nextState` (the state before it when empty).
class ReloadState : public AIState {
public:
    static void describe(ClassBuilder<ReloadState>& b);
    float reloadTime = 2;
    std::string nextState;
    std::string default_name() const override { return "Reload"; }
    void act(AIAgent& agent) override;
};

// A state that acts only once its cooldown has run out; subclasses act in act_cooled.
class CooldownState : public AIState {
public:
    template <class T>
    static void describe_cooldown(ClassBuilder<T>& b) {
        describe_common(b);
        b.field("cooldownTime", &CooldownState::cooldownTime)
            .own("cooledDownTime", &CooldownState::cooledDownTime)
            .field("initResetsCooldown", &CooldownState::initResetsCooldown)
            .field("switchStateIfStillCoolingDown", &CooldownState::switchStateIfStillCoolingDown)
            .field("stillCoolingDownState", &CooldownState::stillCoolingDownState)
            .field("hasCooldownLimit", &CooldownState::hasCooldownLimit)
            .field("cooldownLimit", &CooldownState::cooldownLimit)
            .field("cooldownLimitExceededState", &CooldownState::cooldownLimitExceededState)
            .own("cooldowns", &CooldownState::cooldowns);
    }

    float cooldownTime = 0;
    float cooledDownTime = 0;
    bool initResetsCooldown = true;
    bool switchStateIfStillCoolingDown = false;
    std::string stillCoolingDownState;
    bool hasCooldownLimit = false;
    int cooldownLimit = 3;
    std::string cooldownLimitExceededState;
    int cooldowns = 0;

    bool admit(AIAgent& agent) final;
    void act(AIAgent& agent) final;
    virtual void act_cooled(AIAgent& agent) = 0;
};

// Fires a copy of `projectile` (a template carrying the package's projectile) at the nearest
// target, once per cooldown.
class ShootState : public CooldownState {
public:
    static void describe(ClassBuilder<ShootState>& b);
    ShootState() { cooldownTime = 1; }
    Ref<Entity> projectile;
    float damage = 10;
    float launchHeight = 1.2f;
    std::string default_name() const override { return "Shoot"; }
    void enter(AIAgent& agent) override;
    void act_cooled(AIAgent& agent) override;
    bool rotates_toward_target() const override { return true; }
};

}  // namespace engine::ai
