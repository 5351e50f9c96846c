// CharacterMover: gravity for a character controller; the horizontal motion stays as set.
#pragma once

#include "platform/physics/physics.h"

namespace enemies {

class CharacterMover : public engine::Component {
public:
    static constexpr const char* class_label = "CharacterMover";
    static void describe(engine::ClassBuilder<CharacterMover>& b);

    float gravity = 20;
    engine::Vec3 moveDirection;
    engine::Ref<engine::CharacterController> controller;

    void start() override;
    void update() override;
};

}  // namespace enemies
