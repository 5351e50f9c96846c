// The roaming monster in a small yard through the real loop: what it sees, its attack, the
// one-frame hit flag, death with its corpse and blast, wandering, hurt cries and its blow.
#include "enemies/creeper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemies/player_stats.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace {

using enemies::creeper;
using engine::Entity;
using engine::Vec3;

struct Yard {
    explicit Yard(const char* scene = "creeper_yard") {
        world = testing_support::quiet_world();
        world->step();  // a world's first frame has no length
        world->load_scene_now(scene);
        monster = world->find_path("Creeper");
        self = monster->find_component<creeper>();
        animator = monster->find_component<engine::Animator>();
        agent = monster->find_component<engine::NavAgent>();
        audio = monster->find_component<engine::AudioSource>();
        player = world->find_path("Player");
        world->step();
    }
    // Holds the monster where it stands, facing +z, so that only what it sees changes.
    void hold_still() {
        agent->update_position = false;
        agent->update_rotation = false;
        monster->set_rotation(engine::Quat::identity());
    }
    // Puts the player `distance` away at `degrees` from the monster's forward axis, level with it.
    void place_player(float degrees, float distance) {
        float r = degrees * 3.14159265f / 180.0f;
        Vec3 at = monster->position();
        player->set_position(at + Vec3{std::sin(r), 0, std::cos(r)} * distance);
    }
    float health() const { return player->find_component<enemies::PlayerStats>()->health; }

    std::unique_ptr<engine::World> world;
    Entity* monster;
    creeper* self;
    engine::Animator* animator;
    engine::NavAgent* agent;
    engine::AudioSource* audio;
    Entity* player;
};

TEST(Creeper, LoadsWithoutErrors) {
    Yard y;
    EXPECT_EQ(y.world->log().count(engine::LogLevel::error), 0u);
    EXPECT_EQ(y.self->player.get(), y.player);
    EXPECT_EQ(y.self->timer, y.self->wanderTimer);
    EXPECT_EQ(y.self->oldhitpoints, 100.0f);
}

// Seen means chased at running speed (and within reach, attacked); unseen means homing at walking
// speed. A player behind the monster is not seen even when adjacent.
TEST(Creeper, ThePlayerIsSeenOnlyWithinTheViewAngleAndDistance) {
    struct Case {
        float degrees, distance;
        bool seen, attack;
    };
    const Case cases[] = {
        {0, 10, true, false},       {59.5f, 10, true, false},  {60.5f, 10, false, false},
        {-60.5f, 10, false, false}, {180, 1, false, false},    {90, 0.5f, false, false},
        {0, 19.95f, true, false},   {0, 20.05f, false, false}, {0, 1.45f, true, true},
        {0, 1.55f, true, false},    {59.5f, 1.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, " << c.distance);
        Yard y;
        y.hold_still();
        y.place_player(c.degrees, c.distance);
        y.world->step();
        EXPECT_FLOAT_EQ(y.agent->speed, c.seen ? y.self->runspeed : y.self->walkspeed);
        EXPECT_EQ(y.animator->get_bool("attack"), c.attack);
    }
}

TEST(Creeper, WithinAttackDistanceItTurnsToThePlayerAndAttacks) {
    Yard y;
    y.hold_still();
    y.place_player(40, 1.2f);
    float before =
        engine::angle_between(y.player->position() - y.monster->position(), y.monster->forward());
    y.world->step_frames(30);
    float after =
        engine::angle_between(y.player->position() - y.monster->position(), y.monster->forward());
    EXPECT_NEAR(before, 40, 0.1f);
    EXPECT_LT(after, 1.0f);
    EXPECT_TRUE(y.animator->get_bool("attack"));
    y.place_player(0, 5);  // seen but out of reach
    y.world->step();
    EXPECT_FALSE(y.animator->get_bool("attack"));
}

// "gethit" is up for exactly the frame after the hit points change.
TEST(Creeper, AHitRaisesGethitForOneFrame) {
    struct Case {
        const char* what;
        std::vector<float> hits;
        bool pulse;
    };
    const Case cases[] = {{"one hit", {10}, true},
                          {"two hits in one frame", {10, 15}, true},
                          {"a hit for nothing", {0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard y;
        for (float h : c.hits) y.monster->send_up("Damage", h);
        y.world->step();
        EXPECT_EQ(y.animator->get_bool("gethit"), c.pulse);
        for (int frame = 0; frame < 5; ++frame) {
            y.world->step();
            EXPECT_FALSE(y.animator->get_bool("gethit")) << frame;
        }
    }
}

// Brought to exactly 0, the monster dies at its next frame: its corpse stays where it stood and
// each loose body within reach is pushed once per collider it has there.
TEST(Creeper, DeathAtZeroLeavesTheCorpseAndBlastsOncePerCollider) {
    Yard y;
    y.hold_still();
    y.place_player(180, 15);
    y.world->step();
    Vec3 at = y.monster->position();
    y.monster->send_up("Damage", 100.0f);
    EXPECT_EQ(y.self->hitpoints, 0.0f);
    EXPECT_NE(y.world->find_path("Creeper"), nullptr);
    EXPECT_EQ(y.world->all_tagged("Corpse").size(), 0u);
    y.world->step();
    EXPECT_EQ(y.world->find_path("Creeper"), nullptr);
    auto corpses = y.world->all_tagged("Corpse");
    ASSERT_EQ(corpses.size(), 1u);
    EXPECT_LT(engine::distance(corpses[0]->position(), at), 1e-4f);
    y.world->step_frames(3);  // the forces act in the next physics steps
    auto speed = [&](const char* crate) {
        return y.world->find_path(crate)->find_component<engine::Rigidbody>()->velocity().length();
    };
    float single = speed("Crate Near");
    EXPECT_GT(single, 0.5f);
    EXPECT_NEAR(speed("Crate Double"), 2 * single, 0.05f * single);
    EXPECT_EQ(speed("Crate Far"), 0.0f);
    y.world->step_frames(10);
    EXPECT_EQ(y.world->all_tagged("Corpse").size(), 1u);
}

// With no player, a wander timer of 0 draws a new target on the mesh in every frame, at walking
// speed.
TEST(Creeper, WithNoPlayerAndNoWanderTimeEveryFrameDrawsATarget) {
    Yard y;
    y.player->set_active(false);
    y.monster->set_active(false);
    y.self->wanderTimer = 0;
    y.monster->set_active(true);
    ASSERT_EQ(y.self->player.get(), nullptr);
    Vec3 last = y.agent->destination();
    for (int frame = 0; frame < 6; ++frame) {
        y.world->step();
        Vec3 now = y.agent->destination();
        EXPECT_GT(engine::distance(now, last), 1e-4f) << frame;
        EXPECT_LE(engine::distance(now, y.monster->position()), 2 * y.self->wanderRadius + 0.5f);
        EXPECT_FLOAT_EQ(y.agent->speed, y.self->walkspeed);
        EXPECT_EQ(y.self->timer, 0.0f);
        EXPECT_FALSE(y.animator->get_bool("attack"));
        last = now;
    }
    y.self->Attack();  // nobody to strike
    EXPECT_EQ(y.health(), 1000.0f);
}

// No point of the mesh within reach of the random point: the origin itself.
TEST(Creeper, RandomNavSphereFarFromTheMeshGivesTheOrigin) {
    Yard y;
    Vec3 far{500, 40, 500};
    EXPECT_EQ(creeper::RandomNavSphere(*y.world, far, 3, -1).x, far.x);
    for (int i = 0; i < 20; ++i) {
        Vec3 p = creeper::RandomNavSphere(*y.world, {0, 0, 0}, 4, -1);
        EXPECT_LE(engine::distance(p, {0, 0, 0}), 8.5f);
        EXPECT_LT(std::fabs(p.y), 0.5f);  // on the floor's mesh
    }
}

// Each cry is another clip than the one before, at a pitch from 0.9 to 1; a hit while one plays
// is silent; with fewer than two clips none plays. Every hit still counts.
TEST(Creeper, HurtCriesNeverRepeatAClipAndNeedTwoClips) {
    for (size_t count : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(count);
        Yard y;
        y.self->hitpoints = 1e6f;
        y.self->hurtSounds.resize(count);
        const engine::AudioClip* previous = nullptr;
        for (int hit = 0; hit < 12; ++hit) {
            y.self->Damage(1);
            if (count < 2) {
                EXPECT_FALSE(y.audio->is_playing());
                continue;
            }
            ASSERT_TRUE(y.audio->is_playing());
            EXPECT_NE(y.audio->clip, previous);
            EXPECT_EQ(y.self->hurtSounds[0], y.audio->clip);
            EXPECT_GE(y.audio->pitch, 0.9f);
            EXPECT_LE(y.audio->pitch, 1.0f);
            previous = y.audio->clip;
            y.self->Damage(1);  // while it plays: silent
            EXPECT_EQ(y.audio->clip, previous);
            y.audio->stop();
        }
        EXPECT_FLOAT_EQ(y.self->hitpoints, 1e6f - (count < 2 ? 12 : 24));
    }
}

TEST(Creeper, AttackSendsFiftyToThePlayer) {
    Yard y;
    y.self->Attack();
    EXPECT_EQ(y.health(), 950.0f);
}

// The yard's creeper runs to the player; its Animator enters Attack, whose clip's event calls
// Attack at the blow, once a second while the player stays within reach.
TEST(Creeper, ReachingThePlayerItsAttackClipLandsTheBlow) {
    Yard y;
    y.place_player(0, 6);
    int frames = 0;
    while (y.health() == 1000.0f && frames < 600) {
        y.world->step();
        ++frames;
    }
    ASSERT_EQ(y.health(), 950.0f) << "no blow in 10 s";
    EXPECT_EQ(y.animator->current_state_name(), "Attack");
    EXPECT_LE(engine::distance(y.monster->position(), y.player->position()),
              y.self->attackdistance + 0.05f);
    y.world->step_frames(50);  // the clip's next pass lands the next blow a second later
    EXPECT_EQ(y.health(), 950.0f);
    y.world->step_frames(20);
    EXPECT_EQ(y.health(), 900.0f);
}

// An Animator without one of the three parameters is named at load; the monster still runs and
// writes the others.
TEST(Creeper, AMissingAnimatorParameterIsAnErrorAtLoadAndTheMonsterRuns) {
    Yard y("creeper_lacking");
    const auto& log = y.world->log();
    EXPECT_EQ(log.count(engine::LogLevel::error), 2u);
    EXPECT_TRUE(
        log.contains("object \"Creeper\": creeper: its Animator has no bool parameter "
                     "\"gethit\"; it is not written"));
    EXPECT_TRUE(log.contains("its Animator has no bool parameter \"attack\""));
    EXPECT_TRUE(log.contains("creeper_lacking.json: object \"Creeper\""));
    y.monster->send_up("Damage", 10.0f);
    y.world->step_frames(30);
    EXPECT_EQ(log.count(engine::LogLevel::warning), 0u);
    EXPECT_GT(y.animator->get_float("speed"), 0.0f);
    EXPECT_EQ(y.self->hitpoints, 90.0f);
}

}  // namespace
