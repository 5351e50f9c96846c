// Explosions and the destructible vehicle: damage without falloff, falloff towards the rim,
// pushes, blast sounds, and a vehicle that explodes once.
#include <gtest/gtest.h>

#include "platform/physics/physics_fixture.h"
#include "enemies/player_stats.h"
#include "platform/audio/audio_source.h"
#include "world/explosions.h"
#include "world/exploze_auta.h"

namespace {

using namespace engine;
using physics_test::body;
using physics_test::box;

// Records "ApplyDamage", which no game script receives.
class ApplyDamageProbe : public Component {
public:
    // This binds the message name to apply, so an "ApplyDamage" sent to an object carrying the
    // probe ends up as an entry in amounts, in order of arrival.
    static void describe(ClassBuilder<ApplyDamageProbe>& b) { b.handler("ApplyDamage", &ApplyDamageProbe::apply); }
    void apply(float v) { amounts.push_back(v); }
    std::vector<float> amounts;
};

class ExplosionTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = physics_test::quiet_world();
        world->registry().add<ApplyDamageProbe>("ApplyDamageProbe");
        // The tests look these clips up by name. "blast0" and "blast1" serve the plain explosion,
        // "hit" and "boom" the vehicle.
        for (const char* name : {"blast0", "blast1", "blast2", "hit", "boom"})
            world->assets().add<AudioClip>(name).length = 1;
    }
    // The object carries no explosion yet. The caller adds the component and can still set its
    // fields before the next step runs it.
    Entity* blast_at(Vec3 p) {
        Entity* o = world->create_object("blast");
        o->set_position(p);
        o->add_component<AudioSource>();
        return o;
    }
    enemies::PlayerStats* target(const char* name, Vec3 p) {
        Entity* o = box(*world, name, p, {1, 1, 1});
        return o->add_component<enemies::PlayerStats>();
    }
    std::unique_ptr<World> world;
};

// The nearest faces of the first two boxes lie 0.5 and 3.5 units from the blast, yet both must
// lose the same 150 health. The third box starts 8.5 units away and keeps its 100.
TEST_F(ExplosionTest, FullDamageWithoutFalloffAndAPushForLooseBodies) {
    auto* near_target = target("near", {1, 0, 0});
    // With the default 100 health a hit of 150 would leave nothing to measure; from 1000 the exact
    // loss shows as 850.
    near_target->health = 1000;
    auto* far_target = target("far", {4, 0, 0});
    far_target->health = 1000;
    auto* outside = target("outside", {9, 0, 0});
    Entity* crate = box(*world, "crate", {0, 0, 3}, {1, 1, 1});
    Rigidbody* crate_body = body(crate, 1, false);
    world->step();
    Entity* b = blast_at({0, 0, 0});
    auto* e = b->add_component<world::explosionForce>();
    // The clips are set after the component is added, so this relies on the sound being chosen no
    // earlier than the next step.
    e->explodeSounds = {world->assets().find<AudioClip>("blast0"), world->assets().find<AudioClip>("blast1")};
    Ref<Entity> blast(b);
    world->step();
    EXPECT_FLOAT_EQ(near_target->health, 850);
    EXPECT_FLOAT_EQ(far_target->health, 850);
    EXPECT_FLOAT_EQ(outside->health, 100);
    // The crate sits on the z axis, so a push away from the blast shows as positive z velocity.
    world->step_frames(5);
    EXPECT_GT(crate_body->velocity().z, 0.1f);
    // With two blast sounds the second always plays.
    AudioSource* src = b->find_component<AudioSource>();
    EXPECT_EQ(src->clip->name, "blast1");
    EXPECT_TRUE(src->is_playing());
    // The blast object must be gone by the end of these frames. From here b may dangle, so the
    // check goes through the Ref, which turns false when its object is destroyed.
    world->step_frames(60 * 5);
    EXPECT_FALSE(blast);
}

TEST_F(ExplosionTest, TimeoffKeepsTheObject) {
    world->step();
    Entity* b = blast_at({0, 0, 0});
    b->add_component<world::explosionForce>()->Timeoff = true;
    Ref<Entity> blast(b);
    // These 360 frames outlast the time in which the blast of the previous test is gone, so
    // survival comes from the flag.
    world->step_frames(60 * 6);
    EXPECT_TRUE(blast);
}

TEST_F(ExplosionTest, ExplosionDamageFallsOffTowardsTheRim) {
    struct Case {
        const char* name;
        Vec3 position;
        float expected;
    };
    // Box half size 0.5: a centre 3 units away has its nearest point 2.5 away.
    const Case cases[] = {{"centre", {0, 0, 0}, 100}, {"halfway", {3, 0, 0}, 50}, {"rim", {0, 0, 5.5f}, 0}};
    std::vector<ApplyDamageProbe*> probes;
    for (const Case& c : cases) probes.push_back(box(*world, c.name, c.position, {1, 1, 1})->add_component<ApplyDamageProbe>());
    world->step();
    blast_at({0, 0, 0})->add_component<world::ExplosionDamage>();
    world->step();
    for (size_t i = 0; i < probes.size(); ++i) {
        // Even the rim box must get one message, with an amount near zero. The assert also guards
        // the read of amounts[0] below.
        ASSERT_EQ(probes[i]->amounts.size(), 1u) << cases[i].name;
        EXPECT_NEAR(probes[i]->amounts[0], cases[i].expected, 0.01f) << cases[i].name;
    }
}

TEST_F(ExplosionTest, ARemoteExplosionOnlyPushes) {
    auto* probe = box(*world, "p", {1, 0, 0}, {1, 1, 1})->add_component<ApplyDamageProbe>();
    world->step();
    // The probe's box is 0.5 away, well inside the damage radius, so an empty list is due to the
    // flag and not to distance.
    blast_at({0, 0, 0})->add_component<world::ExplosionDamage>()->isRemote = true;
    world->step();
    EXPECT_TRUE(probe->amounts.empty());
}

class VehicleTest : public ExplosionTest {
protected:
    void SetUp() override {
        // The base setup comes first because the car needs its world and its clips.
        ExplosionTest::SetUp();
        car = box(*world, "car", {0, 0.5f, 0}, {2, 1, 4});
        auto* trigger = car->add_component<BoxCollider>();
        // The trigger reaches 0.5 beyond the body on each side, so a player can enter it before
        // pressing into the solid box.
        trigger->size = {3, 2, 5};
        trigger->is_trigger = true;
        car_body = body(car, 100, true, true);
        car->add_component<AudioSource>();
        auto_ = car->add_component<world::explozeAuta>();
        blast = world->create_object("car blast", car);
        // The blast starts inactive, so a later active_self() shows that the vehicle switched it
        // on.
        blast->set_active(false);
        auto_->exploze = blast;
        auto_->zvuky = {world->assets().find<AudioClip>("hit")};
        auto_->Vybuch = {world->assets().find<AudioClip>("boom")};
        // The ground's top is at -0.5 + 0.5 = 0, which is also the car's underside, so the car
        // starts resting on it.
        box(*world, "ground", {0, -0.5f, 0}, {50, 1, 50});
        world->step();
    }
    Entity* car = nullptr;
    Entity* blast = nullptr;
    Rigidbody* car_body = nullptr;
    world::explozeAuta* auto_ = nullptr;
};

TEST_F(VehicleTest, ThreeHitsOfFortyExplodeItOnceAndItFreezes) {
    // Life starts at 100 and keeps falling after death. The third hit, from 20 to -20, is the one
    // that explodes the car.
    const int life_after[] = {60, 20, -20, -60};
    for (int i = 0; i < 4; ++i) {
        car->send_message("Damage", 40.7f);  // the float amount is truncated to 40
        EXPECT_EQ(auto_->zivotnost, life_after[i]);
        EXPECT_EQ(blast->active_self(), i >= 2);
        EXPECT_EQ(auto_->dead, i >= 2);
    }
    EXPECT_TRUE(car_body->is_kinematic);
    AudioSource* src = car->find_component<AudioSource>();
    // No step runs between the hits, so all the voices are still listed. The fourth hit adds a hit
    // sound but no second blast.
    EXPECT_EQ(src->one_shots().size(), 5u);  // four hit sounds and one blast
}

TEST_F(VehicleTest, StaysPutUntilThePlayerTouchesIt) {
    Entity* b = blast_at({3, 0.5f, 0});
    b->add_component<world::explosionForce>()->power = 5000;
    Vec3 before = car->position();
    world->step_frames(30);
    EXPECT_EQ(car->position(), before);

    Entity* player = box(*world, "player", {10, 0.5f, 0}, {1, 1, 1});
    player->set_tag("Player");
    body(player, 1, false, true);
    world->step();
    // The player's box now spans x from 1 to 2. It meets the car's side at 1 and overlaps the
    // trigger, which ends at 1.5; at x = 10 it was clear of both.
    player->set_position({1.5f, 0.5f, 0});
    world->step_frames(3);
    EXPECT_FALSE(car_body->is_kinematic);
}

}  // namespace
