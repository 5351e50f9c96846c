// AttackState and ExampleAttackComponent through the loop: blows at the attack points in turn,
// the reload after attacksBeforeReload, the pace kept off screen, and the "utok" flag that each
// monster's melee blow raises and its own reset drops.
#include "enemies/attack_state.h"

#include "enemies/example_attack_component.h"
#include "enemies/player_stats.h"
#include "platform/ai/ai_test_world.h"
#include "platform/ai/projectile.h"

namespace {

using namespace ai_testing;

// Takes the blows in place of an attack component and notes each one.
class BlowRecorder : public engine::Component {
public:
    // The label and the handler table let a scene name this class and let a message reach Record
    // by name. The handler string must stay equal to the "methodName" that AttackWorld writes into
    // its scene, or the blows find no receiver.
    static constexpr const char* class_label = "BlowRecorder";
    static void describe(engine::ClassBuilder<BlowRecorder>& b) {
        b.handler("Record", &BlowRecorder::Record);
    }
    struct Blow {
        int point;
        float position;
        double time;
        bool has_target;
    };
    std::vector<Blow> blows;
    // Point and position are read from the state itself at the moment the blow arrives, not from
    // the message. The cast is not checked, so only an AttackState may send here. The tests expect
    // the first blow to report point 1, which holds only while the state moves its switch on after
    // sending.
    void Record(engine::ai::AttackData data) {
        auto* state = dynamic_cast<enemies::AttackState*>(data.state.get());
        blows.push_back({state->attackPointSwitch, state->curAnimPosition, world().time(),
                         static_cast<bool>(data.target)});
    }
};

struct AttackWorld : AiWorld {
    // Builds a scene with one attacking monster whose blows go to the recorder. The attack_fields
    // text is pasted after a trailing comma, so it must hold at least one field. It may repeat a
    // field set before it: the reload test gives attacksBeforeReload again and counts on the later
    // value, 10, replacing 1000.
    AttackWorld(const std::string& attack_fields, const std::string& more_components = "") {
        // Must come before load_text, because the scene text names BlowRecorder as a component
        // class.
        world->registry().add<BlowRecorder>("BlowRecorder");
        load_text(monster_scene(R"("initialState": "Attack", "states": [
            {"class": "AttackState", "fields": {"scriptWithAttackMethod": "Monster",
              "methodName": "Record", "attacksBeforeReload": 1000, )" +
                                    attack_fields + R"(}},
            {"class": "Reload", "fields": {"reloadTime": 0.5, "nextState": "Attack"}}])",
                                5, "", R"(, {"class": "BlowRecorder"})" + more_components));
        recorder = object("Monster")->find_component<BlowRecorder>();
        attack = state<enemies::AttackState>("Monster", "Attack");
    }
    std::vector<int> points() const {
        std::vector<int> out;
        for (const auto& b : recorder->blows) out.push_back(b.point);
        return out;
    }
    BlowRecorder* recorder;
    enemies::AttackState* attack;
};

// Three seconds give three passes of the attack, so two points make 6 blows, four points 12 and a
// single point 3. The second case sets only attackPoint4Zapnuto, yet points 2 and 3 strike too: a
// later point's flag brings in those before it. In the third case attackPoint2 has a position but
// no flag, and it stays silent.
TEST(AttackState, BlowsLandAtTheSwitchedOnPointsInTurn) {
    const struct {
        const char* fields;
        std::vector<int> points;
        std::vector<float> positions;
    } cases[] = {
        {R"("attackPoint": 0.3, "attackPoint2": 0.7, "attackPoint2Zapnuto": true)",
         {1, 2, 1, 2, 1, 2},
         {0.3f, 0.7f, 0.3f, 0.7f, 0.3f, 0.7f}},
        {R"("attackPoint": 0.2, "attackPoint2": 0.4, "attackPoint3": 0.6, "attackPoint4": 0.8,
            "attackPoint4Zapnuto": true)",
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4},
         {0.2f, 0.4f, 0.6f, 0.8f}},
        {R"("attackPoint": 0.3, "attackPoint2": 0.7)", {1, 1, 1}, {0.3f, 0.3f, 0.3f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        AttackWorld w(c.fields);
        w.seconds(3.0f);
        EXPECT_EQ(w.points(), c.points);
        // The positions may list fewer entries than there are blows, as with four points, where
        // only the first pass is compared. A blow lands on a frame, so it can miss its point by up
        // to one frame, 1/60; the rest of the margin is for rounding.
        for (size_t i = 0; i < c.positions.size() && i < w.recorder->blows.size(); ++i)
            EXPECT_NEAR(w.recorder->blows[i].position, c.positions[i], 1.0f / 60 + 1e-4f) << i;
        for (const auto& b : w.recorder->blows) EXPECT_TRUE(b.has_target);
    }
}

TEST(AttackState, TheBlowAfterAttacksBeforeReloadGoesToTheReloadStateAndCountsAgain) {
    // A point number outside 1 to 4: every acting tick lands a blow.
    AttackWorld w(R"("attackPointSwitch": 0, "attacksBeforeReload": 10, "reloadState": "Reload")");
    AIAgent* agent = w.agent("Monster");
    // One frame to enter and ten acting ticks make exactly 10 blows. A count equal to
    // attacksBeforeReload does not yet reload; it takes the next blow, the eleventh, to pass the
    // limit, change the state and set the count back to 0.
    w.world->step_frames(11);  // the first frame only enters
    EXPECT_EQ(w.recorder->blows.size(), 10u);
    EXPECT_EQ(agent->current_state_name(), "Attack");
    EXPECT_EQ(w.attack->attackCount, 10);
    w.world->step();
    EXPECT_EQ(w.recorder->blows.size(), 11u);
    EXPECT_EQ(agent->current_state_name(), "Reload");
    EXPECT_EQ(w.attack->attackCount, 0);
    // This outlasts the 0.5 s reload by about six frames: enough for the count to rise again, too
    // few for the eleven blows that would send the monster back to "Reload".
    w.seconds(0.6f);
    EXPECT_EQ(agent->current_state_name(), "Attack");
    EXPECT_GT(w.attack->attackCount, 0);
}

// The named clip, "ai_walk", and the listed one, "ai_attack", differ in length, so the interval
// between blows tells which of them sets the pace. With animate_only_while_visible on, blows come
// 0.8 s apart, the length held in animationLength; with it off they come 1.0 s apart.
TEST(AttackState, OffScreenTheAttackKeepsThePaceOfItsNamedClip) {
    const struct {
        bool only_while_visible;
        float interval;
    } cases[] = {{true, 0.8f}, {false, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.only_while_visible);
        AttackWorld w(
            R"("attackAnimName": "ai_walk", "attackPoint": 0.5, "animations": ["ai_attack"])",
            std::string(R"(, {"class": "MeshRenderer"},
                {"class": "Animation", "fields": {"clips": ["ai_attack", "ai_walk"],
                 "animate_only_while_visible": )") +
                (c.only_while_visible ? "true" : "false") + "}}");
        w.seconds(4.0f);
        // Without this the loop below could pass with no interval to compare.
        ASSERT_GE(w.recorder->blows.size(), 3u);
        // Holds in both cases: the state keeps the named clip's length even when that length does
        // not set the pace.
        EXPECT_FLOAT_EQ(w.attack->animationLength, 0.8f);
        for (size_t i = 1; i < w.recorder->blows.size(); ++i)
            EXPECT_NEAR(w.recorder->blows[i].time - w.recorder->blows[i - 1].time, c.interval,
                        1.0 / 60 + 1e-4);
    }
}

TEST(AttackState, WithoutATargetTheBlowsStillComeAndAMissingReceiverIsReported) {
    AttackWorld w(R"("attackPoint": 0.5, "targetTags": ["Nobody"])");
    // Blows fall at about 0.5 and 1.5 s and the next is due at 2.5 s, so 2.2 s holds exactly two.
    w.seconds(2.2f);
    ASSERT_EQ(w.recorder->blows.size(), 2u);
    for (const auto& b : w.recorder->blows) EXPECT_FALSE(b.has_target);

    AttackWorld bad(R"("attackPoint": 0.5)");
    // Changed on the live state after loading, which works because the name is looked up when a
    // blow is sent. Each of the two blows reports its own error, hence the count of 2 below.
    bad.attack->methodName = "Bite";  // the recorder has no such handler
    bad.seconds(2.2f);
    EXPECT_TRUE(bad.recorder->blows.empty());
    EXPECT_EQ(bad.errors_containing("Bite"), 2);
}

TEST(ExampleAttackComponent, MeleeBlowsHitThePlayerAndUtokDropsTwoSecondsAfterEachMonstersBlow) {
    AiWorld w;
    // Both monsters only idle, so each blow in this test comes from the lambda below and its time
    // is known exactly.
    w.load_text(monster_scene(R"("states": [{"class": "Idle"}])", 5,
                              R"(, {"name": "Other", "components": [
        {"class": "AIAgent", "fields": {"states": [{"class": "Idle"}]}},
        {"class": "ExampleAttackComponent"}]})",
                              R"(, {"class": "ExampleAttackComponent"})"));
    auto* stats = w.object("Player")->add_component<enemies::PlayerStats>();
    // The agents enter their first state in this frame; the lambda needs that state for its
    // AttackData.
    w.world->step();
    // Sends what an attack state would send, with a damage of 10. The message is handled within
    // the call, so the flag and the health can be checked without another step.
    auto blow = [&](const char* monster, Entity* target) {
        AIAgent* agent = w.agent(monster);
        engine::ai::AttackData data{agent, agent->current_state(), target, 10};
        w.object(monster)->send_message("MeleeAttack", engine::Value::custom(data),
                                        engine::Require::yes);
    };
    blow("Monster", w.object("Player"));
    EXPECT_EQ(w.world->prefs().get_int("utok"), 1);
    EXPECT_FLOAT_EQ(stats->health, 90);
    w.seconds(1.0f);
    blow("Other", w.object("Player"));
    EXPECT_FLOAT_EQ(stats->health, 80);
    // Now 1.95 s after the first blow, just short of its reset at 2 s.
    w.seconds(0.95f);
    EXPECT_EQ(w.world->prefs().get_int("utok"), 1);
    w.seconds(0.1f);
    // The first monster's reset clears the shared flag, a second after the other's blow.
    EXPECT_EQ(w.world->prefs().get_int("utok"), 0);
    // The other monster's own reset, due 3 s after the first blow, falls within this second and
    // finds the flag already down.
    w.seconds(1.0f);
    EXPECT_EQ(w.world->prefs().get_int("utok"), 0);
    EXPECT_TRUE(w.world->log().contains("Melee attack"));

    // No target: the flag rises and falls, nobody is hit. A target that takes no "Damage" is
    // reported by the engine.
    blow("Monster", nullptr);
    EXPECT_EQ(w.world->prefs().get_int("utok"), 1);
    EXPECT_FLOAT_EQ(stats->health, 80);
    w.seconds(2.1f);
    EXPECT_EQ(w.world->prefs().get_int("utok"), 0);
    Entity* post = w.world->create_object("Post");
    blow("Monster", post);
    EXPECT_EQ(w.errors_containing("Damage"), 1);
}

TEST(ExampleAttackComponent, TheAttackStateDealsItsDamageToThePlayerAtEachBlow) {
    AiWorld w;
    w.load_text(monster_scene(R"("initialState": "Attack", "states": [{"class": "AttackState",
            "fields": {"scriptWithAttackMethod": "Monster", "methodName": "MeleeAttack",
                       "attackPoint": 0.5}}])",
                              2, "", R"(, {"class": "ExampleAttackComponent"})"));
    auto* stats = w.object("Player")->add_component<enemies::PlayerStats>();
    w.seconds(2.2f);  // blows at 0.5 and 1.5 s
    // Two blows of 10 each; the scene sets no damage, so this also pins the state's default.
    EXPECT_FLOAT_EQ(stats->health, 80);
    // Still up at 2.2 s, since the first blow's reset is not due until about 2.5 s.
    EXPECT_EQ(w.world->prefs().get_int("utok"), 1);
}

// The monster is a child of "Pack" and its Idle state is named "Attack", so the logged texts show
// which names are used: the state's given name rather than its class, and in the missing-target
// message the parent's name rather than the monster's.
TEST(ExampleAttackComponent, RangedBlowsLaunchAtTheTargetOrSayWhyNot) {
    AiWorld w;
    w.load_text(R"({"objects": [
        {"name": "Player", "tag": "Player", "position": [0, 0, 8]},
        {"name": "Pack", "children": [{"name": "Monster", "components": [
          {"class": "AIAgent", "fields": {"states": [{"class": "Idle", "name": "Attack"}]}},
          {"class": "ExampleAttackComponent", "fields": {"projectileTemplate": {"template": "ai_bolt"},
            "launchPointWeapon": "Pack/Monster/Muzzle"}}],
          "children": [{"name": "Muzzle", "position": [0, 1, 0.5]}]}]}]})");
    w.world->step();
    AIAgent* agent = w.agent("Pack/Monster");
    Entity* monster = w.object("Pack/Monster");
    monster->send_message(
        "RangedAttack", engine::Value::custom(engine::ai::AttackData{agent, agent->current_state(),
                                                                     w.object("Player"), 12}));
    EXPECT_TRUE(w.world->log().contains(
        "Attacked target 'Player' with attack state named 'Attack' with damage 12"));
    // No frame has run since the message, so the projectile must be created within the handler.
    // The assert stops the test before the next line would follow a null pointer.
    ASSERT_NE(w.world->find_first<engine::ai::AIProjectile>(), nullptr);
    EXPECT_FLOAT_EQ(w.world->find_first<engine::ai::AIProjectile>()->damage, 12);
    monster->send_message("RangedAttack", engine::Value::custom(engine::ai::AttackData{
                                              agent, agent->current_state(), nullptr, 12}));
    EXPECT_TRUE(
        w.world->log().contains("attackData.target is null, you may want to have a NoPlayerInSight "
                                "trigger on the AI 'Pack'"));
}

}  // namespace
