// Set-up components for monsters: SetPatrolPoints hands the monster's patrol state its route;
// CachePlayerTagsOnAwake makes every agent in the scene collect its tagged targets at once.
#pragma once

#include "platform/core/class_info.h"

namespace enemies {

class SetPatrolPoints : public engine::Component {
public:
    static constexpr const char* class_label = "SetPatrolPoints";
    static void describe(engine::ClassBuilder<SetPatrolPoints>& b);

    engine::Ref<engine::Entity> patrolPoints;

    void awake() override;
};

class CachePlayerTagsOnAwake : public engine::Component {
public:
    static constexpr const char* class_label = "CachePlayerTagsOnAwake";
    static void describe(engine::ClassBuilder<CachePlayerTagsOnAwake>& b) {}

    void awake() override;
};

}  // namespace enemies
