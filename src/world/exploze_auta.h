// explozeAuta: a parked vehicle that stays put until the player touches it, takes hits with a
// hit sound and, when its life is gone, switches on its explosion object and freezes for good.
#pragma once

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/class_info.h"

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
    // A hit of a whole-number damage, all of it off the life.
    void Damage(int damage);
    void Kill();

private:
    // The shared "Damage": the float amount as a whole number (world::whole_damage).
    void receive_damage(float amount);
    void play_one_of(const std::vector<const engine::AudioClip*>& clips);
    void set_kinematic(bool kinematic);
};

}  // namespace world
