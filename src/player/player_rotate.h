// playerrotate: turns the player's body left and right (yaw) from the look input, slower while
// aiming; switched off while the player climbs.
#pragma once

#include "platform/core/class_info.h"

namespace player {

class playerrotate : public engine::Component {
public:
    static constexpr const char* class_label = "playerrotate";
    static void describe(engine::ClassBuilder<playerrotate>& b);

    float sensitivityX = 6;  // own
    float aimSens = 2;
    float normalSens = 6;
    float rotationX = 0;  // own
    float speed = 1;
    float smooth = 0.5f;

    void update() override;
};

}  // namespace player
