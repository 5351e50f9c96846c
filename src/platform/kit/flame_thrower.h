// The kit's flame thrower. It sits in a weapon slot like the game's weapon classes: drawn with
// "doNormal", put away with "doRetract", lowered while a grenade is thrown, and every frame while
// active it reports its fuel to the HUD through the game's weapon host. While the trigger (touch
// "Shoot" or button "Jump") is held, the player is not running and fuel is left, it burns: its
// flame cone (a melee damage trigger on a child object with a trigger collider), the flame
// particles and the looping flame sound are on, and `ammo` falls by `burn_rate` per second,
// never below 0. All three stop in the frame the trigger is let go or the fuel runs out.
//
// The fuel `ammo` is a float that the ammunition box tops up. The HUD shows it rounded up to
// whole units as both numbers of the line ("37 / 37"), so it reads 0 exactly when the tank is
// empty. The flame thrower has no reload: it burns straight from its tank, so it never locks
// weapon switching or climbing.
#pragma once

#include "platform/core/class_info.h"
#include "platform/core/routine.h"

namespace engine {

struct AnimationClip;
struct AudioClip;
class AudioSource;
class MeleeDamageTrigger;
class ParticleEmitter;

class FlameThrower : public Component {
public:
    static constexpr const char* class_label = "FlameThrower";
    static void describe(ClassBuilder<FlameThrower>& b);

    // The player object who holds it, as the game's weapon host knows it.
    Ref<Entity> player;
    Ref<MeleeDamageTrigger> flame;
    Ref<ParticleEmitter> flame_particles;
    Ref<AudioSource> flame_sound;  // its clip loops while burning
    float ammo = 100;              // fuel units
    float burn_rate = 10;          // fuel units per second of burning
    // Optional: the draw and put-away clips on the weapon object's animation player (no flame
    // while either plays), and the sound of drawing it.
    const AnimationClip* ready_anim = nullptr;
    const AnimationClip* hide_anim = nullptr;
    Ref<AudioSource> ready_audio;
    const AudioClip* ready_sound = nullptr;
    // The model's local positions at the hip and lowered for a grenade, and its speed back.
    Vec3 normal_position;
    Vec3 retract_position;
    float speed = 1;
    // The grenade thrower of the player's rig (optional): "ThrowGrenade" lowers the flame thrower
    // while it plays its "throwAnim".
    Ref<Entity> grenade_thrower;

    void start() override;
    void update() override;
    void on_disable() override;
    void doNormal();
    void doRetract();
    // The on-screen grenade control: the same throw as the "ThrowGrenade" button.
    void granat();

    bool burning() const { return burning_; }
    bool lowered() const { return retract_; }

private:
    bool check_setup();
    bool animation_playing() const;
    bool draw_or_hide_playing() const;
    void set_burning(bool on);
    // Cone, particles and sound on or off together.
    void show_flame(bool on);
    // One throw at a time, and none while a clip of the weapon plays.
    void start_throw();
    Routine throw_grenade();

    bool checked_ = false;
    bool usable_ = false;
    bool burning_ = false;
    bool retract_ = false;
    RoutineHandle throwing_;
};

}  // namespace engine
