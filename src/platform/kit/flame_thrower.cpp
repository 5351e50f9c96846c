// The kit's flame thrower.
#include "platform/kit/flame_thrower.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "platform/kit/melee_trigger.h"
#include "platform/kit/messages.h"
#include "platform/kit/weapon_host.h"
#include "platform/render/particle_emitter.h"

namespace engine {

// Runs a weapon that burns fuel while its trigger is held. Drawing it with doNormal checks its
// references once; unless they are complete, update, doRetract and granat do nothing. Each update
// reports the fuel, starts a throw if asked, moves the model and then settles whether it burns.
// The flame is switched through set_burning, which acts on changes alone, except that doNormal
// forces it off. A throw is a routine lasting several frames that steers update through retract_.
void FlameThrower::describe(ClassBuilder<FlameThrower>& b) {
    b.field("player", &FlameThrower::player)
        .field("flame", &FlameThrower::flame)
        .field("flame_particles", &FlameThrower::flame_particles)
        .field("flame_sound", &FlameThrower::flame_sound)
        .field("ammo", &FlameThrower::ammo)
        .range(0, 1e9)
        .field("burn_rate", &FlameThrower::burn_rate)
        .range(0, 1e6)
        .field("ready_anim", &FlameThrower::ready_anim)
        .field("hide_anim", &FlameThrower::hide_anim)
        .field("ready_audio", &FlameThrower::ready_audio)
        .field("ready_sound", &FlameThrower::ready_sound)
        .field("normal_position", &FlameThrower::normal_position)
        .field("retract_position", &FlameThrower::retract_position)
        .field("speed", &FlameThrower::speed)
        .field("grenade_thrower", &FlameThrower::grenade_thrower)
        .handler(kit::message::draw, &FlameThrower::doNormal)
        .handler(kit::message::retract, &FlameThrower::doRetract)
        .handler("granat", &FlameThrower::granat);
}

// The references it cannot burn without, checked the first time it is drawn.
bool FlameThrower::check_setup() {
    // The first verdict stands: a reference set or cleared later does not change usable_.
    if (checked_) return usable_;
    checked_ = true;
    RequiredRefs refs(*this);
    refs.field(player, "player")
        .field(flame, "flame")
        .field(flame_particles, "flame_particles")
        .field(flame_sound, "flame_sound")
        .need(kit::weapon_host(world()) != nullptr, "the game's weapon host");
    // An Animation is needed only when there is a clip to play on it.
    if (ready_anim || hide_anim)
        refs.need(entity().find_component<Animation>() != nullptr, "an Animation for its clips");
    usable_ = refs.report("the flame thrower stays unusable");
    return usable_;
}

void FlameThrower::start() { doNormal(); }

void FlameThrower::doNormal() {
    if (!check_setup()) return;
    // Drawn cold, whatever the flame's parts were doing before.
    burning_ = false;
    // Called directly, because set_burning(false) returns early when burning_ is already false and
    // would leave on any part that was running before the draw.
    show_flame(false);
    retract_ = false;
    Animation* a = entity().find_component<Animation>();
    if (a) a->stop();
    if (ready_audio && ready_sound) {
        ready_audio->clip = ready_sound;
        ready_audio->loop = false;
        ready_audio->volume = 1;
        ready_audio->play();
    }
    if (a && ready_anim) a->play(ready_anim->player_name());
}

void FlameThrower::doRetract() {
    if (!usable_) return;
    set_burning(false);
    Animation* a = entity().find_component<Animation>();
    if (a && hide_anim) a->play(hide_anim->player_name());
}

bool FlameThrower::animation_playing() const {
    Animation* a = entity().find_component<Animation>();
    return a && a->is_playing();
}

// Narrower than animation_playing: some other clip on the same player blocks a throw but not the
// flame.
bool FlameThrower::draw_or_hide_playing() const {
    Animation* a = entity().find_component<Animation>();
    if (!a) return false;
    return (ready_anim && a->is_playing(ready_anim->player_name())) ||
           (hide_anim && a->is_playing(hide_anim->player_name()));
}

void FlameThrower::update() {
    if (!usable_) return;
    World& w = world();
    kit::WeaponHost& host = *kit::weapon_host(w);
    float dt = w.delta_time();
    // Fuel of 36.2 shows as 37, and 0.1 still shows as 1. The upper limit keeps the value within
    // what an int can hold, since converting a larger float is undefined.
    int shown = static_cast<int>(std::min(std::ceil(std::max(ammo, 0.0f)), 2e9f));
    host.show_ammo(player.get(), shown, shown);

    if (w.input().button(kit::input::throw_grenade)) start_throw();
    Entity& model = entity();
    // Lowering runs at a fixed 5 units per second; `speed` sets the way back only. With dt 0.02
    // and speed 1 that is 0.1 down or 0.02 up per frame.
    model.set_local_position(
        retract_ ? move_towards(model.local_position(), retract_position, 5 * dt)
                 : move_towards(model.local_position(), normal_position, speed * dt));

    bool held = w.touch().button(kit::input::shoot) || w.input().button(kit::input::jump);
    bool wants =
        held && ammo > 0 && !retract_ && !draw_or_hide_playing() && !host.running(player.get());
    if (wants) {
        set_burning(true);
        // At a burn rate of 10 and dt 0.02 a frame uses 0.2 units, so 100 units last 10 seconds.
        // The test that follows puts the flame out in the frame the tank empties, not one later.
        ammo = std::max(ammo - burn_rate * dt, 0.0f);
        if (ammo <= 0) set_burning(false);
    } else {
        set_burning(false);
    }
}

void FlameThrower::set_burning(bool on) {
    // update calls this every frame; without the test, particles and sound would be told to play
    // or stop each time.
    if (on == burning_) return;
    burning_ = on;
    show_flame(on);
}

void FlameThrower::show_flame(bool on) {
    // Each part is tested on its own, so the others still switch when one is gone.
    if (MeleeDamageTrigger* cone = flame.get()) cone->set_on(on);
    if (ParticleEmitter* p = flame_particles.get()) {
        if (on) p->play();
        else p->stop();
    }
    if (AudioSource* s = flame_sound.get()) {
        if (on) {
            s->loop = true;
            s->play();
        } else {
            s->stop();
        }
    }
}

void FlameThrower::on_disable() { set_burning(false); }

void FlameThrower::granat() {
    if (usable_ && entity().active_in_tree()) start_throw();
}

void FlameThrower::start_throw() {
    // The handle still counts as running during the routine's wait, which keeps a second throw
    // from overlapping the first.
    if (grenade_thrower && !animation_playing() && !throwing_.running())
        throwing_ = start_routine(throw_grenade());
}

// Lowered while the grenade thrower plays its throw.
Routine FlameThrower::throw_grenade() {
    // Kept for the whole routine, so the object switched off at the end is the one switched on
    // here, even if grenade_thrower changes meanwhile.
    Ref<Entity> thrower = grenade_thrower;
    retract_ = true;
    set_burning(false);
    if (thrower) thrower->set_active(true);
    if (thrower) thrower->send_down(kit::message::throw_grenade);
    float length = 0;
    if (auto* a = thrower ? thrower->find_component<Animation>() : nullptr) {
        // Without an Animation or this state the length stays 0, and the weapon is not held down
        // for any set time.
        if (const AnimationState* s = a->state("throwAnim")) length = s->length();
    }
    co_await wait_seconds(length);
    retract_ = false;
    // Tested again, as the thrower may have been destroyed during the wait.
    if (thrower) thrower->set_active(false);
}

}  // namespace engine
