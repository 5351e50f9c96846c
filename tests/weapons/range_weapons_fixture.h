// The test range with the player's loadout chosen before it loads, stepped at 50 frames per
// second (one physics step per frame), with handles on the player, the firearms and the targets.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "enemies/player_stats.h"
#include "platform/anim/animation.h"
#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "player/player_controller.h"
#include "player/weapon_selector.h"
#include "weapons/generic_shooter.h"

namespace range_weapons {

using engine::Entity;
using engine::Vec3;

constexpr float frame_time = 0.02f;
constexpr const char* player_path = "Level/Player Root/Player";
constexpr const char* holder_path = "Level/Player Root/Player/Camera/Weapon Root";

// The nine reference firearms in the order of their weapon indices, and those indices (the other
// entries of the list are the other weapon classes).
inline const char* const firearm_names[9] = {"arms@pistol", "arms@smg",     "arms@pistol2",
                                             "arms@PDR",    "arms@smg2",    "arms@shotgun",
                                             "arms@CQ16",   "arms@AMrifle", "arms@m64C"};
inline constexpr int firearm_indices[9] = {0, 2, 3, 4, 6, 8, 9, 12, 16};

inline int weapon_index(const std::string& name) {
    for (int i = 0; i < 9; ++i)
        if (name == firearm_names[i]) return firearm_indices[i];
    return -1;
}

struct WeaponRange {
    std::unique_ptr<engine::World> world;
    Entity* player = nullptr;
    player::playercontroller* pc = nullptr;
    player::weaponselector* selector = nullptr;

    // The stored loadout is read when the player is created, so it is written before the load.
    explicit WeaponRange(int first = 0, int second = 2, int third = 4) {
        engine::WorldOptions options;
        options.echo_log = false;
        world = app::make_world(std::move(options));
        world->prefs().set_int("firstweapon", first);
        world->prefs().set_int("secondweapon", second);
        world->prefs().set_int("thirdweapon", third);
        world->load_scene_now("test_range");
        player = world->find_path(player_path);
        pc = player->find_component<player::playercontroller>();
        selector = player->find_component<player::weaponselector>();
    }

    void frames(int n) { world->step_frames(n, frame_time); }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / frame_time))); }
    double now() const { return world->time(); }

    Entity* weapon(const std::string& name) const {
        return world->find_path(std::string(holder_path) + "/" + name);
    }
    weapons::genericShooter* gun(const std::string& name) const {
        return weapon(name)->find_component<weapons::genericShooter>();
    }
    engine::HitscanFirer* firer(const std::string& name) const {
        return gun(name)->rayfirer->find_component<engine::HitscanFirer>();
    }
    Entity* target(int n) const {
        return world->find_path("Level/Targets/Target " + std::to_string(n));
    }
    enemies::PlayerStats* stats(int n) const {
        return target(n)->find_component<enemies::PlayerStats>();
    }

    // Puts the player's feet at a place, turned by `yaw` degrees from +z, and lets a frame pass.
    void place(Vec3 feet, float yaw = 0) {
        player->set_position(feet);
        player->set_euler_angles({0, yaw, 0});
        frames(1);
    }

    // Runs past the first switch (after 2 s, then 0.5 s) and the draw animation of slot 0.
    void draw_first_slot() {
        while (now() < 2.0) frames(1);
        seconds(0.5f + 0.6f);
    }
};

}  // namespace range_weapons
