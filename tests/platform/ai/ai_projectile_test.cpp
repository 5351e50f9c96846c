// Projectiles through the physics loop: the marker goes one frame after its first collision or
// its first trigger contact with something not tagged "Player"; the package's projectile fired
// by a state damages what bears its target's tag.
#include "ai_test_world.h"
#include "enemies/player_stats.h"
#include "platform/ai/projectile.h"
#include "platform/physics/physics.h"

namespace {

using namespace ai_testing;

Entity* ball(engine::World& world, engine::Vec3 at, engine::Vec3 velocity) {
    Entity* b = world.create_object("Ball");
    b->set_position(at);
    b->add_component<engine::SphereCollider>()->radius = 0.2f;
    auto* body = b->add_component<engine::Rigidbody>();
    body->use_gravity = false;
    body->set_velocity(velocity);
    b->add_component<engine::ai::ProjectileMarker>();
    return b;
}

TEST(AiProjectileMarker, GoesOneFrameAfterItsFirstCollision) {
    AiWorld w;
    Entity* wall = w.world->create_object("Wall");
    wall->set_position({0, 1, 5});
    wall->add_component<engine::BoxCollider>()->size = {4, 4, 0.5f};
    engine::Ref<Entity> b(ball(*w.world, {0, 1, 0}, {0, 0, 10}));
    auto* marker = b->find_component<engine::ai::ProjectileMarker>();
    int frames = 0;
    while (!marker->spent() && frames < 120) {
        w.world->step();
        ++frames;
    }
    ASSERT_TRUE(marker->spent());
    EXPECT_TRUE(b);  // still there at the end of the frame of the contact
    w.world->step();
    EXPECT_FALSE(b);
}

TEST(AiProjectileMarker, ATriggerContactSpendsItUnlessTheVolumeIsThePlayers) {
    for (const char* tag : {"Player", "Untagged"}) {
        SCOPED_TRACE(tag);
        AiWorld w;
        Entity* volume = w.world->create_object("Volume");
        volume->set_tag(tag);
        volume->set_position({0, 1, 3});
        auto* box = volume->add_component<engine::BoxCollider>();
        box->is_trigger = true;
        box->size = {3, 3, 1};
        engine::Ref<Entity> b(ball(*w.world, {0, 1, 0}, {0, 0, 6}));
        w.seconds(0.7f);  // through the volume and out
        EXPECT_EQ(!b, std::string(tag) != "Player");
    }
}

TEST(AiProjectile, TheShootStateHitsTheTaggedTargetWithItsDamageOncePerCooldown) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [{"class": "Shoot", "fields": {
            "projectile": {"template": "ai_bolt"}, "damage": 15, "cooldownTime": 1,
            "launchHeight": 1}}])",
                              8));
    Entity* player_object = w.object("Player");
    player_object->set_position({0, 0, 8});
    auto* capsule = player_object->add_component<engine::CapsuleCollider>();
    capsule->center = {0, 1, 0};
    auto* stats = player_object->add_component<enemies::PlayerStats>();
    w.seconds(0.5f);
    EXPECT_FLOAT_EQ(stats->health, 85);
    w.seconds(1.0f);
    EXPECT_FLOAT_EQ(stats->health, 70);
    // Nothing of the shots stays behind.
    w.seconds(0.2f);
    EXPECT_EQ(w.world->find_first<engine::ai::AIProjectile>() == nullptr, true);
}

}  // namespace
