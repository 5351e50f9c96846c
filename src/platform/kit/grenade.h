// The first-person weapon kit's grenade and spent cases: a grenade explodes after its fuse or on
// a hard impact by creating its explosion object; a timed remover takes cases and other short-
// lived copies away after a few seconds.
#pragma once

#include "platform/core/class_info.h"

namespace engine {

class Grenade : public Component {
public:
    static constexpr const char* class_label = "Grenade";
    static void describe(ClassBuilder<Grenade>& b);

    float fuse = 3;
    // Relative speed of a contact that sets the grenade off at once; 0 for fuse only.
    float impact_speed = 0;
    Ref<Entity> explosion;

    void awake() override;
    void start() override;
    void on_collision_enter(const Collision& collision) override;
    void Explode();

private:
    bool exploded_ = false;
    double made_at_ = 0;
};

class TimedRemoval : public Component {
public:
    static constexpr const char* class_label = "TimedRemoval";
    static void describe(ClassBuilder<TimedRemoval>& b);

    float lifetime = 4;

    void start() override;
};

}  // namespace engine
