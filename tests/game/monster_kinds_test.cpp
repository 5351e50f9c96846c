// The sixty monster kinds in the first map: each one, copied onto an open place of "Hra", stands
// on the navigation mesh and falls to the player's pistol, and its death counts towards the kill
// goal; a roaming kind's corpse counts its kill once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemies/counts_as_kill.h"
#include "enemies/creeper.h"
#include "enemies/example_got_hit_component.h"
#include "menus/pref_keys.h"
#include "platform/ai/ai_agent.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics.h"
#include "platform/ui/labels.h"
#include "player/camera_rotate.h"
#include "player/player_controller.h"
#include "support/level_frame_paths.h"
#include "support/test_world.h"
#include "weapons/generic_shooter.h"

namespace {

using namespace engine;
using player::playercontroller;

constexpr float frame_time = 0.02f;
// The sixty kinds are shot at a coarser step, to keep the run short.
constexpr float long_frame = 0.04f;
constexpr float kPi = 3.14159265f;

// "Hra" on the given mission, two frames in.
std::unique_ptr<World> load_hra(int mission) {
    auto world = testing_support::quiet_world();
    world->prefs().set_int(game::pref::mission, mission);
    world->load_scene_now("Hra");
    world->step_frames(2, frame_time);
    return world;
}

// Places on the ground of the yard, on the mesh and at least `spacing` apart, row by row and
// each row back the way the last came, so that the next place is always near the last: a dead
// monster left far behind within the second before its death is reported would go unreported.
std::vector<Vec3> open_places(World& world, Vec3 start, float spacing, size_t count) {
    std::vector<Vec3> out;
    int row = 0;
    for (float x = -34; x <= 34 && out.size() < count; x += spacing, ++row) {
        for (float step = 0; step <= 68 && out.size() < count; step += spacing) {
            float z = row % 2 == 0 ? -34 + step : 34 - step;
            NavMeshHit hit;
            if (!sample_nav_position(world, {x, 0, z}, hit, 0.3f) || hit.position.y > 0.3f)
                continue;
            // Room to stand in: nothing solid within two units.
            if (!overlap_sphere(world, hit.position + Vec3{0, 1.6f, 0}, 1.4f).empty()) continue;
            NavPath path;
            if (!calculate_nav_path(world, hit.position, start, path) ||
                path.status != NavPathStatus::complete)
                continue;
            out.push_back(hit.position);
        }
    }
    return out;
}

// An open place on the ground six units from `at`, to shoot from: across a corner of the grid
// of places, halfway between the neighbours.
Vec3 firing_place(World& world, Vec3 at) {
    const float d = 4.25f;
    for (Vec3 offset : {Vec3{d, 0, -d}, Vec3{-d, 0, -d}, Vec3{d, 0, d}, Vec3{-d, 0, d}}) {
        NavMeshHit hit;
        if (sample_nav_position(world, at + offset, hit, 0.5f) &&
            std::abs(hit.position.y - at.y) < 0.3f &&
            overlap_sphere(world, hit.position + Vec3{0, 1.2f, 0}, 0.6f).empty())
            return hit.position;
    }
    ADD_FAILURE() << "no room to shoot from near " << at.x << ", " << at.z;
    return at + Vec3{d, 0, -d};
}

// What drives a kind: its AI agent, or the roaming monster.
Component* brain(Entity& body) {
    if (auto* fsm = body.find_component<ai::AIAgent>()) return fsm;
    return body.find_component<enemies::creeper>();
}

// Turns the player (yaw) and its view camera (pitch) to look at `point`.
void aim_at(Entity& player, Vec3 point) {
    Entity* camera = player.find_child("Camera");
    Vec3 to = point - camera->position();
    player.set_euler_angles({0, std::atan2(to.x, to.z) * 180.0f / kPi, 0});
    float pitch = std::atan2(to.y, std::hypot(to.x, to.z)) * 180.0f / kPi;
    camera->find_component<player::camerarotate>()->rotationY = pitch;
}

TEST(MonsterKinds, EachOfTheSixtyStandsOnTheMeshAndFallsToThePistol) {
    auto world = load_hra(0);
    Entity* player = world->first_tagged("Player");
    auto* pc = player->find_component<playercontroller>();
    ASSERT_EQ(pc->dinoNaInst.size(), 60u);
    // Only the kinds copied here stand in the yard.
    for (Entity* m : world->all_tagged("Monster")) world->destroy(m->copy_root());
    std::vector<Vec3> places = open_places(*world, player->position(), 7, 60);
    ASSERT_EQ(places.size(), 60u);
    std::vector<Ref<Entity>> bodies;
    std::vector<std::string> names;
    for (size_t i = 0; i < 60; ++i) {
        Entity* copy = world->copy_object(*pc->dinoNaInst[i], places[i], Quat::identity());
        bodies.emplace_back(copy->find_child("Body"));
        names.push_back(copy->name());
        ASSERT_TRUE(bodies.back()) << i;
    }
    // Each kind waits, still, for its turn: the others do not crowd in on the player.
    for (const Ref<Entity>& body : bodies) brain(*body)->set_enabled(false);
    auto* pistol = player->find_child("Camera/Weapon Root/arms@pistol")
                       ->find_component<weapons::genericShooter>();
    ASSERT_NE(pistol, nullptr);
    // Past the first weapon's draw at two seconds.
    world->step_frames(60, long_frame);
    // A goal the sixty kills do not reach, so the mission's win does not freeze the yard.
    pc->pole[0] = 100;
    for (size_t i = 0; i < 60; ++i) {
        Entity* body = bodies[i].get();
        SCOPED_TRACE(names[i]);
        ASSERT_NE(body, nullptr);
        player->set_position(firing_place(*world, body->position()));
        pc->hitpoints = pc->maxhitpoints;
        pc->ARpoints = 1000;
        pistol->ammo = 48;
        for (int f = 0; f < 30 && !body->active_in_tree(); ++f) world->step_frames(1, long_frame);
        ASSERT_TRUE(body->active_in_tree());
        EXPECT_TRUE(body->find_component<NavAgent>()->is_on_nav_mesh());
        EXPECT_NEAR(body->position().y, places[i].y, 0.3f);
        // One pistol shot takes the last of its health: the shot must find the hit box.
        brain(*body)->set_enabled(true);
        auto* fsm = body->find_component<ai::AIAgent>();
        auto* roamer = body->find_component<enemies::creeper>();
        if (fsm) fsm->health = 1;
        if (roamer) roamer->hitpoints = 1;
        Vec3 centre = body->find_component<BoxCollider>()->center;
        world->touch().hold("Shoot");
        // The player fires until the death is counted: a shot at the fallen body reports it at
        // once, before the check a second after the first hit would; a roaming monster leaves
        // its corpse, which counts it. Every twelfth shot waits for the reload.
        const int left = pc->pole[0];
        for (int f = 0; f < 60 && pc->pole[0] == left; ++f) {
            if (bodies[i]) aim_at(*player, body->transform_point(centre));
            world->step_frames(1, long_frame);
        }
        world->touch().release("Shoot");
        EXPECT_EQ(pc->pole[0], 99 - static_cast<int>(i));
        if (roamer) {
            EXPECT_FALSE(bodies[i]);
            EXPECT_NE(world->find(names[i] + " corpse"), nullptr);
        } else {
            EXPECT_LE(fsm->health, 0.0f);
            EXPECT_EQ(fsm->current_state_name(), "Dead");
            EXPECT_TRUE(body->find_component<enemies::ExampleGotHitComponent>()->dead);
        }
    }
    // Nothing counts twice.
    world->step_frames(30, long_frame);
    EXPECT_EQ(pc->pole[0], 40);
    EXPECT_EQ(world->log().count(LogLevel::error), 0u);
}

// A corpse counts one kill when it starts, however often it is switched off and on again.
TEST(MonsterKinds, ACorpseCountsItsKillOnce) {
    auto world = load_hra(0);
    auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
    Entity* corpse = world->create_object("Corpse");
    corpse->add_component<enemies::CountsAsKill>();
    world->step_frames(1, frame_time);
    EXPECT_EQ(pc->pole[0], 6);
    corpse->set_active(false);
    world->step_frames(1, frame_time);
    corpse->set_active(true);
    world->step_frames(3, frame_time);
    EXPECT_EQ(pc->pole[0], 6);
    // Seven corpses win the mission two seconds after the last.
    for (int i = 0; i < 6; ++i)
        world->create_object("Corpse")->add_component<enemies::CountsAsKill>();
    world->step_frames(1, frame_time);
    EXPECT_EQ(pc->pole[0], 0);
    world->step_frames(110, frame_time);
    EXPECT_FLOAT_EQ(world->time_scale(), 0.0f);
}

// A mission of roaming monsters is won: each one shot dead leaves a corpse that counts it.
TEST(MonsterKinds, AMissionOfRoamingMonstersCanBeWon) {
    auto world = load_hra(19);
    Entity* player = world->first_tagged("Player");
    auto* pc = player->find_component<playercontroller>();
    Text* counter = world->find_path(testing_support::in_hud("Kill"))->find_component<Text>();
    EXPECT_EQ(counter->text, "Kill: 7 giant rats");
    std::vector<Ref<Entity>> rats;
    for (Entity* m : world->all_tagged("Monster")) {
        EXPECT_EQ(m->parent()->name(), "Giant rat");
        ASSERT_NE(m->find_component<enemies::creeper>(), nullptr);
        rats.emplace_back(m);
    }
    ASSERT_EQ(rats.size(), 7u);
    int killed = 0;
    for (Ref<Entity>& rat : rats) {
        SCOPED_TRACE(killed);
        // Near enough for it to be switched on.
        player->set_position(rat->position() + Vec3{0, 0, -8});
        pc->hitpoints = pc->maxhitpoints;
        for (int f = 0; f < 40 && !rat->active_in_tree(); ++f) world->step_frames(1, frame_time);
        ASSERT_TRUE(rat->active_in_tree());
        rat->send_up("Damage", 1000.0f);
        world->step_frames(2, frame_time);
        EXPECT_FALSE(rat);
        ++killed;
        if (killed < 7)
            EXPECT_EQ(counter->text, "Kill: " + std::to_string(7 - killed) + " giant rats");
    }
    EXPECT_EQ(counter->text, "Kill: 0 giant rats");
    EXPECT_EQ(world->find_all<enemies::CountsAsKill>().size(), 7u);
    // The win two seconds after the last kill.
    world->step_frames(110, frame_time);
    EXPECT_FLOAT_EQ(world->time_scale(), 0.0f);
    EXPECT_TRUE(world->find_path(testing_support::in_hud("Win panel"))->active_in_tree());
    EXPECT_EQ(counter->text, "Kill: 0 giant rats");
}

TEST(MonsterKinds, ACorpseWithoutAPlayerSaysItsKillIsLost) {
    auto world = testing_support::quiet_world();
    world->create_object("Corpse")->add_component<enemies::CountsAsKill>();
    world->step();
    EXPECT_TRUE(
        world->log().contains("CountsAsKill on \"Corpse\": no playercontroller on an "
                              "object tagged \"Player\"; the kill is not counted"));
}

}  // namespace
