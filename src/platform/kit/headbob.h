// The first-person kit's head-bob, on the view camera: a gentle up-and-down and side-to-side
// sway of the camera while its character walks on the ground, none while it climbs a ladder
// (the character's `climbladder` field) or is in the air; the sway eases out when it stops.
#pragma once

#include "platform/core/class_info.h"

namespace engine {

class CharacterController;

class HeadBob : public Component {
public:
    static constexpr const char* class_label = "HeadBob";
    static void describe(ClassBuilder<HeadBob>& b);

    float bob_height = 0.05f;  // up and down, twice per stride
    float bob_side = 0.03f;    // side to side, once per stride
    float stride = 1.6f;       // distance walked per stride
    float settle_speed = 0.5f;  // how fast the offset returns to rest, units per second
    float min_speed = 0.2f;     // slower than this counts as standing

    Vec3 offset() const { return applied_; }
    bool bobbing() const { return bobbing_; }

    void late_update() override;

private:
    bool climbing() const;
    float phase_ = 0;
    Vec3 applied_;
    bool bobbing_ = false;
    Ref<CharacterController> walker_;
};

}  // namespace engine
