// camerarotate: tilts the view camera up and down (pitch) within limits and takes the view kick
// of "dorecoil".
#pragma once

#include "platform/core/class_info.h"

namespace player {

class camerarotate : public engine::Component {
public:
    static constexpr const char* class_label = "camerarotate";
    static void describe(engine::ClassBuilder<camerarotate>& b);

    float sensitivityY = 6;  // own
    float minimumY = -70;
    float maximumY = 70;
    float rotationY = 0;  // own
    float aimSens = 2;
    float normalSens = 6;
    float speed = 1;
    float smooth = 0.5f;

    void update() override;
    // The view kick: applied at once, clamped by the next frame's step.
    void dorecoil(float recoil);
};

}  // namespace player
