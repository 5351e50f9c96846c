// The kit's melee damage trigger: a trigger volume on a blade or a flame cone. While it is on,
// every object staying in the volume is sent "Damage" of `damage` times the physics step, upwards
// through its parents, at every physics step of contact; objects tagged "flesh" get the blood
// particles, others the other particles, and the impact sound loops while anything is touched.
#pragma once

#include <vector>

#include "platform/core/class_info.h"

namespace engine {

class AudioSource;
class Collider;
class ParticleEmitter;

class MeleeDamageTrigger : public Component {
public:
    static constexpr const char* class_label = "MeleeDamageTrigger";
    static void describe(ClassBuilder<MeleeDamageTrigger>& b);

    // Damage per second of contact.
    float damage = 100;
    Ref<ParticleEmitter> blood_particles;
    Ref<ParticleEmitter> other_particles;
    Ref<AudioSource> impact_sound;

    // The weapon switches the trigger on while it cuts or burns, and off otherwise.
    void set_on(bool on);
    bool is_on() const { return on_; }
    // Objects in the volume at the last physics step while on; empty while off.
    const std::vector<Ref<Entity>>& touching() const { return touching_; }

    void on_trigger_stay(Collider& other) override;
    void fixed_update() override;
    void on_disable() override;

private:
    bool on_ = false;
    std::vector<Ref<Entity>> touching_;
    std::vector<Ref<Entity>> touched_this_step_;
};

}  // namespace engine
