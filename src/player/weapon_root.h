// WeaponRoot: the holder of the first-person weapons. After every per-frame step it rolls the
// weapons into a strafe (less while aiming), and bobs them with the player's steps and landings.
#pragma once

#include "platform/core/class_info.h"
#include "player/player_part.h"

namespace engine {
class CharacterController;
}

namespace player {

class playercontroller;

class WeaponRoot : public engine::Component {
public:
    static constexpr const char* class_label = "WeaponRoot";
    static void describe(engine::ClassBuilder<WeaponRoot>& b);

    engine::Ref<engine::Entity> player;
    float moveSpeed = 8;
    float headbobSpeed = 0.5f;
    float maxSway = 10;
    float currentsway = 0;      // own
    float currentrotation = 0;  // own
    float bobX = 0.1f;
    float bobY = 0.2f;
    float aimbob = 0.5f;
    float normalbob = 1;
    float currentbob = 0;  // own
    float jumplandMove = 0.1f;
    float headbobStepCounter = 0;   // own
    engine::Vec3 parentLastPosition;  // own
    engine::Vec3 startPosition;       // own
    engine::Vec3 wantedposition;      // own
    engine::Vec3 prevPosition;        // own
    engine::Vec3 prevVelocity;        // own
    float springPos = 0;                  // own
    float springVelocity = 0;             // own
    float springElastic = 1.1f;           // own
    float springDampen = 0.8f;            // own
    float springVelocityThreshold = 0.1f;  // own
    float springPositionThreshold = 0.1f;  // own

    void start() override;
    void late_update() override;

private:
    engine::Vec3 parent_position() const;
    void follow_player_velocity(float dt);
    void choose_aim_state();
    void spring_back(float dt);
    void count_steps();
    void roll(float dt);

    PlayerPart<playercontroller> controller_;
    PlayerPart<engine::CharacterController> character_;
};

}  // namespace player
