// The steps the hand-held weapon classes share.
#include "weapons/hand_weapon.h"

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/physics/physics.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace weapons {

using engine::Quat;

// The search runs only while the weak reference is empty, so the helpers below can call this every
// frame. The result may be null, and each of them tests it before use.
engine::Animation* HandWeapon::animation() const {
    if (!animation_) animation_ = entity().find_component<engine::Animation>();
    return animation_.get();
}

const player::WeaponHolder& HandWeapon::holder(const Ref<engine::Entity>& player) {
    engine::Entity* now = player.get();
    // An incomplete holder is rebuilt on every call, so a half that turns up later is still found.
    // The returned reference points at the member, so a later call with another player overwrites
    // what it shows.
    if (now != holder_player_.get() || !holder_.complete()) {
        holder_player_ = now;
        holder_ = player::WeaponHolder(now);
    }
    return holder_;
}

bool HandWeapon::animation_playing() const {
    engine::Animation* a = animation();
    return a && a->is_playing();
}

bool HandWeapon::clip_playing(const engine::AnimationClip* clip) const {
    engine::Animation* a = animation();
    return a && clip && a->is_playing(clip->player_name());
}

float HandWeapon::clip_length(const engine::AnimationClip* clip) const {
    engine::Animation* a = animation();
    const engine::AnimationState* s = a && clip ? a->state(clip->player_name()) : nullptr;
    return s ? s->length() : 0.0f;
}

void HandWeapon::play_clip(const engine::AnimationClip* clip) {
    if (engine::Animation* a = animation(); a && clip) a->play(clip->player_name());
}

void HandWeapon::play_clip(const engine::AnimationClip* clip, float speed) {
    engine::Animation* a = animation();
    if (!a || !clip) return;
    // The speed goes onto the state before the clip starts, so this run already uses it. A clip
    // without a state skips the speed but is still passed to play.
    if (engine::AnimationState* s = a->state(clip->player_name())) s->speed = speed;
    a->play(clip->player_name());
}

void HandWeapon::cross_fade_clip(const engine::AnimationClip* clip, float speed) {
    engine::Animation* a = animation();
    if (!a || !clip) return;
    if (engine::AnimationState* s = a->state(clip->player_name())) s->speed = speed;
    a->cross_fade(clip->player_name());
}

void HandWeapon::stop_animation() {
    if (engine::Animation* a = animation()) a->stop();
}

void HandWeapon::play_on(engine::AudioSource* source, const engine::AudioClip* clip) {
    if (!source) return;
    source->clip = clip;
    source->loop = false;
    source->volume = 1;
    source->play();
}

void HandWeapon::play_shot(engine::AudioSource* source, const engine::AudioClip* clip, float lo,
                           float hi) {
    if (source) engine::play_at_random_pitch(*source, clip, world().random(), lo, hi);
}

bool HandWeapon::check_once(engine::RequiredRefs& refs, std::initializer_list<ClipField> clips) {
    // After the first call the arguments are ignored and the stored answer is returned. usable_
    // starts true, so usable() says yes until this has run once.
    if (checked_) return usable_;
    checked_ = true;
    engine::Animation* a = animation();
    // A clip set in its field still counts as missing when the weapon's Animation has no state
    // under the clip's player name, because the play helpers address clips by that name.
    for (auto [clip, name] : clips)
        refs.need(clip && a && a->state(clip->player_name()), "field \"" + std::string(name) + "\"");
    // The answer is kept for good: a reference supplied after the first check does not make the
    // weapon usable.
    usable_ = refs.report("the weapon stays unusable");
    return usable_;
}

void HandWeapon::need_player_and_animation(engine::RequiredRefs& refs,
                                           const Ref<engine::Entity>& player) {
    refs.need(animation() != nullptr, "an Animation on the weapon object");
    refs.need(holder(player).complete(),
              "field \"player\" (the object with playercontroller and weaponselector)");
}

void HandWeapon::move_model_towards(Vec3 target, float max_step) {
    engine::Entity& model = entity();
    // The caller scales the step by frame time. The launchers lower with 5 * dt, so a 0.02 s frame
    // moves the model at most 0.1 units, and it stops at the target rather than passing it.
    model.set_local_position(engine::move_towards(model.local_position(), target, max_step));
}

void HandWeapon::kick(float lo, float hi) {
    engine::Entity& model = entity();
    Vec3 p = model.local_position();
    // The push is not undone here; a later move_model_towards call brings the model back to its
    // resting position.
    p.z += world().random().range(lo, hi);
    model.set_local_position(p);
}

float HandWeapon::mouse_pitch_sway() {
    engine::World& w = world();
    // An axis value of 0.5 with a smoothed frame of 0.02 s gives 0.5 * 20 * 0.02 = 0.2.
    return w.input().axis(game::input::mouse_y) * 20 * w.clock().smooth_delta_time;
}

Vec3 HandWeapon::sway_towards(float x, float dt) {
    engine::World& w = world();
    // The target is built afresh from this frame's mouse movement, so with the mouse still its yaw
    // is 0 and the model swings back.
    Vec3 wanted{x, w.input().axis(game::input::mouse_x) * 20 * w.clock().smooth_delta_time, 0};
    engine::Entity& model = entity();
    // Only part of the remaining turn is made each frame: 5 * 0.02 = 0.1 of it at 50 frames a
    // second. The caller gets the target, not the rotation reached.
    model.set_local_rotation(engine::slerp(model.local_rotation(), Quat::euler(wanted), 5 * dt));
    return wanted;
}

void HandWeapon::zoom_cameras(float dt, float next_field, float weapon_next_field,
                              engine::Camera* weaponcamera) {
    // At dt 0.02 the factor is 0.04, so a view going from 65 to 45 first drops to 64.2. A frame
    // longer than half a second is clamped to 1 and lands on the target instead of overshooting.
    float t = engine::clamp01(2 * dt);
    if (engine::Camera* main = engine::main_camera(world()))
        main->field_of_view = engine::lerp(main->field_of_view, next_field, t);
    if (weaponcamera)
        weaponcamera->field_of_view =
            engine::lerp(weaponcamera->field_of_view, weapon_next_field, t);
}

bool HandWeapon::shoot_held() const { return world().touch().button(game::touch::shoot); }
bool HandWeapon::jump_held() const { return world().input().button(game::input::jump); }
bool HandWeapon::throw_held() const { return world().input().button(game::input::throw_grenade); }

engine::HitscanFirer* HandWeapon::firer_on(const Ref<engine::Entity>& rayfirer) {
    return rayfirer ? rayfirer->find_component<engine::HitscanFirer>() : nullptr;
}

engine::Entity* HandWeapon::copy_at(const Ref<engine::Entity>& original,
                                    const Ref<engine::Entity>& at) {
    if (!original || !at) return nullptr;
    return world().copy_object(*original, at->position(), at->rotation());
}

engine::Routine HandWeapon::eject_case(float waitTime, Ref<engine::Entity> shell,
                                       Ref<engine::Entity> at, Vec3 force, Vec3 torque) {
    co_await engine::wait_seconds(waitTime);
    // Both references are tested after the wait, not before, since either object may be destroyed
    // meanwhile; then no case appears.
    engine::Entity* copy = copy_at(shell, at);
    if (!copy) co_return;
    if (auto* body = copy->find_component<engine::Rigidbody>()) {
        if (force != Vec3{}) body->add_relative_force(force);
        if (torque != Vec3{}) body->add_relative_torque(torque);
    }
}

engine::Routine HandWeapon::flash(Ref<engine::Entity> muzzle) {
    if (!muzzle) co_return;
    muzzle->set_local_euler_angles({0, 0, world().random().range(0.0f, 360.0f)});
    muzzle->set_active(true);
    co_await engine::wait_seconds(0.05f);
    // The muzzle object can be destroyed during the wait, so it is tested again before being
    // hidden.
    if (muzzle) muzzle->set_active(false);
}

// retract and canaim are held by reference across the wait, so they must be fields that outlive
// the routine; the weapons pass their own members.
engine::Routine HandWeapon::throw_grenade(Ref<engine::Entity> thrower, bool& retract,
                                          bool* canaim) {
    // The flag is raised before the wait so that the weapon's update lowers the model while the
    // arm is throwing.
    retract = true;
    if (thrower) {
        thrower->set_active(true);
        thrower->send_down(game::message::throw_grenade);
    }
    // Without a thrower, an Animation or the "throwAnim" state the length stays 0, and the weapon
    // is released without a real pause.
    float length = 0;
    if (engine::Animation* a = thrower ? thrower->find_component<engine::Animation>() : nullptr) {
        if (const engine::AnimationState* s = a->state("throwAnim")) length = s->length();
    }
    co_await engine::wait_seconds(length);
    retract = false;
    // Launcher::update clears canaim on every frame that retract is set, so it is given back only
    // after retract has been cleared; otherwise aiming would stay blocked until the next draw or
    // reload.
    if (canaim) *canaim = true;
    if (thrower) thrower->set_active(false);
}

void HandWeapon::start_throw(Ref<engine::Entity> thrower, bool& retract, bool* canaim) {
    // A request made during a throw is dropped, not queued. The handle covers only throws started
    // here.
    if (!throwing_.running())
        throwing_ = start_routine(throw_grenade(std::move(thrower), retract, canaim));
}

}  // namespace weapons
