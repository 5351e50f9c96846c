// throwgrenade: on the grenade-thrower arm that the weapon in hand activates for a throw; plays
// the throw and releases a copy of the grenade template after a delay.
#pragma once

#include "platform/core/class_info.h"
#include "platform/audio/audio_source.h"
#include "platform/core/routine.h"

namespace player {

class throwgrenade : public engine::Component {
public:
    static constexpr const char* class_label = "throwgrenade";
    static void describe(engine::ClassBuilder<throwgrenade>& b);

    float throwforce = 200;
    float ejectdelay = 1;
    engine::Ref<engine::Entity> projectile;
    const engine::AudioClip* throwSound = nullptr;
    engine::Ref<engine::AudioSource> myAudioSource;

    void throwstuff();
    engine::Routine throwprojectile(float waitTime);
};

}  // namespace player
