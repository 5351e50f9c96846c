// The kit's melee damage trigger: damage per physics step of contact while on, sent upwards, never
// to the weapon's holder; blood or other particles by the target's tag; the impact sound loops
// only while something is touched.
#include "platform/kit/melee_trigger.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enemies/player_stats.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/particle_emitter.h"

namespace {

using namespace engine;
using physics_test::body;
using physics_test::box;

constexpr float frame = 0.02f;

struct Blade {
    std::unique_ptr<World> world = physics_test::quiet_world();
    Entity* holder = nullptr;
    enemies::PlayerStats* holder_stats = nullptr;
    MeleeDamageTrigger* trigger = nullptr;
    ParticleEmitter* blood = nullptr;
    ParticleEmitter* sparks = nullptr;
    AudioSource* sound = nullptr;
    Entity* target = nullptr;
    enemies::PlayerStats* stats = nullptr;

    Blade() {
        // The holder's capsule reaches into the blade's volume: it must never be cut.
        holder = world->create_object("Holder");
        holder->set_tag("Player");
        holder->add_component<CharacterController>()->center = {0, 1, 0};
        holder_stats = holder->add_component<enemies::PlayerStats>();
        Entity* blade = box(*world, "Blade", {0, 1, 1}, {1, 1, 2}, 0, true);
        blade->set_parent(holder);
        trigger = blade->add_component<MeleeDamageTrigger>();
        trigger->damage = 100;
        blood = emitter("Blood");
        sparks = emitter("Sparks");
        trigger->blood_particles = blood;
        trigger->other_particles = sparks;
        sound = blade->add_component<AudioSource>();
        AudioClip& clip = world->assets().add<AudioClip>("cut");
        clip.length = 0.5f;
        sound->clip = &clip;
        trigger->impact_sound = sound;
        // The hit box sits two levels below the object that keeps the score.
        Entity* monster = world->create_object("Monster");
        stats = monster->add_component<enemies::PlayerStats>();
        stats->health = 10000;
        Entity* arm = world->create_object("Arm", monster);
        target = box(*world, "Hitbox", {0, 1, 1.5f}, {0.5f, 0.5f, 0.5f});
        target->set_parent(arm);
        target->set_tag("flesh");
        body(target, 1, false, true);
        frames(2);
    }
    ParticleEmitter* emitter(const char* name) {
        auto* e = world->create_object(name)->add_component<ParticleEmitter>();
        e->play_on_awake = false;
        return e;
    }
    // Steps `n` frames and returns the physics steps they ran.
    int frames(int n) {
        double before = world->clock().fixed_time;
        world->step_frames(n, frame);
        return static_cast<int>(std::lround((world->clock().fixed_time - before) / frame));
    }
    void move_target_away() { target->set_position({0, 1, 20}); }
};

TEST(MeleeDamageTrigger, DamagesEachPhysicsStepOfContactOnlyWhileOn) {
    Blade b;
    b.frames(5);
    EXPECT_FLOAT_EQ(b.stats->health, 10000);  // off: nothing
    EXPECT_TRUE(b.trigger->touching().empty());

    b.trigger->set_on(true);
    int steps = b.frames(10);
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(b.stats->health, 10000 - 100 * frame * steps, 1e-3);
    ASSERT_EQ(b.trigger->touching().size(), 1u);
    EXPECT_EQ(b.trigger->touching()[0].get(), b.target);
    EXPECT_FLOAT_EQ(b.holder_stats->health, 100);  // the holder is never cut

    // Switched off between two frames: the next frame's steps strike nothing.
    b.trigger->set_on(false);
    float at_off = b.stats->health;
    EXPECT_TRUE(b.trigger->touching().empty());
    EXPECT_FALSE(b.sound->is_playing());
    EXPECT_FALSE(b.blood->is_emitting());
    b.frames(10);
    EXPECT_FLOAT_EQ(b.stats->health, at_off);

    // A second burst strikes again at the same rate.
    b.trigger->set_on(true);
    steps = b.frames(5);
    EXPECT_NEAR(b.stats->health, at_off - 100 * frame * steps, 1e-3);

    // Frozen time runs no physics step and so no damage.
    b.world->set_time_scale(0);
    float frozen = b.stats->health;
    b.frames(10);
    EXPECT_FLOAT_EQ(b.stats->health, frozen);
}

TEST(MeleeDamageTrigger, ParticlesFollowTheTagAndTheSoundLoopsOnlyWhileTouching) {
    const struct {
        const char* tag;
        bool blood;
    } cases[] = {{"flesh", true}, {"metal", false}, {"Untagged", false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.tag);
        Blade b;
        b.target->set_tag(c.tag);
        b.trigger->set_on(true);
        b.frames(1);
        EXPECT_EQ(b.blood->is_emitting(), c.blood);
        EXPECT_EQ(b.sparks->is_emitting(), !c.blood);
        ParticleEmitter* shown = c.blood ? b.blood : b.sparks;
        // At the target's side of the contact.
        EXPECT_GT(shown->entity().position().z, 1.2f);
        EXPECT_TRUE(b.sound->is_playing());
        EXPECT_TRUE(b.sound->loop);
        b.frames(50);  // twice the clip's length: still going
        EXPECT_TRUE(b.sound->is_playing());

        // Nothing in the volume: sound and particles stop within the frame.
        b.move_target_away();
        b.frames(1);
        EXPECT_TRUE(b.trigger->touching().empty());
        EXPECT_FALSE(b.sound->is_playing());
        EXPECT_FALSE(b.blood->is_emitting());
        EXPECT_FALSE(b.sparks->is_emitting());
        float health = b.stats->health;
        b.frames(5);
        EXPECT_FLOAT_EQ(b.stats->health, health);
    }
}

TEST(MeleeDamageTrigger, DeactivatingTheWeaponSwitchesItOff) {
    Blade b;
    b.trigger->set_on(true);
    b.frames(3);
    ASSERT_TRUE(b.sound->is_playing());
    b.trigger->entity().set_active(false);
    EXPECT_FALSE(b.trigger->is_on());
    EXPECT_FALSE(b.sound->is_playing());
    EXPECT_FALSE(b.blood->is_emitting());
    b.trigger->entity().set_active(true);
    float health = b.stats->health;
    b.frames(5);
    EXPECT_FLOAT_EQ(b.stats->health, health);
}

TEST(MeleeDamageTrigger, WithoutEffectsItStillCuts) {
    Blade b;
    b.trigger->blood_particles = nullptr;
    b.trigger->other_particles = nullptr;
    b.trigger->impact_sound = nullptr;
    b.trigger->set_on(true);
    int steps = b.frames(4);
    EXPECT_NEAR(b.stats->health, 10000 - 100 * frame * steps, 1e-3);
    b.move_target_away();
    b.frames(2);
    b.trigger->set_on(false);
    EXPECT_TRUE(b.trigger->touching().empty());
}

}  // namespace

namespace {

// The blade's own solid collider inside another object's trigger volume is not a cut.
TEST(MeleeDamageTrigger, ItsSolidCollidersInsideAnotherVolumeStrikeNothing) {
    Blade b;
    Entity* blade = &b.trigger->entity();
    blade->add_component<SphereCollider>()->radius = 0.2f;
    physics_test::body(blade, 1, false, true);
    Entity* owner = b.world->create_object("Zone Owner");
    auto* zone_stats = owner->add_component<enemies::PlayerStats>();
    Entity* zone = box(*b.world, "Zone", {0, 1, 1}, {3, 3, 3}, 0, true);
    zone->set_parent(owner);
    b.move_target_away();
    b.trigger->set_on(true);
    b.frames(10);
    EXPECT_FLOAT_EQ(zone_stats->health, 100);
    EXPECT_TRUE(b.trigger->touching().empty());
    EXPECT_FALSE(b.sound->is_playing());
}

}  // namespace
