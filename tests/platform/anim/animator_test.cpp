// The animation state machine on a small rig loaded from scene JSON: each kind of condition at its
// threshold, triggers, exit time, cross-fades, any-state transitions, frozen time, undeclared
// parameters and the load-time checks.
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/anim/animation.h"
#include "platform/core/json_text.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// Drives an Animator through small controllers written as JSON and reads the outcome from its
// state name, the weights and times of the clips, and the world's log. fields() builds the
// controller text; Rig adds the clips, loads a scene that puts the controller beside an Animation
// and a probe, and keeps pointers to all three. The tests then set parameters and step the world,
// and a change of parameter shows in the state after the next frame. Expected times count 60
// frames to the second. The probe counts how often the attack clip's event reaches its handler.
class AnimatorProbe : public Component {
public:
    // Clip events find their handler by this text. It matches Rig's default attack_handler; a name
    // that nothing on the object handles is a load error, tested further down.
    static void describe(ClassBuilder<AnimatorProbe>& b) { b.handler("Hit", &AnimatorProbe::hit); }
    void hit() { ++hits; }
    int hits = 0;
};

// Only a label handed over with the parsed text, so that error messages have a file to name; the
// scene itself is built in memory.
const char* const source_file = "animator_inline.json";

// Idle and walk loop for a second; attack (a blow at 0.8 of it) and jump play half a second.
struct Rig {
    // `start`: runs the first frame.
    explicit Rig(const std::string& animator_fields, const std::string& attack_handler = "Hit",
                 bool start = true) {
        world = testing_support::quiet_world();
        world->registry().add<AnimatorProbe>("AnimatorProbe");
        world->step();  // a world's first frame has no length; the rig's frames do
        // Each clip has two names. The asset is "rig_idle", which the scene's clip list uses,
        // while its state name is plain "idle", which the controller and the tests use.
        auto clip = [&](const char* name, float length, bool loop) -> AnimationClip& {
            AnimationClip& c = world->assets().add<AnimationClip>(std::string("rig_") + name);
            c.state_name = name;
            c.length = length;
            c.loop = loop;
            return c;
        };
        clip("idle", 1, true);
        clip("walk", 1, true);
        // The event time is a fraction of the length: 0.8 of half a second is 0.4 s, or 24 frames
        // in.
        clip("attack", 0.5f, false).events.push_back({0.8f, attack_handler});
        clip("jump", 0.5f, false);
        std::string scene = R"({"objects": [{"name": "Rig", "components": [
            {"class": "AnimatorProbe"},
            {"class": "Animation", "fields": {"clips": ["rig_idle", "rig_walk", "rig_attack", "rig_jump"]}},
            {"class": "Animator", "fields": )" +
                            animator_fields + "}]}]}";
        // The clips must exist by now, as the scene refers to them by name. A misshapen controller
        // throws from this call, so the constructor never finishes.
        world->load_scene_json_now(parse_json_text(scene), source_file, "animator_inline");
        Entity* rig = world->find_path("Rig");
        animator = rig->find_component<Animator>();
        animation = rig->find_component<Animation>();
        probe = rig->find_component<AnimatorProbe>();
        // With `start` false the first frame is left to the test, which can then set parameters
        // before any transition is tried.
        if (start) world->step();
    }
    const std::string& state() const { return animator->current_state_name(); }
    // The clip must be one the Animation lists, because state() gives null for an unknown name and
    // the result is used unchecked.
    float weight(const char* clip) const { return animation->state(clip)->weight; }

    // Owns the objects that the three pointers below refer to, so they must not be used once the
    // rig is gone.
    std::unique_ptr<World> world;
    Animator* animator = nullptr;
    Animation* animation = nullptr;
    AnimatorProbe* probe = nullptr;
};

// The states every case shares, and the parameters of each kind.
std::string fields(const std::string& transitions, const std::string& extra_states = "") {
    // `transitions` is a complete JSON list, while `extra_states` is pasted in right after the
    // Jump entry and so has to begin with a comma.
    return R"({"parameters": [{"name": "f", "type": "float"}, {"name": "i", "type": "int"},
                              {"name": "b", "type": "bool"}, {"name": "t", "type": "trigger"},
                              {"name": "speed", "type": "float", "default": 1}],
               "states": [{"name": "Idle", "clip": "idle"}, {"name": "Walk", "clip": "walk"},
                          {"name": "Attack", "clip": "attack"}, {"name": "Jump", "clip": "jump"})" +
           extra_states + R"(],
               "default_state": "Idle", "transitions": )" +
           transitions + "}";
}

TEST(Animator, EachConditionKindHoldsOnlyPastItsThreshold) {
    struct Case {
        const char* condition;
        void (*set)(Animator&);
        bool taken;
    };
    const Case cases[] = {
        {R"(["f", ">", 0.5])", [](Animator& a) { a.set_float("f", 0.5f); }, false},
        {R"(["f", ">", 0.5])", [](Animator& a) { a.set_float("f", 0.501f); }, true},
        {R"(["f", "<", 0.5])", [](Animator& a) { a.set_float("f", 0.5f); }, false},
        {R"(["f", "<", 0.5])", [](Animator& a) { a.set_float("f", 0.499f); }, true},
        {R"(["i", "==", 3])", [](Animator& a) { a.set_integer("i", 3); }, true},
        {R"(["i", "==", 3])", [](Animator& a) { a.set_integer("i", 2); }, false},
        {R"(["i", "!=", 3])", [](Animator& a) { a.set_integer("i", 3); }, false},
        {R"(["i", "!=", 3])", [](Animator& a) { a.set_integer("i", 4); }, true},
        {R"(["i", ">", 3])", [](Animator& a) { a.set_integer("i", 3); }, false},
        {R"(["i", ">", 3])", [](Animator& a) { a.set_integer("i", 4); }, true},
        {R"(["i", "<", 3])", [](Animator& a) { a.set_integer("i", 3); }, false},
        {R"(["i", "<", 3])", [](Animator& a) { a.set_integer("i", 2); }, true},
        {R"(["b", true])", [](Animator& a) { a.set_bool("b", true); }, true},
        {R"(["b", true])", [](Animator& a) { a.set_bool("b", false); }, false},
        {R"(["b", false])", [](Animator& a) { a.set_bool("b", false); }, true},
        {R"(["b", false])", [](Animator& a) { a.set_bool("b", true); }, false},
        {R"(["t"])", [](Animator& a) { a.set_trigger("t"); }, true},
        {R"(["t"])", [](Animator& a) { a.reset_trigger("t"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // The rig must not run its first frame by itself. Since b starts out false, a transition
        // on ["b", false] would already have been taken before the row could set b to true.
        Rig rig(fields(std::string(R"([{"from": "Idle", "to": "Walk", "when": [)") + c.condition +
                       "]}]"),
                "Hit", false);
        c.set(*rig.animator);
        rig.world->step();
        EXPECT_EQ(rig.state(), c.taken ? "Walk" : "Idle");
        EXPECT_EQ(rig.animation->is_playing("walk"), c.taken);
        // A setter that does not fit the parameter's type warns, and a condition that does not fit
        // it is an error. An empty log therefore shows that a transition not taken was refused by
        // its value.
        EXPECT_EQ(rig.world->log().count(LogLevel::warning), 0u);
        EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
    }
}

// A trigger set twice before a frame is one transition: Idle -> Jump consumes it, so Jump -> Idle
// on the same trigger does not follow.
TEST(Animator, ATriggerIsConsumedByTheTransitionThatTakesIt) {
    Rig rig(fields(R"([{"from": "Idle", "to": "Jump", "when": [["t"]]},
                       {"from": "Jump", "to": "Idle", "when": [["t"]]}])"));
    rig.animator->set_trigger("t");
    rig.animator->set_trigger("t");
    rig.world->step();
    EXPECT_EQ(rig.state(), "Jump");
    // If the trigger were still set, the way back to Idle would be taken in one of these frames.
    rig.world->step_frames(5);
    EXPECT_EQ(rig.state(), "Jump");
    // Setting it again shows that the way back does work and that only the used-up trigger held
    // it.
    rig.animator->set_trigger("t");
    rig.world->step();
    EXPECT_EQ(rig.state(), "Idle");
}

// Attack (half a second) hands back to Idle at half its length, then Idle's own clip plays.
TEST(Animator, AnExitTimeWaitsForTheSourceClipsNormalisedTime) {
    // The second transition has no "when", so the exit time alone decides when Attack ends.
    Rig rig(fields(R"([{"from": "Idle", "to": "Attack", "when": [["t"]]},
                       {"from": "Attack", "to": "Idle", "exit_time": 0.5}])"));
    rig.animator->set_trigger("t");
    rig.world->step();  // enters Attack and plays its first frame
    ASSERT_EQ(rig.state(), "Attack");
    // One frame is 1/60 s, which is 1/30 of a clip half a second long.
    EXPECT_NEAR(rig.animator->normalized_time(), 1.0f / 30, 1e-4f);
    rig.world->step_frames(13);  // 14 frames, 0.233 s: short of half the clip
    EXPECT_EQ(rig.state(), "Attack");
    EXPECT_NEAR(rig.animation->state("attack")->normalized_time(), rig.animator->normalized_time(),
                1e-4f);
    // Frame 15 falls exactly on the half, where rounding in the summed time could go either way;
    // frame 16, at 16/30, is clearly past it.
    rig.world->step_frames(2);
    EXPECT_EQ(rig.state(), "Idle");
    EXPECT_TRUE(rig.animation->is_playing("idle"));
    EXPECT_FALSE(rig.animation->is_playing("attack"));
    EXPECT_EQ(rig.probe->hits, 0);  // cut before the blow
}

TEST(Animator, ACrossFadeMovesTheWeightsOverItsDuration) {
    // A fade of 0.25 s takes 15 frames.
    Rig rig(fields(R"([{"from": "Idle", "to": "Walk", "when": [["b", true]], "fade": 0.25}])"));
    rig.animator->set_bool("b", true);
    // The frame that takes the transition already counts towards the fade, so five more make six:
    // 6/15 gives walk 0.4 and leaves idle 0.6.
    rig.world->step();
    ASSERT_EQ(rig.state(), "Walk");
    EXPECT_TRUE(rig.animator->in_transition());
    rig.world->step_frames(5);  // 6 of the fade's 15 frames
    EXPECT_NEAR(rig.weight("walk"), 0.4f, 1e-3f);
    EXPECT_NEAR(rig.weight("idle"), 0.6f, 1e-3f);
    EXPECT_TRUE(rig.animator->in_transition());
    // Sixteen frames in all, one more than the fade needs.
    rig.world->step_frames(10);
    EXPECT_FALSE(rig.animator->in_transition());
    EXPECT_FLOAT_EQ(rig.weight("walk"), 1.0f);
    EXPECT_FALSE(rig.animation->is_playing("idle"));
}

// An any-state transition leaves every state but never re-enters its own target.
TEST(Animator, AnAnyStateTransitionLeavesEveryStateButItsTarget) {
    Rig rig(fields(R"([{"from": "any state", "to": "Attack", "when": [["b", true]]},
                       {"from": "Idle", "to": "Walk", "when": [["f", ">", 0]]}])"));
    // Leaves Idle first, so that the any-state transition is seen to work from Walk, a state it
    // does not name.
    rig.animator->set_float("f", 1);
    rig.world->step();
    ASSERT_EQ(rig.state(), "Walk");
    rig.animator->set_bool("b", true);
    rig.world->step();
    ASSERT_EQ(rig.state(), "Attack");
    rig.world->step_frames(20);  // held true: the clip runs on from where it was
    EXPECT_EQ(rig.state(), "Attack");
    // One frame on entering and 20 after it make 21 of the clip's 30. Had the transition entered
    // Attack again while b stayed true, the time would have gone back to the start.
    EXPECT_NEAR(rig.animator->normalized_time(), 21.0f / 30, 1e-3f);
    EXPECT_EQ(rig.probe->hits, 0);
    // Frame 31 is past both the event at frame 24 and the end of the clip. The state stays Attack,
    // as no transition leads out of it.
    rig.world->step_frames(10);
    EXPECT_EQ(rig.state(), "Attack");
    EXPECT_EQ(rig.probe->hits, 1);  // the clip's event calls the handler, once
}

TEST(Animator, FrozenTimeTakesNoTransitionAndHoldsTheClip) {
    Rig rig(fields(R"([{"from": "Idle", "to": "Jump", "when": [["t"]]}])"));
    // Moves the idle clip away from zero, so that a held time can be told from one that was reset.
    rig.world->step_frames(5);
    float idle_time = rig.animation->state("idle")->time;
    float normalized = rig.animator->normalized_time();
    rig.world->set_time_scale(0);
    // Set while time stands still: it must not be taken now, nor be lost before time runs again.
    rig.animator->set_trigger("t");
    rig.world->step_frames(30);
    EXPECT_EQ(rig.state(), "Idle");
    EXPECT_FLOAT_EQ(rig.animation->state("idle")->time, idle_time);
    EXPECT_FLOAT_EQ(rig.animator->normalized_time(), normalized);
    rig.world->set_time_scale(1);
    rig.world->step();
    EXPECT_EQ(rig.state(), "Jump");  // the trigger waited
}

TEST(Animator, AStateSpeedParameterScalesItsClip) {
    Rig rig(fields(
        "[]", R"(, {"name": "Run", "clip": "walk", "speed": 0.5, "speed_parameter": "speed"})"));
    // fields() always names Idle as the default, so the test changes it here; fields_changed()
    // must follow for the new value to count.
    rig.animator->default_state = "Run";
    rig.animator->fields_changed();  // starts over in Run
    rig.animator->set_float("speed", 4);
    rig.world->step_frames(30);
    // The state's own 0.5 times the parameter's 4 is a speed of 2, and 30 frames at that speed
    // cover the whole one-second clip. The looping clip reads 1 here and not 0, so the time is not
    // wrapped at the end of a pass.
    EXPECT_NEAR(rig.animator->normalized_time(), 1.0f, 1e-3f);  // two passes a second
    EXPECT_FLOAT_EQ(rig.animation->state("walk")->speed, 2.0f);
}

// Writing an undeclared parameter, or one of another type, warns once per name and changes nothing.
TEST(Animator, AnUndeclaredParameterIsWarnedAboutOnceAndChangesNothing) {
    Rig rig(fields(R"([{"from": "Idle", "to": "Walk", "when": [["b", true]]}])"));
    for (int i = 0; i < 3; ++i) {
        rig.animator->set_float("missing", 2);
        rig.animator->set_float("b", 1);  // a bool, not a float
        rig.animator->set_trigger("b");
    }
    rig.world->step();
    EXPECT_EQ(rig.state(), "Idle");
    EXPECT_FALSE(rig.animator->get_bool("b"));
    // Nine calls, three warnings: "missing" as a float, "b" as a float and "b" as a trigger. The
    // type asked for counts as well as the name, so "b" is warned about twice.
    EXPECT_EQ(rig.world->log().count(LogLevel::warning), 3u);
    EXPECT_TRUE(
        rig.world->log().contains("Animator on \"Rig\" has no float parameter \"missing\""));
    EXPECT_TRUE(rig.world->log().contains("Animator on \"Rig\" has no trigger parameter \"b\""));
    EXPECT_TRUE(rig.animator->has_parameter("b"));
    EXPECT_FALSE(rig.animator->has_parameter("missing"));
    // Asked with a type, has_parameter also requires the declared type to match; asked by name
    // alone, as above, it accepts any type.
    EXPECT_FALSE(rig.animator->has_parameter("b", AnimatorParameterType::float_value));
}

// Each mistake is one error naming the file, the object and what is wrong; the rest still runs.
TEST(Animator, LoadErrorsNameTheFileAndObjectAndTheLevelStillRuns) {
    // Stands first in every case's list. That it can still be taken at the end shows that the
    // mistake did not stop the machine.
    const std::string good = R"({"from": "Idle", "to": "Walk", "when": [["b", true]]})";
    struct Case {
        std::string transitions;
        std::string extra_state;
        std::string attack_handler;
        const char* message;
    };
    const Case cases[] = {
        {R"({"from": "Idle", "to": "Nowhere"})", "", "Hit",
         "leads to \"Nowhere\", which is no state; the transition is dropped"},
        {R"({"from": "Nowhere", "to": "Idle"})", "", "Hit",
         "leaves \"Nowhere\", which is no state; the transition is dropped"},
        {R"({"from": "Idle", "to": "Jump", "when": [["nope"]]})", "", "Hit",
         "tests \"nope\", which is no parameter; the transition is dropped"},
        {R"({"from": "any state", "to": "Jump", "when": [["b", ">", 0]]})", "", "Hit",
         "tests \"b\" in a way a bool parameter cannot be tested"},
        {R"({"from": "Idle", "to": "Jump", "when": [["f", "==", 1]]})", "", "Hit",
         "tests \"f\" in a way a float parameter cannot be tested"},
        {"", R"(, {"name": "Dance", "clip": "dance"})", "Hit",
         "state \"Dance\" plays clip \"dance\", which the Animation does not have"},
        {"", R"(, {"name": "Run", "clip": "walk", "speed_parameter": "b"})", "Hit",
         "takes its speed from \"b\", which is no float parameter"},
        {"", "", "Nobody",
         "Animation: clip \"rig_attack\" calls \"Nobody\", which no component on the object "
         "handles; the event is skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The comma is added only when a second transition follows, since a trailing one would not
        // be valid JSON.
        std::string list = "[" + good + (c.transitions.empty() ? "" : ", " + c.transitions) + "]";
        Rig rig(fields(list, c.extra_state), c.attack_handler);
        // The checks have run by the time the rig is built, and each mistake must be reported once
        // only.
        EXPECT_EQ(rig.world->log().count(LogLevel::error), 1u);
        EXPECT_TRUE(rig.world->log().contains(std::string(source_file) + ": object \"Rig\": "));
        EXPECT_TRUE(rig.world->log().contains(c.message));
        rig.animator->set_bool("b", true);
        rig.world->step();
        EXPECT_EQ(rig.state(), "Walk");
    }
}

TEST(Animator, AnUnknownDefaultStateFallsBackToTheFirst) {
    std::string f = fields("[]");
    // 23 is the length of the text being replaced. If fields() ever wrote that part differently,
    // find would fail and replace would throw instead of quietly testing the wrong controller.
    f.replace(f.find("\"default_state\": \"Idle\""), 23, "\"default_state\": \"Gone\"");
    Rig rig(f);
    EXPECT_TRUE(rig.world->log().contains(
        "the default state \"Gone\" is no state; the first state is the default"));
    EXPECT_EQ(rig.state(), "Idle");
    EXPECT_TRUE(rig.animation->is_playing("idle"));
}

// Unlike a name that leads nowhere, which is logged and dropped, a wrong shape throws and stops
// the load. The rows hold an unknown key, an unknown parameter type, an unknown comparison, a
// negative fade and an equality test against a number that is not whole.
TEST(Animator, AMisshapenControllerIsRefusedWithTheLoadOfItsScene) {
    for (const char* bad :
         {R"({"states": [{"name": "Idle", "clip": "idle", "loop": true}]})",
          R"({"parameters": [{"name": "x", "type": "double"}]})",
          R"({"transitions": [{"from": "Idle", "to": "Walk", "when": [["f", "~", 1]]}]})",
          R"({"transitions": [{"from": "Idle", "to": "Walk", "fade": -1}]})",
          R"({"transitions": [{"from": "Idle", "to": "Walk", "when": [["i", "==", 1.5]]}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Rig rig(bad), SceneError);
    }
}

// Switched off and on, the machine starts over in its default state.
TEST(Animator, SwitchedOnAgainTheMachineStartsOverInTheDefaultState) {
    Rig rig(fields(R"([{"from": "Idle", "to": "Walk", "when": [["b", true]]}])"));
    rig.animator->set_bool("b", true);
    rig.world->step();
    ASSERT_EQ(rig.state(), "Walk");
    // With b left true, the frame after switching on could go straight back to Walk and hide the
    // restart.
    rig.animator->set_bool("b", false);
    rig.animator->entity().set_active(false);
    rig.animator->entity().set_active(true);
    // No frame has run since the switch, so the restart happens in switching on itself.
    EXPECT_EQ(rig.state(), "Idle");
    rig.world->step();
    EXPECT_TRUE(rig.animation->is_playing("idle"));
    EXPECT_FALSE(rig.animation->is_playing("walk"));
}

}  // namespace

namespace {

// A copy of a template read from a file names that file; the copy still runs its good parts.
TEST(Animator, ACopyOfATemplateNamesTheTemplatesFile) {
    auto world = testing_support::quiet_world();
    world->step();
    Entity* original = world->template_named("animator_bad_rig");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(world->log().count(LogLevel::error), 0u);  // a template itself never wakes
    // The copy does wake, and with that its controller is checked and the error logged.
    Entity* copy = world->copy_object(*original);
    const LogEntry* error = nullptr;
    // Keeps the last error found; the count further down makes sure it is the only one.
    for (const LogEntry& e : world->log().entries())
        error = e.level == LogLevel::error ? &e : error;
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->text.find("animator_bad_rig.json: object \"Bad Rig\": Animator: the "
                               "transition from \"Idle\" to \"Run\" leads to \"Run\""),
              std::string::npos)
        << error->text;
    EXPECT_EQ(world->log().count(LogLevel::error), 1u);
    auto* animator = copy->find_component<Animator>();
    // Takes the template's other transition, to Walk, which the dropped one must not have
    // affected.
    animator->set_float("speed", 1);
    world->step();
    EXPECT_EQ(animator->current_state_name(), "Walk");
    // A copy made outside any load names no file.
    world->log().clear();
    // Copies the copy and not the template. The log was emptied first, so the single error comes
    // from this call.
    world->copy_object(*copy);
    ASSERT_EQ(world->log().count(LogLevel::error), 1u);
    // rfind with position 0 can match only at the very start, so a file name in front of "object"
    // would fail the test.
    EXPECT_EQ(world->log().entries().back().text.rfind("object \"Bad Rig\": Animator:", 0), 0u);
}

}  // namespace
