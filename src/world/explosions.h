// The two explosions: explosionForce (a full-damage blast with a push and a random blast sound)
// and ExplosionDamage (a push with damage falling off towards the rim, sent as "ApplyDamage").
// Both act once before their object's first frame and then remove their object.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/audio/audio_source.h"

namespace world {

class explosionForce : public engine::Component {
public:
    static constexpr const char* class_label = "explosionForce";
    static void describe(engine::ClassBuilder<explosionForce>& b);

    float radius = 5;
    float power = 200;
    float waitTime = 5;
    float damage = 150;
    engine::Ref<engine::AudioSource> myaudio;  // own
    std::vector<const engine::AudioClip*> explodeSounds;
    bool Timeoff = false;

    void start() override;

private:
    void play_blast_sound();
};

class ExplosionDamage : public engine::Component {
public:
    static constexpr const char* class_label = "ExplosionDamage";
    static void describe(engine::ClassBuilder<ExplosionDamage>& b);

    float explosionRadius = 5;
    float explosionPower = 10;
    float explosionDamage = 100;
    float explosionTimeout = 2;
    engine::Ref<engine::Entity> player1;  // own
    bool isRemote = false;

    void start() override;
};

}  // namespace world
