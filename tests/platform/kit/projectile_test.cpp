// The kit's projectile templates: each flies, strikes a thin wall once (damage or a blast, never
// both and never twice), the arrow sticks and goes later, the rest go at once; none lives past
// its lifetime; the shooter is flown through; a monster's volume sees the projectile marker.
#include "platform/ai/projectile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enemies/player_stats.h"
#include "platform/kit/projectile.h"
#include "platform/physics/physics_fixture.h"

namespace {

using namespace engine;
using physics_test::box;

constexpr float frame = 0.02f;

// Counts the projectile markers that enter its object's trigger volume, as a monster does.
class MarkerCounter : public Component {
public:
    static void describe(ClassBuilder<MarkerCounter>&) {}
    int markers = 0;
    void on_trigger_enter(Collider& other) override {
        if (other.entity().find_component<ai::ProjectileMarker>()) ++markers;
    }
};

struct Range {
    std::unique_ptr<World> world = physics_test::quiet_world();
    enemies::PlayerStats* stats = nullptr;
    Entity* wall = nullptr;

    // A thin wall 10 units ahead whose parent keeps the score.
    Range() {
        Entity* owner = world->create_object("Wall Owner");
        stats = owner->add_component<enemies::PlayerStats>();
        stats->health = 1e6f;
        wall = box(*world, "Wall", {0, 1, 10}, {6, 6, 0.05f});
        wall->set_parent(owner);
        world->step(frame);
    }
    Entity* fire(const char* name, Vec3 from = {0, 1, 0}, Quat facing = Quat::identity()) {
        Entity* original = world->template_named(name);
        EXPECT_NE(original, nullptr) << name;
        return original ? world->copy_object(*original, from, facing) : nullptr;
    }
    Projectile* projectile(const char* name) const {
        return world->template_named(name)->find_component<Projectile>();
    }
    void frames(int n) { world->step_frames(n, frame); }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / frame))); }
    int blasts() const { return static_cast<int>(world->all_tagged("Explosion").size()); }
};

const char* const all_templates[] = {"rocket", "arrow", "energy_ball", "slug"};

TEST(KitProjectiles, EachFliesAndStrikesAThinWallOnce) {
    for (const char* name : all_templates) {
        SCOPED_TRACE(name);
        Range r;
        const Projectile& tuning = *r.projectile(name);
        Ref<Entity> shot(r.fire(name));
        ASSERT_TRUE(shot);
        Projectile* p = shot->find_component<Projectile>();
        r.frames(3);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(p->flying());
        EXPECT_GT(shot->position().z, 0.5f);
        // Until well after it must have reached the wall.
        r.seconds(10.0f / tuning.speed + 0.2f);
        if (tuning.explode) {
            EXPECT_FALSE(shot);
            EXPECT_EQ(r.blasts(), 1);
            Entity* blast = r.world->first_tagged("Explosion");
            ASSERT_NE(blast, nullptr);
            EXPECT_NEAR(blast->position().z, 10, 0.1f);
            r.frames(2);  // the blast acts on its first frame: its damage, not the projectile's
            EXPECT_LT(r.stats->health, 1e6f);
        } else {
            EXPECT_EQ(r.blasts(), 0);
            EXPECT_FLOAT_EQ(r.stats->health, 1e6f - tuning.damage);
            EXPECT_EQ(bool(shot), tuning.stick);
        }
        r.seconds(0.5f);
        if (tuning.explode) {
            EXPECT_EQ(r.blasts(), 1);
        } else {
            EXPECT_FLOAT_EQ(r.stats->health, 1e6f - tuning.damage);
        }
    }
}

TEST(KitProjectiles, TheArrowSticksInWhatItStruckAndGoesLater) {
    Range r;
    const Projectile& tuning = *r.projectile("arrow");
    ASSERT_TRUE(tuning.stick);
    Ref<Entity> arrow(r.fire("arrow"));
    r.seconds(0.5f);
    ASSERT_TRUE(arrow);
    Projectile* p = arrow->find_component<Projectile>();
    EXPECT_TRUE(p->stuck());
    EXPECT_EQ(p->impacts(), 1);
    EXPECT_EQ(arrow->parent(), r.wall);
    EXPECT_NEAR(arrow->position().z, 9.97f, 0.05f);
    EXPECT_LT(arrow->position().y, 1.0f);  // it dropped a little on the way
    EXPECT_GT(arrow->position().y, 0.8f);
    // Moving with what it struck, and no longer in the way of shots.
    r.wall->set_position({0, 2, 10});
    EXPECT_NEAR(arrow->position().y, 1.95f, 0.1f);
    RaycastHit hit;
    EXPECT_TRUE(raycast(*r.world, {0, arrow->position().y, 9}, {0, 0, 1}, hit, 3));
    EXPECT_EQ(hit.entity(), r.wall);
    r.seconds(tuning.stick_time - 0.5f);
    EXPECT_TRUE(arrow);
    r.seconds(0.6f);
    EXPECT_FALSE(arrow);
    EXPECT_FLOAT_EQ(r.stats->health, 1e6f - tuning.damage);
}

TEST(KitProjectiles, NoneOutlivesItsLifetime) {
    for (const char* name : all_templates) {
        SCOPED_TRACE(name);
        Range r;
        float lifetime = r.projectile(name)->lifetime;
        // Straight up into the empty sky.
        Ref<Entity> shot(r.fire(name, {0, 1, 0}, Quat::euler({-90, 0, 0})));
        r.seconds(lifetime - 0.1f);
        EXPECT_TRUE(shot);
        r.seconds(0.2f);
        EXPECT_FALSE(shot);
        EXPECT_EQ(r.blasts(), 0);
    }
}

TEST(KitProjectiles, TheShooterIsFlownThrough) {
    for (const char* name : all_templates) {
        SCOPED_TRACE(name);
        Range r;
        // The player's capsule around the muzzle and its weapon's collider just ahead.
        Entity* player = r.world->create_object("Player");
        player->set_tag("Player");
        auto* capsule = player->add_component<CharacterController>();
        capsule->center = {0, 1, 0};
        auto* own_stats = player->add_component<enemies::PlayerStats>();
        Entity* gun = box(*r.world, "Gun", {0, 1, 1.5f}, {1, 1, 1});
        gun->set_parent(player);
        r.frames(1);
        const Projectile& tuning = *r.projectile(name);
        Ref<Entity> shot(r.fire(name));
        r.seconds(10.0f / tuning.speed + 0.3f);
        EXPECT_FLOAT_EQ(own_stats->health, 100);
        EXPECT_EQ(r.blasts(), tuning.explode ? 1 : 0);
        if (tuning.explode) {
            Entity* blast = r.world->first_tagged("Explosion");
            ASSERT_NE(blast, nullptr);
            EXPECT_NEAR(blast->position().z, 10, 0.1f);
        } else {
            EXPECT_FLOAT_EQ(r.stats->health, 1e6f - tuning.damage);
        }
    }
}

TEST(KitProjectiles, AMonstersVolumeSeesTheMarkerOnceAndTheHitLandsOnce) {
    for (const char* name : all_templates) {
        SCOPED_TRACE(name);
        Range r;
        r.wall->set_position({0, 1, 40});  // out of the way
        auto& reg = r.world->registry();
        if (!reg.find(typeid(MarkerCounter))) reg.add<MarkerCounter>("MarkerCounter");
        // Shaped like the game's monsters: a hit box inside a larger trigger sphere.
        Entity* monster = box(*r.world, "Monster", {0, 1, 10}, {1.5f, 1.5f, 1.5f});
        auto* volume = monster->add_component<SphereCollider>();
        volume->radius = 0.95f;
        volume->is_trigger = true;
        auto* counter = monster->add_component<MarkerCounter>();
        auto* stats = monster->add_component<enemies::PlayerStats>();
        stats->health = 1e6f;
        r.frames(1);
        const Projectile& tuning = *r.projectile(name);
        Ref<Entity> shot(r.fire(name));
        r.seconds(10.0f / tuning.speed + 0.3f);
        EXPECT_EQ(counter->markers, 1);
        if (tuning.explode) {
            EXPECT_EQ(r.blasts(), 1);
        } else {
            EXPECT_FLOAT_EQ(stats->health, 1e6f - tuning.damage);
            EXPECT_EQ(bool(shot), tuning.stick);
            if (shot) {
                EXPECT_EQ(shot->find_component<Projectile>()->struck(), monster);
            }
        }
        r.seconds(0.5f);
        EXPECT_EQ(counter->markers, 1);
    }
}

TEST(KitProjectiles, OtherTriggerVolumesAreFlownThrough) {
    Range r;
    // A pickup's volume on the way takes no damage: the slug passes it and strikes the wall.
    box(*r.world, "Pickup", {0, 1, 5}, {2, 2, 2}, 0, true);
    r.frames(1);
    Ref<Entity> shot(r.fire("slug"));
    r.seconds(0.3f);
    EXPECT_FLOAT_EQ(r.stats->health, 1e6f - r.projectile("slug")->damage);
}

TEST(KitProjectiles, AProjectileMissingAPartIsReportedOnceAndRemoved) {
    const struct {
        const char* name;
        bool body, marker, explode_without_blast;
        const char* missing;
    } cases[] = {
        {"no_body", false, true, false, "a Rigidbody"},
        {"no_marker", true, false, false, "a ProjectileMarker"},
        {"no_blast", true, true, true, "field \"explosion\""},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Entity* t = r.world->create_template_object(c.name);
        t->add_component<SphereCollider>()->radius = 0.05f;
        if (c.body) t->add_component<Rigidbody>();
        if (c.marker) t->add_component<ai::ProjectileMarker>();
        Projectile* p = t->add_component<Projectile>();
        p->explode = c.explode_without_blast;
        for (int shot = 0; shot < 3; ++shot) {
            Ref<Entity> copy(r.world->copy_object(*t, {0, 1, 0}, Quat::identity()));
            r.frames(2);
            EXPECT_FALSE(copy);
        }
        EXPECT_EQ(physics_test::errors_mentioning(*r.world, c.missing), 1u);
        EXPECT_EQ(physics_test::errors_mentioning(*r.world, c.name), 1u);
        EXPECT_FLOAT_EQ(r.stats->health, 1e6f);
        EXPECT_EQ(r.blasts(), 0);
    }
}

}  // namespace
