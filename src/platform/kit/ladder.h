// The first-person kit's ladder: a trigger volume with a bottom and a top marker and a climbing
// direction. While a climber's collider is inside it writes, every physics step, the climber's
// ladder fields (climbladder, climbdirection, ladderposition, ladderforward, ladderRotation),
// and clears climbladder when the climber leaves.
#pragma once

#include <string>

#include "platform/core/class_info.h"

namespace engine {

class Collider;

class Ladder : public Component {
public:
    static constexpr const char* class_label = "Ladder";
    static void describe(ClassBuilder<Ladder>& b);

    Ref<Entity> bottom;
    Ref<Entity> top;
    Vec3 climb_direction{0, 1, 0};
    std::string climber_tag = "Player";

    // The point of the ladder's line between its markers at the given height.
    Vec3 point_at_height(float y) const;

    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    Component* climber(Collider& other) const;
    void hold(Collider& other);
};

}  // namespace engine
