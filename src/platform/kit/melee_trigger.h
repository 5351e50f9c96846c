// The kit's melee damage trigger: a trigger volume on a blade or a flame cone. While it is on,
// every object staying in the volume is sent "Damage" of `damage` times the physics step, upwards
// through its parents, at every physics step of contact; objects tagged "flesh" get the blood
// particles, others the other particles, and the impact sound loops while anything is touched.
// It sits on the object that carries the trigger collider. The weapon's own holder (any parent
// of that object, e.g. the player) is never struck.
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

    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void fixed_update() override;
    void update() override;
    void on_disable() override;

private:
    // One step of contact with `other`: its damage, once per object and step.
    void strike(Collider& other);
    // After the physics step that ended at `step_time`: what was not touched in it stops.
    void settle(double step_time);
    // Stops the sound and both particle emitters and forgets the contacts.
    void quiet();
    bool on_ = false;
    std::vector<Ref<Entity>> touching_;
    std::vector<Ref<Entity>> touched_this_step_;
    // Physics time of the step whose contacts `touching_` holds; negative for none.
    double contact_step_ = -1;
    bool flesh_this_step_ = false;
    bool other_this_step_ = false;
};

}  // namespace engine
