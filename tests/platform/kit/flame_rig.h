// The flame thrower in a player's weapon slot, built in code on the shared player rig: its draw
// and put-away clips, a flame cone (a melee damage trigger) half a metre ahead, flame particles,
// the looping flame sound, and a victim inside the cone whose parent keeps the score.
#pragma once

#include "platform/kit/flame_thrower.h"
#include "platform/kit/melee_trigger.h"
#include "platform/render/particle_emitter.h"
#include "weapons/weapon_rig.h"

namespace flame_test {

using namespace engine;

struct FlameRig : weapon_test::PlayerRig {
    FlameThrower* flamer = nullptr;
    MeleeDamageTrigger* cone = nullptr;
    ParticleEmitter* flames = nullptr;
    AudioSource* roar = nullptr;
    Animation* anim = nullptr;
    enemies::PlayerStats* victim = nullptr;

    FlameRig() {
        Entity* weapon =
            weapon_object("flamethrower", {clip("flameReady", 0.3f), clip("flameHide", 0.3f)});
        anim = weapon->find_component<Animation>();
        Entity* cone_object = world->create_object("Cone", weapon);
        cone_object->set_local_position({0, 0, 2});
        auto* volume = cone_object->add_component<BoxCollider>();
        volume->size = {1, 1, 3};
        volume->is_trigger = true;
        cone = cone_object->add_component<MeleeDamageTrigger>();
        cone->damage = 100;
        flames = world->create_object("Flames", weapon)->add_component<ParticleEmitter>();
        flames->play_on_awake = false;
        roar = weapon->add_component<AudioSource>();
        roar->clip = sound("burn", 0.5f);

        Entity* monster = world->create_object("Monster");
        victim = monster->add_component<enemies::PlayerStats>();
        victim->health = 1e6f;
        Entity* body = world->create_object("Body", monster);
        body->set_position({0, 0, 2.5f});
        body->add_component<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        auto* rb = body->add_component<Rigidbody>();
        rb->is_kinematic = true;
        rb->use_gravity = false;

        flamer = weapon->add_component<FlameThrower>();
        flamer->player = player_object;
        flamer->flame = cone;
        flamer->flame_particles = flames;
        flamer->flame_sound = roar;
        flamer->ready_anim = world->assets().find<AnimationClip>("flameReady");
        flamer->hide_anim = world->assets().find<AnimationClip>("flameHide");
        flamer->grenade_thrower = thrower;
        flamer->ammo = 100;
        flamer->burn_rate = 10;
    }

    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
    void hold_trigger() { world->input().hold_button("Jump"); }
    void release_trigger() { world->input().release_button("Jump"); }
};

}  // namespace flame_test
