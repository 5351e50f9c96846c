// ExampleGotHitComponent in the arena: each death is reported once, in the hit that finds the
// agent dead or by the check a second after the last hit; only the state named exactly "Dead"
// counts; projectile contacts hit without checking; the dead body's colliders go off.
#include "enemies/example_got_hit_component.h"
#include "platform/ai/ai_test_world.h"
#include "platform/ai/projectile.h"
#include "platform/ai/stock_states.h"

namespace {

using namespace ai_testing;

struct Arena : AiWorld {
    Arena() {
        load("ai_arena");
        world->step();
        pc = object("Player")->find_component<player::playercontroller>();
        kills_left = pc->pole.at(0);
        monster = object("Monster");
        fsm = monster->find_component<AIAgent>();
        hits = monster->find_component<enemies::ExampleGotHitComponent>();
    }
    int reports() const { return kills_left - pc->pole.at(0); }
    void damage(float amount) { monster->send_up("Damage", amount); }

    player::playercontroller* pc;
    int kills_left;
    Entity* monster;
    AIAgent* fsm;
    enemies::ExampleGotHitComponent* hits;
};

TEST(ExampleGotHit, AHitOnADeadAgentReportsInThatHitAndASecondHitDoesNot) {
    Arena a;
    ASSERT_TRUE(a.fsm->change_state("Dead"));
    a.damage(10);
    EXPECT_EQ(a.reports(), 1);
    EXPECT_TRUE(a.hits->dead);
    a.damage(10);
    EXPECT_EQ(a.reports(), 1);
    // The body no longer takes hits or blocks.
    EXPECT_FALSE(a.monster->find_component<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(a.monster->find_component<engine::CharacterController>()->enabled());
    // The checks still pending and later hits report nothing more.
    a.seconds(1.5f);
    a.damage(10);
    a.seconds(1.5f);
    EXPECT_EQ(a.reports(), 1);
}

TEST(ExampleGotHit, ADeathReachedAfterTheHitIsReportedASecondAfterTheLastHit) {
    Arena a;
    a.damage(60);  // into "Got Hit" for half a second, 40 left
    ASSERT_EQ(a.fsm->current_state_name(), "Got Hit");
    a.seconds(0.6f);
    ASSERT_EQ(a.fsm->current_state_name(), "Idle");
    a.damage(60);  // 0 left: the health trigger takes it to "Dead" on its next tick
    EXPECT_EQ(a.reports(), 0);
    a.world->step();
    ASSERT_EQ(a.fsm->current_state_name(), "Dead");
    a.seconds(0.9f);
    EXPECT_EQ(a.reports(), 0);
    a.seconds(0.15f);
    EXPECT_EQ(a.reports(), 1);
    EXPECT_FALSE(a.hits->call_pending("deadCheck"));
}

TEST(ExampleGotHit, OnlyAStateNamedExactlyDeadCounts) {
    for (const char* name : {"dead", "Dead ", "DEAD", " Dead"}) {
        SCOPED_TRACE(name);
        Arena a;
        auto* dead = a.fsm->find_state_of<engine::ai::DeadState>();
        dead->name = name;
        a.fsm->change_state(*dead);
        a.damage(10);
        a.seconds(1.5f);
        EXPECT_EQ(a.reports(), 0);
        EXPECT_FALSE(a.hits->dead);
    }
}

TEST(ExampleGotHit, ProjectileContactsKillWithoutReportingUntilTheNextHit) {
    Arena a;
    a.fsm->health = 10;
    Entity* ball = a.world->create_object("Ball");
    ball->set_position({0, 1, -3});
    ball->add_component<engine::SphereCollider>()->radius = 0.2f;
    auto* body = ball->add_component<engine::Rigidbody>();
    body->use_gravity = false;
    body->set_velocity({0, 0, 8});
    ball->add_component<engine::ai::ProjectileMarker>();
    a.seconds(0.6f);
    EXPECT_FLOAT_EQ(a.fsm->health, 0);
    EXPECT_EQ(a.fsm->current_state_name(), "Dead");
    a.seconds(2.0f);
    EXPECT_EQ(a.reports(), 0);
    a.damage(1);
    EXPECT_EQ(a.reports(), 1);
}

TEST(ExampleGotHit, AMonsterWithoutItsPartsIsNamedAndTheLevelGoesOn) {
    AiWorld w;
    w.load_text(R"({"objects": [{"name": "Husk", "components": [
        {"class": "ExampleGotHitComponent"}]}]})");
    w.seconds(0.5f);
    EXPECT_EQ(w.errors_containing("ExampleGotHitComponent on \"Husk\": no AIAgent"), 1);
    EXPECT_EQ(w.errors_containing("ExampleGotHitComponent on \"Husk\": no BoxCollider"), 1);
    EXPECT_EQ(w.errors_containing("ExampleGotHitComponent on \"Husk\": no playercontroller"), 1);
    w.object("Husk")->send_message("Damage", 50.0f, engine::Require::yes);
    w.seconds(1.5f);
    EXPECT_EQ(w.errors_containing("Husk"), 3);
}

}  // namespace
