// explozeAuta: a parked vehicle that stays put until the player touches it, takes hits with a
// hit sound and, when its life is gone, switches on its explosion object and freezes for good.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/audio/audio_source.h"

namespace world {

class explozeAuta : public engine::Component {
public:
    static constexpr const char* class_label = "explozeAuta";
    static void describe(engine::ClassBuilder<explozeAuta>& b);

    int zivotnost = 100;
    engine::Ref<engine::Entity> exploze;
    bool dead = false;  // own
    float cas = 0;      // own
    int Skore = 100;    // own
    std::vector<const engine::AudioClip*> zvuky;
    std::vector<const engine::AudioClip*> Vybuch;
    engine::Ref<engine::AudioSource> audio;  // own

    void start() override;
    void on_trigger_enter(engine::Collider& other) override;
    // Receives the shared "Damage"; the float amount arrives truncated toward zero and held to
    // the int range.
    void Damage(int damage);
    void Kill();

private:
    void play_one_of(const std::vector<const engine::AudioClip*>& clips);
    void set_kinematic(bool kinematic);
};

}  // namespace world
