// The steps the melee weapons share.
#include "weapons/melee_common.h"

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/kit/messages.h"

namespace weapons {

// Supplies the set-up check, the draw, the stroke and the delayed blow that melee weapons build
// on. The first call of check_melee_once does the checking and later calls only return usable(),
// which begin_stroke tests before it picks a random sound and clip. begin_stroke deals no blow
// itself: a caller has to start melee_ray_after separately, which waits and then messages the
// firer that write_melee_firer has set. The weapon's fields arrive as arguments, because the class
// itself holds only the flag melee_checked_.
void MeleeWeapon::show_no_ammo(const Ref<engine::Entity>& player) {
    holder(player).show_ammo(0, 0);
}

void MeleeWeapon::hold_or_lower(bool retract, Vec3 retractPos, Vec3 normalposition, float speed,
                                float dt) {
    // The lowering rate is fixed, so `speed` affects only the way back. At dt = 0.02 a lowered
    // weapon is given a step of 0.1.
    if (retract) move_model_towards(retractPos, 5 * dt);
    else move_model_towards(normalposition, speed * dt);
}

void MeleeWeapon::begin_draw(const Ref<engine::AudioSource>& myAudioSource,
                             const Ref<engine::AudioSource>& fireAudioSource, bool& retract) {
    if (myAudioSource) myAudioSource->stop();
    if (fireAudioSource) fireAudioSource->stop();
    retract = false;
    stop_animation();
}

void MeleeWeapon::end_draw(const Ref<engine::AudioSource>& myAudioSource,
                           const engine::AudioClip* readySound,
                           const engine::AnimationClip* readyClip) {
    play_on(myAudioSource.get(), readySound);
    play_clip(readyClip);
}

void MeleeWeapon::need_melee_basics(engine::RequiredRefs& refs, const Ref<engine::Entity>& player,
                                    const Ref<engine::AudioSource>& myAudioSource,
                                    const Ref<engine::AudioSource>& fireAudioSource,
                                    const Ref<engine::Entity>* rayfirer) {
    need_player_and_animation(refs, player);
    // A null pointer means the caller uses no firer and nothing is demanded. Otherwise the entity
    // has to carry a HitscanFirer, not merely exist.
    if (rayfirer)
        refs.need(firer_on(*rayfirer) != nullptr,
                  "field \"rayfirer\" (an object with a HitscanFirer)");
    refs.field(myAudioSource, "myAudioSource");
    refs.field(fireAudioSource, "fireAudioSource");
}

bool MeleeWeapon::check_melee_once(engine::RequiredRefs& refs,
                                   std::initializer_list<ClipField> clips,
                                   std::initializer_list<ClipListField> lists,
                                   const SoundList& sounds, const char* sounds_name) {
    if (melee_checked_) return usable();
    // Set before the checks run, so a second call repeats neither the checks nor the log line,
    // even after a failed first one.
    melee_checked_ = true;
    engine::Animation* a = animation();
    for (auto [list, name] : lists) {
        // An empty list starts out false and so fails like a list with a null clip or a clip
        // without a state on the Animation. The order of the && terms below keeps a null `c` or
        // `a` from being read.
        bool all_there = !list->empty();
        for (const engine::AnimationClip* c : *list)
            all_there = all_there && c && a && a->state(c->name);
        refs.need(all_there, "field \"" + std::string(name) +
                                 "\" (one or more clips, each on the weapon's Animation)");
    }
    bool ok = check_once(refs, clips);
    // Logged apart from `refs` and after `ok` is settled, so missing sounds do not change the
    // result.
    if (sounds.empty())
        world().log().error(class_name() + " on \"" + entity().path() +
                            "\" has no clip in field \"" + sounds_name +
                            "\"; its strokes stay silent");
    return ok;
}

bool MeleeWeapon::begin_stroke(const Ref<engine::AudioSource>& fireAudioSource,
                               const SoundList& sounds, const ClipList& clips) {
    // The animation test paces the strokes, as a clip still playing refuses the next one. Refusing
    // an empty clip list keeps the random index below within bounds.
    if (!usable() || !entity().active_in_tree() || animation_playing() || clips.empty())
        return false;
    engine::Random& random = world().random();
    if (!sounds.empty()) {
        // The index relies on an exclusive upper bound: three sounds give 0, 1 or 2.
        const engine::AudioClip* sound = sounds[random.range(0, static_cast<int>(sounds.size()))];
        play_shot(fireAudioSource.get(), sound, 0.98f, 1.08f);
    }
    const engine::AnimationClip* clip = clips[random.range(0, static_cast<int>(clips.size()))];
    play_clip(clip);
    return true;
}

// `rayfirer` is taken by value, so the suspended routine holds its own reference and does not
// depend on the caller's variable.
engine::Routine MeleeWeapon::melee_ray_after(float waitTime, Ref<engine::Entity> rayfirer) {
    co_await engine::wait_seconds(waitTime);
    // Tested after the wait, because the entity may have gone in the meantime.
    if (rayfirer) rayfirer->send_message(engine::kit::message::fire_melee);
}

void MeleeWeapon::write_melee_firer(const Ref<engine::Entity>& rayfirer, float inaccuracy,
                                    float damage, float range, float force) {
    engine::HitscanFirer* firer = firer_on(rayfirer);
    if (!firer) return;
    firer->spread = inaccuracy;
    firer->damage = damage;
    firer->range = range;
    firer->projectile_count = 1;
    firer->force = force;
}

}  // namespace weapons
