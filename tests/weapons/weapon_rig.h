// A first-person weapon rig built in code: a player with its controller and selector, a firearm
// with its clips, sounds and hit-scan firer, a grenade thrower, a main camera and a target.
#pragma once

#include <gtest/gtest.h>

#include "enemies/player_stats.h"
#include "platform/anim/animation.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/physics/physics.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "player/player_controller.h"
#include "player/throw_grenade.h"
#include "player/weapon_selector.h"
#include "support/test_world.h"
#include "weapons/generic_shooter.h"

namespace weapon_test {

using namespace engine;

struct Rig {
    std::unique_ptr<World> world = testing_support::quiet_world();
    player::playercontroller* pc = nullptr;
    player::weaponselector* selector = nullptr;
    weapons::genericShooter* gun = nullptr;
    Animation* anim = nullptr;
    HitscanFirer* firer = nullptr;
    AudioSource* sounds = nullptr;
    AudioSource* shots = nullptr;
    Entity* thrower = nullptr;
    enemies::PlayerStats* target = nullptr;

    const AnimationClip* clip(const char* name, float length) {
        AnimationClip& c = world->assets().add<AnimationClip>(name);
        c.length = length;
        return &c;
    }
    const AudioClip* sound(const char* name, float length) {
        AudioClip& c = world->assets().add<AudioClip>(name);
        c.length = length;
        return &c;
    }

    explicit Rig(const char* weapon_name = "arms@pistol") {
        Entity* cam = world->create_object("Main Camera");
        cam->set_tag("MainCamera");
        cam->add_component<Camera>()->field_of_view = 65;

        Entity* player = world->create_object("Player");
        player->set_tag("Player");
        pc = player->add_component<player::playercontroller>();
        // Only its fields matter here: the weapon reads running and clears canclimb.
        pc->set_enabled(false);
        selector = player->add_component<player::weaponselector>();
        selector->set_enabled(false);

        Entity* weapon = world->create_object(weapon_name, player);
        anim = weapon->add_component<Animation>();
        anim->clips = {clip("fire", 0.22f), clip("reload", 1.0f), clip("ready", 0.3f), clip("hide", 0.3f)};
        anim->awake();
        sounds = weapon->add_component<AudioSource>();
        shots = weapon->add_component<AudioSource>();
        Entity* firer_object = world->create_object("firer", weapon);
        firer = firer_object->add_component<HitscanFirer>();

        thrower = world->create_object("thrower", player);
        auto* thrower_anim = thrower->add_component<Animation>();
        thrower_anim->clips = {clip("throwAnim", 0.8f)};
        thrower_anim->awake();
        thrower->add_component<player::throwgrenade>();
        thrower->set_active(false);

        gun = weapon->add_component<weapons::genericShooter>();
        gun->myAudioSource = sounds;
        gun->fireAudioSource = shots;
        gun->emptySound = sound("empty", 0.1f);
        gun->fireSound = sound("shot", 0.3f);
        gun->readySound = sound("readyS", 0.2f);
        gun->reloadSound = sound("reloadS", 0.5f);
        gun->fireAnim = world->assets().find<AnimationClip>("fire");
        gun->reloadAnim = world->assets().find<AnimationClip>("reload");
        gun->readyAnim = world->assets().find<AnimationClip>("ready");
        gun->hideAnim = world->assets().find<AnimationClip>("hide");
        gun->rayfirer = firer_object;
        gun->player = player;
        gun->grenadethrower = thrower;

        Entity* t = world->create_object("target");
        t->set_position({0, 0, 10});
        t->add_component<BoxCollider>()->size = {4, 4, 1};
        target = t->add_component<enemies::PlayerStats>();
        target->health = 1e6f;
    }

    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
};

}  // namespace weapon_test
