// PlayerStats: a minimal health receiver that scenes put on targets; it logs each hit.
#pragma once

#include "platform/core/class_info.h"

namespace enemies {

class PlayerStats : public engine::Component {
public:
    static constexpr const char* class_label = "PlayerStats";
    static void describe(engine::ClassBuilder<PlayerStats>& b);

    float health = 100;

    void Damage(float damage);
    void SubtractHealth(float amount);
};

}  // namespace enemies
