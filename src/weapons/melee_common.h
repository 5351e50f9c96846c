// MeleeWeapon: what the knife, the bat and the chainsaw share on top of HandWeapon. They have no
// rounds, no aiming, no zoom and no sway: they report 0 / 0 to the HUD, glide back to their hip
// position or sink for a grenade, and the knife and the bat strike through the hit-scan firer's
// short melee ray some time after a stroke animation starts.
#pragma once

#include <vector>

#include "weapons/hand_weapon.h"

namespace weapons {

using SoundList = std::vector<const engine::AudioClip*>;
using ClipList = std::vector<const engine::AnimationClip*>;
// A clip list field and its name, for the set-up check.
using ClipListField = std::pair<const ClipList*, const char*>;

class MeleeWeapon : public HandWeapon {
protected:
    // The HUD's ammunition line reads 0 / 0 while a melee weapon is in hand.
    void show_no_ammo(const Ref<engine::Entity>& player);
    // Toward `retractPos` at 5 units a second while lowered, else toward `normalposition`.
    void hold_or_lower(bool retract, Vec3 retractPos, Vec3 normalposition, float speed, float dt);

    // The start of a draw: both sources stopped, no longer lowered, no clip playing.
    void begin_draw(const Ref<engine::AudioSource>& myAudioSource,
                    const Ref<engine::AudioSource>& fireAudioSource, bool& retract);
    // The end of a draw: the ready sound (looping off, volume 1) and the draw animation.
    void end_draw(const Ref<engine::AudioSource>& myAudioSource,
                  const engine::AudioClip* readySound, const engine::AnimationClip* readyClip);

    // What every melee weapon needs: the player, the animation player and both sources; a
    // weapon that strikes through the hit-scan firer passes its `rayfirer` too.
    void need_melee_basics(engine::RequiredRefs& refs, const Ref<engine::Entity>& player,
                           const Ref<engine::AudioSource>& myAudioSource,
                           const Ref<engine::AudioSource>& fireAudioSource,
                           const Ref<engine::Entity>* rayfirer = nullptr);
    // The set-up check of HandWeapon, with every clip of each list required on the weapon's
    // animation player (and each list not empty: a stroke is paced by its clip). An empty
    // `sounds` list is reported once as well, but the weapon stays usable and strikes silently.
    bool check_melee_once(engine::RequiredRefs& refs, std::initializer_list<ClipField> clips,
                          std::initializer_list<ClipListField> lists, const SoundList& sounds,
                          const char* sounds_name);

    // The stroke's opening: refused while the weapon is inactive or any clip of it plays;
    // otherwise a random sound of `sounds` at a slightly raised random pitch and a random clip
    // of `clips`. True when the stroke has begun.
    bool begin_stroke(const Ref<engine::AudioSource>& fireAudioSource, const SoundList& sounds,
                      const ClipList& clips);
    // The stroke's blow: after `waitTime`, one melee ray from the hit-scan firer.
    engine::Routine melee_ray_after(float waitTime, Ref<engine::Entity> rayfirer);

    // The firer's settings as a melee weapon leaves them: one ray of its spread, damage, range
    // and push. Only the damage counts for the melee ray, which has its own spread and reach.
    static void write_melee_firer(const Ref<engine::Entity>& rayfirer, float inaccuracy,
                                  float damage, float range, float force);

private:
    bool melee_checked_ = false;
};

}  // namespace weapons
