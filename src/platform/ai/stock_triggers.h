// The package's stock triggers: a tagged target within or outside a distance, health at or
// below a value, time spent in the state, and a tagged target in sight.
#pragma once

#include "platform/ai/ai_state.h"

namespace engine::ai {

// The tagged objects a trigger measures against, collected at set-up and again (at most once a
// second) while none of them is left.
struct TaggedTargets {
    std::vector<Ref<Entity>> found;
    double next_look = 0;
    void collect(World& world, const std::vector<std::string>& tags);
    void refresh_if_empty(World& world, const std::vector<std::string>& tags);
};

// Fires when a tagged target is closer than `distance`.
class WithinDistanceTrigger : public AITrigger {
public:
    static void describe(ClassBuilder<WithinDistanceTrigger>& b);
    std::vector<std::string> targetTags{"Player"};
    float distance = 10;
    std::string default_name() const override { return "Within Distance"; }
    void setup(AIAgent& agent) override;
    bool evaluate(AIAgent& agent) override;

private:
    TaggedTargets targets_;
};

// Fires when no tagged target is within `distance`.
class OutsideDistanceTrigger : public AITrigger {
public:
    static void describe(ClassBuilder<OutsideDistanceTrigger>& b);
    std::vector<std::string> targetTags{"Player"};
    float distance = 20;
    std::string default_name() const override { return "Outside Distance"; }
    void setup(AIAgent& agent) override;
    bool evaluate(AIAgent& agent) override;

private:
    TaggedTargets targets_;
};

// Fires while the agent's health is at or below `health`.
class HealthTrigger : public AITrigger {
public:
    static void describe(ClassBuilder<HealthTrigger>& b);
    float health = 0;
    std::string default_name() const override { return "Health At Or Below"; }
    bool evaluate(AIAgent& agent) override;
};

// Fires once the agent has spent `time` seconds in its current state.
class TimeInStateTrigger : public AITrigger {
public:
    static void describe(ClassBuilder<TimeInStateTrigger>& b);
    float time = 1;
    std::string default_name() const override { return "Time In State"; }
    bool evaluate(AIAgent& agent) override;
};

// Fires when a tagged target is within `distance`, within half of `viewAngle` of the agent's
// forward direction, and no static collider lies on the ray from the agent's eye to it.
class TargetInSightTrigger : public AITrigger {
public:
    static void describe(ClassBuilder<TargetInSightTrigger>& b);
    std::vector<std::string> targetTags{"Player"};
    float distance = 20;
    float viewAngle = 120;  // degrees, the whole cone
    float eyeHeight = 1.5f;
    std::string default_name() const override { return "Target In Sight"; }
    void setup(AIAgent& agent) override;
    bool evaluate(AIAgent& agent) override;
    bool sees(AIAgent& agent, const Entity& target) const;

private:
    TaggedTargets targets_;
};

}  // namespace engine::ai
