// The kit's melee damage trigger.
#include "platform/kit/melee_trigger.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/kit/messages.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_emitter.h"

namespace engine {

namespace {

constexpr const char* flesh_tag = "flesh";

void start_emitting(ParticleEmitter* emitter, Vec3 at) {
    if (!emitter) return;
    emitter->entity().set_position(at);
    if (!emitter->is_emitting()) emitter->play();
}

void stop_emitting(ParticleEmitter* emitter) {
    if (emitter && emitter->is_emitting()) emitter->stop();
}

}  // namespace

void MeleeDamageTrigger::describe(ClassBuilder<MeleeDamageTrigger>& b) {
    b.field("damage", &MeleeDamageTrigger::damage)
        .range(0, 1e9)
        .field("blood_particles", &MeleeDamageTrigger::blood_particles)
        .field("other_particles", &MeleeDamageTrigger::other_particles)
        .field("impact_sound", &MeleeDamageTrigger::impact_sound);
}

void MeleeDamageTrigger::set_on(bool on) {
    if (on == on_) return;
    on_ = on;
    if (!on) quiet();
}

void MeleeDamageTrigger::on_trigger_enter(Collider& other) { strike(other); }

void MeleeDamageTrigger::on_trigger_stay(Collider& other) { strike(other); }

void MeleeDamageTrigger::strike(Collider& other) {
    // Only contacts of this object's own trigger volume count, not its solid colliders inside
    // someone else's volume.
    if (!on_ || !live() || other.is_trigger) return;
    Entity& self = entity();
    Entity& target = other.entity();
    // The hand that holds the weapon (the player and its parents) is not cut by it.
    if (&target == &self || self.is_child_of(&target)) return;
    World& w = world();
    double step = w.clock().fixed_time;
    if (step != contact_step_) {
        contact_step_ = step;
        touched_this_step_.clear();
        flesh_this_step_ = other_this_step_ = false;
    }
    for (const Ref<Entity>& seen : touched_this_step_) {
        if (seen.get() == &target) return;
    }
    touched_this_step_.push_back(Ref<Entity>(&target));
    touching_ = touched_this_step_;

    Ref<Entity> alive(&target);
    target.send_up(kit::message::damage, damage * w.delta_time());
    // A receiver may have removed the target or switched this trigger off.
    if (!on_ || !live()) return;
    Vec3 at = alive ? other.closest_point(self.position()) : self.position();
    if (alive && target.has_tag(flesh_tag)) {
        flesh_this_step_ = true;
        start_emitting(blood_particles.get(), at);
    } else {
        other_this_step_ = true;
        start_emitting(other_particles.get(), at);
    }
    if (AudioSource* sound = impact_sound.get()) {
        sound->loop = true;
        if (!sound->is_playing()) sound->play();
    }
}

void MeleeDamageTrigger::settle(double step_time) {
    if (!on_ || contact_step_ < 0) return;
    const double half_step = world().clock().fixed_delta_time * 0.5;
    if (contact_step_ + half_step < step_time) {
        // Nothing was touched in that step.
        quiet();
        return;
    }
    if (!flesh_this_step_) stop_emitting(blood_particles.get());
    if (!other_this_step_) stop_emitting(other_particles.get());
}

// Before this step's contacts: the step before it is complete.
void MeleeDamageTrigger::fixed_update() {
    const Clock& clock = world().clock();
    settle(clock.fixed_time - clock.fixed_delta_time);
}

// After this frame's physics steps.
void MeleeDamageTrigger::update() { settle(world().clock().fixed_time); }

void MeleeDamageTrigger::on_disable() {
    on_ = false;
    quiet();
}

void MeleeDamageTrigger::quiet() {
    touching_.clear();
    touched_this_step_.clear();
    contact_step_ = -1;
    flesh_this_step_ = other_this_step_ = false;
    stop_emitting(blood_particles.get());
    stop_emitting(other_particles.get());
    if (AudioSource* sound = impact_sound.get()) sound->stop();
}

}  // namespace engine
