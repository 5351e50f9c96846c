// Distance activation through the engine loop: a monster holder switching its far part (the
// body with the agent) and its near part (the animated model) by the player's distance, the
// model's clip chosen from the agent's state, dead monsters removed once left behind, a single
// prop switched by the near distance, and the ten-second knock-out.
#include "enemies/distance_activation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "enemies/patrol_setup.h"
#include "platform/ai/stock_states.h"
#include "platform/core/json_text.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics.h"
#include "support/fixture_setup.h"
#include "support/test_world.h"

namespace {

using enemies::zapniObjekty;
using engine::Entity;
using engine::Json;
using engine::ai::AIAgent;

Json read_fixture_template(const std::string& name) {
    std::ifstream in(testing_support::fixture_content_dir() / "templates" / (name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    return engine::parse_json_text(text.str());
}

Json& component_of(Json& object, const std::string& cls) {
    for (Json& c : object["components"]) {
        if (c["class"] == cls) return c;
    }
    throw std::runtime_error("no " + cls);
}

// The fixture monster as a scene object, for tests that change its make-up.
Json monster_object() { return read_fixture_template("activation_monster"); }
Json& body_of(Json& monster) { return monster["children"][0]; }
Json& model_of(Json& monster) { return body_of(monster)["children"][0]; }

// A floor, the monster holder at the origin and the player `player_z` units from its body. The
// monster comes in after the navigation mesh is made, as a level's monsters do, so that its own
// hit box leaves no hole in the mesh under it.
struct Field {
    std::unique_ptr<engine::World> world = testing_support::quiet_world();
    Entity* player = nullptr;
    Entity* holder = nullptr;
    Entity* body = nullptr;
    Entity* model = nullptr;
    zapniObjekty* act = nullptr;
    AIAgent* fsm = nullptr;
    engine::Animation* anim = nullptr;

    explicit Field(int quality, float player_z, Json monster = monster_object(),
                   float time_scale = 1) {
        world->set_quality_level(quality);
        world->set_time_scale(time_scale);
        Json scene = {{"objects", Json::array()}};
        scene["objects"].push_back(
            {{"name", "Player"}, {"tag", "Player"}, {"position", {0, 0, player_z}}});
        scene["objects"].push_back(
            {{"name", "Floor"},
             {"position", {0, -0.5, 0}},
             {"components", {{{"class", "BoxCollider"}, {"fields", {{"size", {100, 1, 100}}}}}}}});
        monster["active"] = false;
        scene["objects"].push_back(std::move(monster));
        world->load_scene_json_now(scene, "activation_inline.json", "activation_inline");
        world->find_path("Activation monster")->set_active(true);
        player = world->find_path("Player");
        holder = world->find_path("Activation monster");
        body = world->find_path("Activation monster/Body");
        model = world->find_path("Activation monster/Body/Model");
        act = holder->find_component<zapniObjekty>();
        fsm = body->find_component<AIAgent>();
        anim = model->find_component<engine::Animation>();
        place_player(player_z);
    }
    void seconds(float s) { world->step_frames(static_cast<int>(std::lround(s * 60.0f))); }
    // The player `z` units from the body along the floor, at the body's height.
    void place_player(float z) { player->set_position(body->position() + engine::Vec3{0, 0, z}); }
    bool near_on() const { return model->active_in_tree(); }
    bool far_on() const { return body->active_in_tree(); }
    bool holder_exists() const { return world->find_path("Activation monster") != nullptr; }
    // The player moves to `z` and the next check (every half second) has seen it.
    void move_and_check(float z) {
        place_player(z);
        seconds(0.5f);
    }
    // The agent goes into the state (after its own start, which enters its first state).
    void enter(const std::string& state) {
        if (world->frame_count() == 0) world->step();
        ASSERT_TRUE(fsm->change_state(state));
    }
    void kill() {
        fsm->health = 0;
        if (far_on()) world->step();
        else fsm->change_state("Dead");
        ASSERT_EQ(fsm->current_state_name(), "Dead");
    }
};

TEST(DistanceActivation, TheTablesFollowTheQualityLevelAndLevelsOutsideItGiveNothing) {
    struct Case {
        int level, near, far;
    };
    for (Case c : {Case{0, 40, 65}, Case{1, 40, 65}, Case{2, 50, 70}, Case{3, 55, 80},
                   Case{4, 60, 85}, Case{5, 70, 90}, Case{6, 0, 0}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.level);
        enemies::ActivationDistances d = enemies::activation_distances(c.level);
        EXPECT_EQ(d.near, c.near);
        EXPECT_EQ(d.far, c.far);
    }
    // The engine holds its quality level to 0..5, so a level asked above 5 plays as 5.
    Field f(7, 75);
    f.seconds(1.1f);
    EXPECT_EQ(f.act->Blizko, 70);
    EXPECT_EQ(f.act->Daleko, 90);
    EXPECT_TRUE(f.far_on());
    EXPECT_FALSE(f.near_on());
}

TEST(DistanceActivation, BothPartsStartOffAndTheFirstCheckComesAtOneSecond) {
    Field f(2, 45);
    f.world->step();
    EXPECT_FALSE(f.model->active_self());
    EXPECT_TRUE(f.far_on());
    f.seconds(0.25f);
    EXPECT_FALSE(f.far_on());
    f.seconds(0.6f);
    EXPECT_FALSE(f.far_on());
    EXPECT_FALSE(f.act->zaply);
    f.seconds(0.2f);
    EXPECT_TRUE(f.far_on());
    EXPECT_TRUE(f.near_on());
    EXPECT_TRUE(f.act->zaply);
    EXPECT_TRUE(f.act->zaply2);
    EXPECT_NEAR(f.act->distance, 45, 1e-3);
}

TEST(DistanceActivation, AtQualityTwoThePartsFollowTheDistanceAndEqualChangesNothing) {
    struct Case {
        float start, then;
        bool near, far;
    };
    // From `start` (after the first check) to `then`; the parts as the check after leaves them.
    for (Case c :
         {Case{45, 45, true, true}, Case{60, 60, false, true}, Case{75, 75, false, false},
          Case{45, 50, true, true}, Case{60, 50, false, true}, Case{60, 70, false, true},
          Case{75, 70, false, false}, Case{75, 45, true, true}, Case{45, 75, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.start << " then " << c.then);
        Field f(2, c.start);
        f.seconds(1.1f);
        EXPECT_EQ(f.act->Blizko, 50);
        EXPECT_EQ(f.act->Daleko, 70);
        f.move_and_check(c.then);
        f.seconds(1.0f);
        EXPECT_EQ(f.near_on(), c.near);
        EXPECT_EQ(f.far_on(), c.far);
        EXPECT_EQ(f.act->zaply, c.near);
        EXPECT_EQ(f.act->zaply2, c.far);
    }
}

TEST(DistanceActivation, TheModelPlaysTheClipOfTheAgentsState) {
    struct Case {
        const char* state;
        const char* clip;  // what plays after the next check
        float turn;        // the state's rotation speed then
    };
    // Each starts from "Patrol", which plays "walk".
    for (Case c : {Case{"Patrol", "walk", -1}, Case{"Seek", "run", 180}, Case{"Idle", "idle", -1},
                   Case{"Attack", "walk", 360}, Case{"Got Hit", "walk", -1}}) {
        SCOPED_TRACE(c.state);
        Field f(2, 45);
        f.fsm->find_state("Got Hit")->rotationSpeed = 55;
        dynamic_cast<engine::ai::GotHitState*>(f.fsm->find_state("Got Hit"))->duration = 100;
        f.enter("Patrol");
        f.seconds(1.1f);
        ASSERT_EQ(f.anim->current(), "walk");
        float turn_before = f.fsm->find_state(c.state)->rotationSpeed;
        f.fsm->change_state(c.state);
        f.seconds(0.5f);
        EXPECT_EQ(f.anim->current(), c.clip);
        EXPECT_TRUE(f.anim->is_playing(c.clip));
        EXPECT_FLOAT_EQ(f.fsm->find_state(c.state)->rotationSpeed,
                        c.turn < 0 ? turn_before : c.turn);
    }
}

TEST(DistanceActivation, WithoutRunOrIdleClipsSeekAndIdleWalk) {
    for (const char* state : {"Seek", "Idle"}) {
        SCOPED_TRACE(state);
        Json monster = monster_object();
        Json& animation = component_of(model_of(monster), "Animation");
        animation["fields"]["clips"] = {"act_walk", "act_attack", "act_death"};
        animation["fields"]["clip"] = "act_walk";
        Field f(2, 45, monster);
        f.enter(state);
        f.seconds(1.1f);
        EXPECT_EQ(f.anim->current(), "walk");
        EXPECT_TRUE(f.anim->is_playing("walk"));
    }
}

TEST(DistanceActivation, AShownModelPlaysItsStatesClipAtOnce) {
    Field f(2, 60);
    f.enter("Patrol");
    f.seconds(1.1f);
    ASSERT_FALSE(f.near_on());
    f.place_player(45);
    f.seconds(0.5f);
    ASSERT_TRUE(f.near_on());
    // Not the player's default clip until the check after.
    EXPECT_EQ(f.anim->current(), "walk");
    EXPECT_TRUE(f.anim->animate_only_while_visible);
}

TEST(DistanceActivation, ADeadMonsterWithinReachStaysUntilThePlayerLeavesIt) {
    Field f(2, 45);
    f.seconds(1.1f);
    f.kill();
    f.seconds(3.0f);
    EXPECT_TRUE(f.holder_exists());
    f.move_and_check(60);
    f.world->step();
    EXPECT_FALSE(f.holder_exists());
}

TEST(DistanceActivation, AMonsterKilledFromAfarGoesOnlyAfterThePlayerCameAndLeft) {
    Field f(2, 60);
    f.seconds(1.1f);
    ASSERT_TRUE(f.far_on());
    ASSERT_FALSE(f.near_on());
    f.kill();
    f.move_and_check(75);
    f.move_and_check(65);
    f.seconds(2.0f);
    EXPECT_TRUE(f.holder_exists());
    f.move_and_check(45);
    EXPECT_TRUE(f.holder_exists());
    EXPECT_TRUE(f.near_on());
    // Shown again, the body lies down rather than stand in the model's default clip.
    EXPECT_EQ(f.anim->current(), "death");
    f.move_and_check(60);
    f.world->step();
    EXPECT_FALSE(f.holder_exists());
}

TEST(DistanceActivation, AFarPartWithoutAnAgentStillSwitches) {
    Json monster = monster_object();
    Json& body = body_of(monster);
    Json kept = Json::array();
    for (Json& c : body["components"]) {
        std::string cls = c["class"];
        if (cls == "AudioSource" || cls == "CharacterController" || cls == "NavMeshAgent")
            kept.push_back(c);
    }
    body["components"] = kept;
    Field f(2, 45, monster);
    ASSERT_EQ(f.fsm, nullptr);
    f.seconds(1.1f);
    EXPECT_TRUE(f.near_on());
    EXPECT_TRUE(f.far_on());
    // The model keeps its own default clip: nothing chooses another.
    EXPECT_EQ(f.anim->current(), "idle");
    f.move_and_check(60);
    EXPECT_FALSE(f.near_on());
    EXPECT_TRUE(f.far_on());
    EXPECT_TRUE(f.holder_exists());
    f.move_and_check(75);
    EXPECT_FALSE(f.far_on());
    f.move_and_check(45);
    EXPECT_TRUE(f.near_on());
    for (const auto& e : f.world->log().entries())
        EXPECT_NE(e.level, engine::LogLevel::error) << e.text;
}

TEST(DistanceActivation, FrozenTimeHoldsTheChecksAndTheyResumeAfter) {
    Field f(2, 45);
    f.seconds(1.1f);
    ASSERT_TRUE(f.near_on());
    f.world->set_time_scale(0);
    f.place_player(75);
    f.seconds(3.0f);
    EXPECT_TRUE(f.near_on());
    EXPECT_TRUE(f.far_on());
    f.world->set_time_scale(1);
    f.seconds(0.5f);
    EXPECT_FALSE(f.near_on());
    EXPECT_FALSE(f.far_on());
}

TEST(DistanceActivation, ALevelStartedFrozenSwitchesItsPartsOnlyOnceTimeRuns) {
    Field f(2, 45, monster_object(), 0);
    f.seconds(2.0f);
    // The model goes off before the first frame; the body's switch-off waits for game time.
    EXPECT_FALSE(f.model->active_self());
    EXPECT_TRUE(f.far_on());
    f.world->set_time_scale(1);
    f.seconds(0.3f);
    EXPECT_FALSE(f.far_on());
    f.seconds(0.8f);
    EXPECT_TRUE(f.far_on());
    EXPECT_TRUE(f.near_on());
}

// ---- zapniObjekt -----------------------------------------------------------------------------

struct PropField {
    std::unique_ptr<engine::World> world = testing_support::quiet_world();
    Entity* player = nullptr;
    Entity* crate = nullptr;
    enemies::zapniObjekt* act = nullptr;

    explicit PropField(float player_z) {
        world->set_quality_level(2);
        world->load_scene_json_now(engine::parse_json_text(R"({"objects": [
            {"name": "Player", "tag": "Player", "position": [0, 0, )" +
                                                           std::to_string(player_z) + R"(]},
            {"name": "Props", "children": [{"name": "Crate", "position": [0, 0.5, 0],
                "components": [{"class": "BoxCollider"},
                               {"class": "MeshRenderer", "fields": {"mesh": "box"}}]}]},
            {"name": "Crate switch", "components": [
                {"class": "zapniObjekt", "fields": {"Objekt": "Props/Crate"}}]}]})"),
                                   "prop_inline.json", "prop_inline");
        player = world->find_path("Player");
        crate = world->find_path("Props/Crate");
        act = world->find_path("Crate switch")->find_component<enemies::zapniObjekt>();
    }
    void seconds(float s) { world->step_frames(static_cast<int>(std::lround(s * 60.0f))); }
};

TEST(DistanceActivationProp, APropIsOnWithinTheNearDistanceCheckedEverySecond) {
    PropField p(45);
    p.world->step();
    EXPECT_TRUE(p.crate->active_in_tree());
    p.seconds(0.25f);
    EXPECT_FALSE(p.crate->active_in_tree());
    p.seconds(0.8f);
    EXPECT_TRUE(p.crate->active_in_tree());
    EXPECT_EQ(p.act->Blizko, 50);
    // Exactly at the near distance nothing changes.
    p.player->set_position({0, 0.5f, 50});
    p.seconds(1.0f);
    EXPECT_TRUE(p.crate->active_in_tree());
    p.player->set_position({0, 0, 60});
    p.seconds(0.5f);
    EXPECT_TRUE(p.crate->active_in_tree());  // checked once a second
    p.seconds(0.6f);
    EXPECT_FALSE(p.crate->active_in_tree());
    EXPECT_FALSE(p.act->zaply);
    p.player->set_position({0, 0, 10});
    p.seconds(1.0f);
    EXPECT_TRUE(p.crate->active_in_tree());
    EXPECT_TRUE(p.act->zaply);
}

// ---- vypniPostavu ----------------------------------------------------------------------------

struct KnockOut {
    std::unique_ptr<engine::World> world = testing_support::quiet_world();
    Entity* knocked = nullptr;
    Entity* look = nullptr;
    AIAgent* fsm = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
    engine::Rigidbody* body = nullptr;

    KnockOut() {
        world->load_scene_json_now(engine::parse_json_text(R"({"objects": [
            {"name": "Spot", "position": [3, 0, 3], "children": [
                {"name": "Knocked", "position": [2, 1, 0], "components": [
                    {"class": "CapsuleCollider"},
                    {"class": "Rigidbody", "fields": {"use_gravity": false}},
                    {"class": "AIAgent", "fields": {"health": 50,
                        "states": [{"class": "Idle", "name": "Idle"}]}},
                    {"class": "vypniPostavu", "fields": {"child": "Spot/Knocked/Look"}}],
                 "children": [{"name": "Look", "children": [
                     {"name": "A"}, {"name": "B"}, {"name": "C"}]}]}]}]})"),
                                   "knock_inline.json", "knock_inline");
        knocked = world->find_path("Spot/Knocked");
        look = world->find_path("Spot/Knocked/Look");
        fsm = knocked->find_component<AIAgent>();
        capsule = knocked->find_component<engine::CapsuleCollider>();
        body = knocked->find_component<engine::Rigidbody>();
        world->step();
    }
    void seconds(float s) { world->step_frames(static_cast<int>(std::lround(s * 60.0f))); }
    void vypni() { ASSERT_TRUE(knocked->send_message("vypni", {}, engine::Require::yes)); }
    bool out() const {
        return !capsule->enabled() && body->is_kinematic && !look->child(0)->active_self() &&
               !look->child(1)->active_self();
    }
    bool back() const {
        return capsule->enabled() && !body->is_kinematic && look->child(0)->active_self() &&
               look->child(1)->active_self();
    }
};

TEST(KnockOut, TheMonsterLiesTenSecondsAtItsParentsPlaceThenComesBackWithASliver) {
    KnockOut k;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        k.knocked->set_local_position({2, 1, 0});
        k.vypni();
        EXPECT_TRUE(k.out());
        EXPECT_TRUE(k.look->child(2)->active_self());
        EXPECT_FLOAT_EQ(k.fsm->health, 0);
        EXPECT_LT(engine::distance(k.knocked->position(), {3, 0, 3}), 1e-4f);
        k.seconds(9.9f);
        EXPECT_TRUE(k.out());
        k.seconds(0.15f);
        EXPECT_TRUE(k.back());
        EXPECT_FLOAT_EQ(k.fsm->health, 2);
    }
}

TEST(KnockOut, ASecondKnockOutWhileItLiesRestartsTheTenSeconds) {
    KnockOut k;
    k.vypni();
    k.seconds(5.0f);
    k.fsm->health = 30;
    k.vypni();
    EXPECT_FLOAT_EQ(k.fsm->health, 0);
    k.seconds(5.1f);
    EXPECT_TRUE(k.out());
    k.seconds(4.8f);
    EXPECT_TRUE(k.out());
    k.seconds(0.2f);
    EXPECT_TRUE(k.back());
    EXPECT_FLOAT_EQ(k.fsm->health, 2);
    // Nothing more is pending: it stays up.
    k.seconds(11.0f);
    EXPECT_TRUE(k.back());
}

}  // namespace

// ---- in the first map ------------------------------------------------------------------------

namespace {

// The first map with one holder-shaped ogre on the patrol route nearest the player's start.
struct InHra {
    std::unique_ptr<engine::World> world = testing_support::quiet_world();
    Entity* player = nullptr;
    Entity* body = nullptr;
    AIAgent* fsm = nullptr;
    engine::NavAgent* nav = nullptr;

    InHra() {
        world->load_scene_now("Hra");
        world->step_frames(10);
        player = world->first_tagged("Player");
        world->begin_staging();
        Entity* m = world->copy_object(*world->template_named("activation_ogre"), {-34, 0, -30},
                                       engine::Quat::identity());
        body = m->find_child("Body");
        body->find_component<enemies::SetPatrolPoints>()->patrolPoints =
            world->find_path("Level/Patrol A");
        world->end_staging({m});
        fsm = body->find_component<AIAgent>();
        nav = body->find_component<engine::NavAgent>();
    }
    // The player far above the map, beyond every distance, for `s` seconds.
    void away(float s) {
        engine::Vec3 keep = player->position();
        for (int i = 0; i < static_cast<int>(std::lround(s * 60.0f)); ++i) {
            player->set_position({0, 300, -32});
            world->step();
        }
        player->set_position(keep);
    }
    void until_active() {
        for (int i = 0; i < 60 && !body->active_in_tree(); ++i) world->step();
        ASSERT_TRUE(body->active_in_tree());
    }
};

TEST(DistanceActivationInHra, AFrozenPatrollerResumesWhereItStoodOnAFreshPathToItsPoint) {
    InHra h;
    h.world->step_frames(240);
    ASSERT_EQ(h.fsm->current_state_name(), "Patrol");
    ASSERT_TRUE(h.nav->has_path());
    float active_in_state = h.fsm->time_in_state();
    h.away(3.0f);
    ASSERT_FALSE(h.body->active_in_tree());
    engine::Vec3 stood = h.body->position();
    h.until_active();
    EXPECT_LT(engine::distance(h.body->position(), stood), 0.05f);
    // No jump: each frame moves it no further than its top speed allows.
    engine::Vec3 last = h.body->position();
    for (int i = 0; i < 60; ++i) {
        h.world->step();
        EXPECT_LT(engine::distance(last, h.body->position()), 3.0f / 60 + 0.01f) << i;
        last = h.body->position();
    }
    // A path of its own from where it stands to the patrol point it was heading for.
    auto* patrol = dynamic_cast<engine::ai::PatrolState*>(h.fsm->current_state());
    ASSERT_NE(patrol, nullptr);
    ASSERT_TRUE(h.nav->has_path());
    EXPECT_LT(engine::distance(h.nav->destination(), patrol->current_point()->position()), 0.5f);
    EXPECT_GT(engine::distance(h.body->position(), stood), 0.5f);
    // Its time in the state counts only the time it was on: up to the check that switched it
    // off, and the second since it is back; not the seconds it was off.
    EXPECT_LT(h.fsm->time_in_state(), active_in_state + 0.5f + 1.0f + 0.1f);
}

TEST(DistanceActivationInHra, AFrozenMonstersRestIsNotUsedUpWhileItIsOff) {
    // The ogre rests 2 seconds in "Idle" before it patrols; switched off 0.2 s in and on at the
    // first check, it still has its rest to finish.
    InHra h;
    h.world->step_frames(2);
    ASSERT_EQ(h.fsm->current_state_name(), "Idle");
    // A step the agent schedules waits too: due in a second, it is 0.8 s short when switched off.
    bool ran = false;
    h.fsm->schedule(*h.fsm, 1.0f, [&ran] { ran = true; });
    h.away(4.0f);
    h.until_active();
    h.world->step_frames(30);
    EXPECT_FALSE(ran);
    h.world->step_frames(30);
    EXPECT_TRUE(ran);
    EXPECT_EQ(h.fsm->current_state_name(), "Idle");
    h.world->step_frames(90);
    EXPECT_EQ(h.fsm->current_state_name(), "Patrol");
}

}  // namespace
