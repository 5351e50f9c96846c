// Grenades and the parked vehicle on the test range through the real loop: a thrown grenade goes
// off after its fuse, hurts every target in its radius by the full amount and pushes crates; the
// vehicle takes hits, blows up once and never moves unless the player has touched it.
#include <cmath>
#include <limits>

#include "platform/kit/grenade.h"
#include "player/camera_rotate.h"
#include "weapons/range_weapons_fixture.h"
#include "world/explosions.h"
#include "world/exploze_auta.h"

namespace {

using namespace range_weapons;

// Throws a grenade with the weapon in hand and follows it: the second it was released, where it
// went off and when.
struct Throw {
    double released = -1;
    double exploded = -1;
    Vec3 centre;
};

Throw throw_grenade(WeaponRange& r) {
    Throw t;
    r.world->input().tap_button("ThrowGrenade");
    for (int i = 0; i < 400 && t.exploded < 0; ++i) {
        r.frames(1);
        Entity* grenade = r.world->first_tagged("Grenade");
        if (grenade && t.released < 0) t.released = r.now();
        if (Entity* blast = r.world->first_tagged("Explosion")) {
            t.exploded = r.now();
            t.centre = blast->position();
        }
    }
    r.frames(2);  // the explosion acts before its first frame
    return t;
}

TEST(RangeGrenade, GoesOffAfterItsFuseAndHurtsEveryTargetInItsRadiusInFull) {
    WeaponRange r;
    r.draw_first_slot();
    r.place({-4, 0, 4});
    Entity* thrower = r.gun("arms@pistol")->grenadethrower.get();
    Throw t = throw_grenade(r);
    ASSERT_GT(t.released, 0);
    ASSERT_GT(t.exploded, 0);
    // The fuse starts with the grenade's first frame.
    EXPECT_NEAR(t.exploded - t.released, 3.0, 2.5 * frame_time);
    const auto* blast = r.world->first_tagged("Explosion")->find_component<world::explosionForce>();
    int inside = 0, outside = 0;
    for (int n = 1; n <= 4; ++n) {
        Vec3 nearest = r.target(n)->find_component<engine::BoxCollider>()->closest_point(t.centre);
        SCOPED_TRACE(testing::Message() << "target " << n << " at " << engine::distance(nearest, t.centre)
                                        << " from " << t.centre.x << " " << t.centre.y << " " << t.centre.z);
        float d = engine::distance(nearest, t.centre);
        if (std::abs(d - blast->radius) < 0.2f) continue;  // too close to the rim to call
        if (d < blast->radius) {
            ++inside;
            EXPECT_EQ(r.stats(n)->health, 0.0f);  // 100 health, 150 damage whatever the distance
        } else {
            ++outside;
            EXPECT_EQ(r.stats(n)->health, 100.0f);
        }
    }
    EXPECT_GE(inside, 2);
    EXPECT_GE(outside, 1);
    EXPECT_TRUE(r.world->log().contains("You're Dead!"));
    EXPECT_FALSE(thrower->active_self());
}

TEST(RangeGrenade, PushesTheCratesNearIt) {
    WeaponRange r;
    r.draw_first_slot();
    r.place({5, 0, -9.5f});
    std::vector<std::pair<engine::Ref<Entity>, Vec3>> crates;
    for (int n = 1; n <= 4; ++n) {
        Entity* c = r.world->find_path("Level/Range/Crate " + std::to_string(n));
        crates.emplace_back(c, c->position());
    }
    Throw t = throw_grenade(r);
    ASSERT_GT(t.exploded, 0);
    r.seconds(1.0f);
    int pushed = 0;
    for (auto& [crate, before] : crates) {
        ASSERT_TRUE(crate);
        float from_blast = engine::distance(crate->find_component<engine::BoxCollider>()->closest_point(t.centre), t.centre);
        float moved = engine::distance(crate->position(), before);
        if (from_blast < 5) pushed += moved > 0.3f;
    }
    EXPECT_GE(pushed, 1) << t.centre.x << " " << t.centre.y << " " << t.centre.z;
}

struct Car {
    Entity* object;
    world::explozeAuta* car;
    engine::Rigidbody* body;
    Entity* explosion;
};

Car parked_car(WeaponRange& r) {
    Entity* o = r.world->find_path("Level/Vehicles/Parked car");
    return {o, o->find_component<world::explozeAuta>(), o->find_component<engine::Rigidbody>(),
            r.world->find_path("Level/Vehicles/Parked car/Explosion")};
}

// Whether the firer's last shot landed on the car's body.
bool hit_the_car(const Car& c, const engine::HitscanFirer& firer) {
    engine::Bounds body = c.object->find_component<engine::BoxCollider>()->bounds();
    body.min = body.min - Vec3{0.01f, 0.01f, 0.01f};
    body.max = body.max + Vec3{0.01f, 0.01f, 0.01f};
    return firer.last_shots()[0].hit && body.contains(firer.last_shots()[0].point);
}

TEST(RangeVehicle, TakesHitsThenBlowsUpOnceAndStaysWhereItIs) {
    WeaponRange r;
    r.draw_first_slot();
    Car c = parked_car(r);
    ASSERT_TRUE(c.body->is_kinematic);
    ASSERT_FALSE(c.explosion->active_self());
    const Vec3 at = c.object->position();
    const engine::Quat turned = c.object->rotation();
    auto* audio = c.object->find_component<engine::AudioSource>();
    r.place({-16, 0, 4}, 180);  // facing the car's side, out of its blast
    weapons::genericShooter* g = r.gun("arms@pistol");
    engine::HitscanFirer* firer = r.firer("arms@pistol");
    int hits = 0, life = c.car->zivotnost, blasts = 0;
    r.world->input().hold_button("Jump");
    auto* pitch = r.world->find_path("Level/Player Root/Player/Camera")->find_component<player::camerarotate>();
    while (!c.car->dead) {
        int rounds = g->currentammo;
        pitch->rotationY = -3;  // the player holds the sights on the car against the recoil
        r.frames(1);
        ASSERT_LT(r.now(), 20.0);
        if (g->currentammo >= rounds || !hit_the_car(c, *firer)) continue;
        ++hits;
        // Each hit takes the whole damage and plays a hit sound.
        EXPECT_EQ(c.car->zivotnost, life - static_cast<int>(g->damage));
        life = c.car->zivotnost;
        EXPECT_TRUE(audio->is_playing());
    }
    EXPECT_EQ(hits, 4);  // 100 life, 25 a hit
    EXPECT_TRUE(c.explosion->active_self());
    for (const auto& v : audio->one_shots()) blasts += v.clip->name == "vehicle_blast";
    EXPECT_EQ(blasts, 1);
    // Further hits and its own blast cost life but do not blow it up again.
    r.seconds(1.0f);
    r.world->input().release_button("Jump");
    EXPECT_LT(c.car->zivotnost, life);
    // The blast sound lasts two seconds: still the one voice, no second one.
    blasts = 0;
    for (const auto& v : audio->one_shots()) blasts += v.clip->name == "vehicle_blast";
    EXPECT_EQ(blasts, 1);
    EXPECT_TRUE(c.body->is_kinematic);
    EXPECT_EQ(c.object->position(), at);
    EXPECT_EQ(c.object->rotation(), turned);
    r.seconds(4.0f);
    EXPECT_EQ(r.world->find_path("Level/Vehicles/Parked car/Explosion"), nullptr);
}

// Hits past the int range take the vehicle's life to the bottom of the range and no further: the
// first blows it up, the second leaves it there, and neither brings it back to life.
TEST(RangeVehicle, HitsPastTheIntRangeHoldItsLifeAtTheBottomOfTheRange) {
    WeaponRange r;
    r.draw_first_slot();
    Car c = parked_car(r);
    auto* audio = c.object->find_component<engine::AudioSource>();
    r.place({-16, 0, 4}, 180);
    weapons::genericShooter* g = r.gun("arms@pistol");
    engine::HitscanFirer* firer = r.firer("arms@pistol");
    firer->damage = 3e9f;
    auto* pitch = r.world->find_path("Level/Player Root/Player/Camera")
                      ->find_component<player::camerarotate>();
    const int expected[] = {100 - std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    r.world->input().hold_button("Jump");
    int hits = 0;
    while (hits < 2) {
        int rounds = g->currentammo;
        pitch->rotationY = -3;
        r.frames(1);
        ASSERT_LT(r.now(), 20.0);
        if (g->currentammo >= rounds || !hit_the_car(c, *firer)) continue;
        // Between the two hits the car's own blast has cost it 150 more.
        EXPECT_EQ(c.car->zivotnost, expected[hits]) << "hit " << hits + 1;
        EXPECT_TRUE(c.car->dead);
        ++hits;
    }
    r.world->input().release_button("Jump");
    EXPECT_TRUE(c.explosion->active_self());
    int blasts = 0;
    for (const auto& v : audio->one_shots()) blasts += v.clip->name == "vehicle_blast";
    EXPECT_EQ(blasts, 1);
}

TEST(RangeVehicle, StaysPutInABlastUntilThePlayerHasTouchedIt) {
    WeaponRange r;
    Car c = parked_car(r);
    const Vec3 at = c.object->position();
    // A grenade goes off beside the untouched car.
    Entity* grenade = r.world->copy_object(*r.world->template_named("grenade"), at + Vec3{0, 0.3f, 2.0f},
                                               engine::Quat::identity());
    grenade->find_component<engine::Grenade>()->fuse = 0.1f;
    r.seconds(1.5f);
    EXPECT_TRUE(c.car->dead);
    EXPECT_EQ(c.object->position(), at);
    // Walking into it makes it a loose body.
    WeaponRange touched;
    Car t = parked_car(touched);
    touched.place(t.object->position() + Vec3{0, 0, 3.5f}, 180);
    touched.world->input().set_axis("Vertical", 1);
    touched.seconds(0.4f);
    touched.world->input().set_axis("Vertical", 0);
    EXPECT_FALSE(t.body->is_kinematic);
    EXPECT_FALSE(t.car->dead);
}

}  // namespace
