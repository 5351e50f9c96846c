// The test range with its player rig, loaded into a quiet world and stepped one physics step
// per frame, with handles on the rig's components.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/game_setup.h"
#include "platform/kit/headbob.h"
#include "platform/physics/physics.h"
#include "platform/core/world.h"
#include "player/camera_rotate.h"
#include "player/player_controller.h"
#include "player/player_rotate.h"
#include "player/weapon_root.h"
#include "player/weapon_selector.h"

namespace range_test {

using engine::Vec3;

constexpr float frame_time = 0.02f;

struct Range {
    std::unique_ptr<engine::World> world;
    engine::Entity* player = nullptr;
    engine::Entity* camera = nullptr;
    engine::Entity* holder = nullptr;
    player::playercontroller* pc = nullptr;
    player::weaponselector* selector = nullptr;
    player::playerrotate* body_turn = nullptr;
    player::camerarotate* pitch = nullptr;
    player::WeaponRoot* sway = nullptr;
    engine::CharacterController* cc = nullptr;
    engine::HeadBob* bob = nullptr;

    Range() {
        engine::WorldOptions options;
        options.echo_log = false;
        world = app::make_world(std::move(options));
        world->load_scene_now("test_range");
        player = world->find_path("Level/Player Root/Player");
        camera = world->find_path("Level/Player Root/Player/Camera");
        holder = world->find_path("Level/Player Root/Player/Camera/Weapon Root");
        pc = player->find_component<player::playercontroller>();
        selector = player->find_component<player::weaponselector>();
        body_turn = player->find_component<player::playerrotate>();
        cc = player->find_component<engine::CharacterController>();
        pitch = camera->find_component<player::camerarotate>();
        bob = camera->find_component<engine::HeadBob>();
        sway = holder->find_component<player::WeaponRoot>();
        frames(2);
    }

    void frames(int n) { world->step_frames(n, frame_time); }

    void stick(float h, float v) {
        world->input().set_axis("Horizontal", h);
        world->input().set_axis("Vertical", v);
    }

    // Puts the player at a place (feet) facing along +z, and lets one frame pass so that the
    // controller's ground contact is measured there.
    void place(Vec3 feet, float yaw = 0) {
        player->set_position(feet);
        player->set_euler_angles({0, yaw, 0});
        frames(1);
    }

    Vec3 horizontal_velocity() const {
        Vec3 v = cc->velocity();
        return {v.x, 0, v.z};
    }
};

}  // namespace range_test
