// Shooter: a test shooter that fires a ball with the projectile marker from the centre of the
// screen each time the primary pointer button goes down.
#pragma once

#include "platform/core/class_info.h"

namespace enemies {

class Shooter : public engine::Component {
public:
    static constexpr const char* class_label = "Shooter";
    static void describe(engine::ClassBuilder<Shooter>& b) {}
    void update() override;
};

}  // namespace enemies
