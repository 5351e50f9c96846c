// Small companions that monster scenes may carry: a test shooter that fires balls from the
// screen centre, gravity for a character controller, the alarm a monster sounds when it calls
// for help, and an empty adapter that only holds a target.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/class_info.h"
#include "platform/physics/physics.h"

namespace enemies {

class Shooter : public engine::Component {
public:
    static constexpr const char* class_label = "Shooter";
    static void describe(engine::ClassBuilder<Shooter>& b) {}
    void update() override;
};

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

class Alarm : public engine::Component {
public:
    static constexpr const char* class_label = "Alarm";
    static void describe(engine::ClassBuilder<Alarm>& b);

    const engine::AudioClip* alarmSound = nullptr;

    void OnGetHelp();
};

class AstarRichAICharacterController : public engine::Component {
public:
    static constexpr const char* class_label = "AstarRichAICharacterController";
    static void describe(engine::ClassBuilder<AstarRichAICharacterController>& b);

    engine::Ref<engine::Entity> target;
};

}  // namespace enemies
