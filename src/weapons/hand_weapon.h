// HandWeapon: the steps every hand-held weapon class repeats, so that each class reads as its own
// sequence of draws, shots and reloads. It holds no tuning of its own: every step takes the
// class's fields as arguments, since the classes differ in which fields they have.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/anim/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/class_info.h"
#include "platform/core/required_refs.h"
#include "platform/core/routine.h"
#include "platform/render/camera.h"
#include "player/weapon_holder.h"

namespace engine {
class HitscanFirer;
}

namespace weapons {

using engine::Ref;
using engine::Vec3;

// A clip field and its name, for the set-up check.
using ClipField = std::pair<const engine::AnimationClip*, const char*>;

class HandWeapon : public engine::Component {
protected:
    // ---- the animation player on the weapon object ------------------------------------------
    engine::Animation* animation() const;
    // Any clip of the weapon playing: the gate for shots, reloads and grenade throws.
    bool animation_playing() const;
    bool clip_playing(const engine::AnimationClip* clip) const;
    // The length of the clip's state on the weapon's player; 0 without one.
    float clip_length(const engine::AnimationClip* clip) const;
    // Plays a clip, at `speed` when given one (the state keeps it for later plays).
    void play_clip(const engine::AnimationClip* clip);
    void play_clip(const engine::AnimationClip* clip, float speed);
    void cross_fade_clip(const engine::AnimationClip* clip, float speed);
    void stop_animation();

    // ---- sound --------------------------------------------------------------------------
    // Looping off, volume 1.
    static void play_on(engine::AudioSource* source, const engine::AudioClip* clip);
    void play_shot(engine::AudioSource* source, const engine::AudioClip* clip, float lo, float hi);

    // ---- the player ---------------------------------------------------------------------
    // The player this weapon is held by. Its two halves are looked up again only when the
    // player changes or one of them has gone, not at every step of every frame.
    const player::WeaponHolder& holder(const Ref<engine::Entity>& player);
    // What the weapon cannot work without, checked once: the first call logs every missing
    // reference and the weapon stays unusable; later calls return the first answer.
    bool check_once(engine::RequiredRefs& refs, std::initializer_list<ClipField> clips);
    bool usable() const { return usable_; }
    // Appends the player and the animation player to `refs` (every weapon needs both).
    void need_player_and_animation(engine::RequiredRefs& refs, const Ref<engine::Entity>& player);

    // ---- the model ----------------------------------------------------------------------
    // Moves the weapon object's local position in a straight line, at most `max_step`.
    void move_model_towards(Vec3 target, float max_step);
    // Adds a random amount from [lo, hi] to the model's local z.
    void kick(float lo, float hi);
    // Turns the model toward the sway rotation (x, "Mouse X" sway, 0) and returns the
    // rotation aimed at; x is the pitch sway the class worked out.
    Vec3 sway_towards(float x, float dt);
    // The pitch sway of the mouse: "Mouse Y" · 20 · smoothed frame time.
    float mouse_pitch_sway();
    // Both cameras' fields of view eased toward their targets by 2·dt.
    void zoom_cameras(float dt, float next_field, float weapon_next_field,
                      engine::Camera* weaponcamera);

    // ---- inputs -------------------------------------------------------------------------
    bool shoot_held() const;  // the touch button "Shoot"
    bool jump_held() const;   // the engine button "Jump"
    bool throw_held() const;  // the engine button "ThrowGrenade"

    // ---- the kit ------------------------------------------------------------------------
    static engine::HitscanFirer* firer_on(const Ref<engine::Entity>& rayfirer);
    // A copy of `original` at the world position and rotation of `at`; null when either is
    // missing.
    engine::Entity* copy_at(const Ref<engine::Entity>& original, const Ref<engine::Entity>& at);

    // ---- routines -----------------------------------------------------------------------
    // Waits, then a spent case at `at`, pushed in its own axes (no push when both are zero).
    engine::Routine eject_case(float waitTime, Ref<engine::Entity> shell, Ref<engine::Entity> at,
                               Vec3 force, Vec3 torque);
    // The muzzle flash: a random roll about z, shown for 0.05 s.
    engine::Routine flash(Ref<engine::Entity> muzzle);
    // Lowers the weapon (`retract`) while the grenade thrower plays its "throwAnim"; `canaim`
    // is set again at the end when given.
    engine::Routine throw_grenade(Ref<engine::Entity> thrower, bool& retract, bool* canaim);
    // One throw at a time: a held button asks every frame, and a second routine would switch
    // the arm off in the middle of the next throw.
    void start_throw(Ref<engine::Entity> thrower, bool& retract, bool* canaim);

private:
    // The animation player found once (a weak reference: found again if it goes).
    mutable Ref<engine::Animation> animation_;
    Ref<engine::Entity> holder_player_;
    player::WeaponHolder holder_{nullptr};
    bool checked_ = false;
    bool usable_ = true;
    engine::RoutineHandle throwing_;
};

}  // namespace weapons
