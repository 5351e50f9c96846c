// First-person weapon rigs built in code: the player side that every weapon needs, and the
// reference firearm with its clips, sounds and hit-scan firer.
#pragma once

#include <gtest/gtest.h>

#include "enemies/player_stats.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "player/player_controller.h"
#include "player/throw_grenade.h"
#include "player/weapon_selector.h"
#include "support/test_world.h"
#include "weapons/generic_shooter.h"

namespace weapon_test {

using namespace engine;

// The player side of a rig: a player with its controller and selector, a main camera, a grenade
// thrower with its "throwAnim", a target that counts damage, and makers for clips and sounds.
// Each weapon class's rig adds its weapon object under `player_object`.
struct PlayerRig {
    std::unique_ptr<World> world = testing_support::quiet_world();
    player::playercontroller* pc = nullptr;
    player::weaponselector* selector = nullptr;
    Entity* player_object = nullptr;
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
    // A weapon object under the player with an animation player holding `clips`.
    Entity* weapon_object(const char* name, std::vector<const AnimationClip*> clips) {
        Entity* weapon = world->create_object(name, player_object);
        auto* a = weapon->add_component<Animation>();
        a->clips = std::move(clips);
        a->awake();
        return weapon;
    }
    // An object under `parent` with a hit-scan firer.
    HitscanFirer* firer_under(Entity* parent) {
        Entity* firer_object = world->create_object("firer", parent);
        return firer_object->add_component<HitscanFirer>();
    }

    PlayerRig() {
        Entity* cam = world->create_object("Main Camera");
        cam->set_tag("MainCamera");
        cam->add_component<Camera>()->field_of_view = 65;

        player_object = world->create_object("Player");
        player_object->set_tag("Player");
        pc = player_object->add_component<player::playercontroller>();
        // Only its fields matter here: the weapon reads running and clears canclimb.
        pc->set_enabled(false);
        selector = player_object->add_component<player::weaponselector>();
        selector->set_enabled(false);

        thrower = world->create_object("thrower", player_object);
        auto* thrower_anim = thrower->add_component<Animation>();
        thrower_anim->clips = {clip("throwAnim", 0.8f)};
        thrower_anim->awake();
        thrower->add_component<player::throwgrenade>();
        thrower->set_active(false);

        Entity* t = world->create_object("target");
        t->set_position({0, 0, 10});
        t->add_component<BoxCollider>()->size = {4, 4, 1};
        target = t->add_component<enemies::PlayerStats>();
        target->health = 1e6f;
    }
};

struct Rig : PlayerRig {
    weapons::genericShooter* gun = nullptr;
    Animation* anim = nullptr;
    HitscanFirer* firer = nullptr;
    AudioSource* sounds = nullptr;
    AudioSource* shots = nullptr;

    explicit Rig(const char* weapon_name = "arms@pistol") {
        Entity* weapon = weapon_object(weapon_name, {clip("fire", 0.22f), clip("reload", 1.0f),
                                                     clip("ready", 0.3f), clip("hide", 0.3f)});
        anim = weapon->find_component<Animation>();
        sounds = weapon->add_component<AudioSource>();
        shots = weapon->add_component<AudioSource>();
        firer = firer_under(weapon);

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
        gun->rayfirer = &firer->entity();
        gun->player = player_object;
        gun->grenadethrower = thrower;
    }

    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
};

}  // namespace weapon_test
