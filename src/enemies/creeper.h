// creeper: the game's own roaming monster. It walks on the navigation mesh and shows itself
// through an Animator ("speed", "gethit" and "attack"), homes in on the player, turns to it and
// attacks when close (the attack clip's event calls Attack at the blow), cries when hit, and on
// death leaves a copy of its corpse template and blasts loose bodies nearby away.
#pragma once

#include <vector>

#include "platform/core/class_info.h"

namespace engine {
class Animator;
class AudioSource;
class NavAgent;
}  // namespace engine

namespace enemies {

class creeper : public engine::Component {
public:
    static constexpr const char* class_label = "creeper";
    static void describe(engine::ClassBuilder<creeper>& b);

    // Fields in declaration order.
    float wanderRadius = 0;
    float wanderTimer = 0;
    float hitpoints = 100;
    engine::Ref<engine::Entity> spawnobject;  // a template, copied on death
    engine::Ref<engine::Entity> target;       // not used
    engine::Ref<engine::NavAgent> agent;
    float walkspeed = 2;
    float runspeed = 5;
    float timer = 0;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Entity> player;
    float viewangle = 60;
    float viewdistance = 20;
    float attackdistance = 1.5f;
    engine::Ref<engine::AudioSource> myaudio;
    std::vector<const engine::AudioClip*> hurtSounds;  // slot 0 holds the clip played last
    float oldhitpoints = 0;

    // The death blast: what every collider within reach gets.
    static constexpr float blast_radius = 5;
    static constexpr float blast_strength = 250;
    static constexpr float blast_lift = 3;
    // The blow the player takes.
    static constexpr float blow = 50;

    void awake() override;
    void on_enable() override;
    void update() override;

    void Damage(float damage);
    void Attack();
    // A random point of the navigation mesh near `origin`: a random point within `dist` of it,
    // moved to the nearest mesh point within `dist` on the areas of `layermask` (-1: all);
    // `origin` itself when the mesh has no point that near.
    static engine::Vec3 RandomNavSphere(engine::World& world, engine::Vec3 origin, float dist,
                                        int layermask);

private:
    void die();
    bool see_player();
    void wander();
    void play_hurt_sound();
    // Which of the three parameters the Animator declares; writes to a missing one are skipped.
    bool has_speed_ = false;
    bool has_gethit_ = false;
    bool has_attack_ = false;
    void set_attack(bool on);
};

}  // namespace enemies
