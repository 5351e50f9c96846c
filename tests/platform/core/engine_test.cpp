// The engine loop's semantics: messages, timed calls, routines, time scale, destruction, weak
// references, template copies and scene loading.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "platform/ui/labels.h"
#include "platform/core/scene_loader.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// A component that records what reaches it.
class Probe : public Component {
public:
    // Handlers are reached by the name given here, such as "Ping", not by the method's name.
    // "secret" is registered with own rather than field, and a template copy does not carry it
    // over. The counters below are not registered at all.
    static void describe(ClassBuilder<Probe>& b) {
        b.field("count", &Probe::count)
            .field("target", &Probe::target)
            .field("buddy", &Probe::buddy)
            .own("secret", &Probe::secret)
            .handler("Ping", &Probe::ping)
            .handler("Whole", &Probe::whole)
            .handler("Tick", &Probe::tick)
            .handler("Named", &Probe::named);
    }
    void update() override { ++updates; }
    void start() override { ++starts; }
    void awake() override { ++awakes; }
    // Counts through a pointer, so a test can aim it at its own local variable and still read the
    // total after the component is gone. By default it points at the member own_destroyed, which
    // keeps it valid for tests that don't care.
    void on_destroy() override { ++*destroyed_counter; }
    void ping(float v) { pings.push_back(v); }
    void whole(int v) { wholes.push_back(v); }
    void tick() { ++ticks; }
    void named(std::string s) { names.push_back(std::move(s)); }

    // Counts once before the first wait and then once per half second of scaled time. It never
    // finishes by itself, so it ends only when something stops it, and the counter must outlive
    // the last time it is resumed.
    Routine blink(int* steps) {
        for (;;) {
            ++*steps;
            co_await wait_seconds(0.5f);
        }
    }

    int count = 0;
    Ref<Entity> target;
    Ref<Probe> buddy;
    int secret = 0;
    int updates = 0, starts = 0, awakes = 0, ticks = 0;
    std::vector<float> pings;
    std::vector<int> wholes;
    std::vector<std::string> names;
    int own_destroyed = 0;
    int* destroyed_counter = &own_destroyed;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<Probe>("Probe");
    }
    Probe* probe(const std::string& name, Entity* parent = nullptr) {
        return world->create_object(name, parent)->add_component<Probe>();
    }
    std::unique_ptr<World> world;
};

// Each message carries its own number, so the lists show the route taken: 1 reaches only "mid", 2
// climbs from "empty" through "leaf" and "mid" to "root", and 3 goes down from "root". An object's
// own components are included in both directions.
TEST_F(EngineTest, MessagesReachOneObjectParentsOrChildren) {
    Probe* root = probe("root");
    Probe* mid = probe("mid", &root->entity());
    Probe* leaf = probe("leaf", &mid->entity());
    Entity* empty_leaf = world->create_object("empty", &leaf->entity());

    EXPECT_TRUE(mid->entity().send_message("Ping", 1.0f));
    // "empty" has no component of its own, yet the send succeeds because an ancestor handles the
    // message.
    EXPECT_TRUE(empty_leaf->send_up("Ping", 2.0f));
    EXPECT_TRUE(root->entity().send_down("Ping", 3.0f));

    EXPECT_EQ(root->pings, (std::vector<float>{2, 3}));
    EXPECT_EQ(mid->pings, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(leaf->pings, (std::vector<float>{2, 3}));
}

TEST_F(EngineTest, RequiredMessageWithoutReceiverIsAnErrorAndPlayGoesOn) {
    Entity* lonely = world->create_object("lonely");
    EXPECT_FALSE(lonely->send_message("smrt", {}, Require::yes));
    EXPECT_EQ(world->log().count(LogLevel::error), 1u);
    EXPECT_TRUE(world->log().contains("\"smrt\" has no receiver on \"lonely\""));
    // Not required: silent.
    EXPECT_FALSE(lonely->send_message("smrt"));
    // The count is still 1, so the second, optional send added no error.
    EXPECT_EQ(world->log().count(LogLevel::error), 1u);
    world->step();
}

TEST_F(EngineTest, InactiveObjectsDoNotReceiveMessagesButDisabledComponentsDo) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    // Disabling a component stops its per-frame updates but not its handlers; deactivating the
    // object cuts off both.
    a->set_enabled(false);
    b->entity().set_active(false);
    a->entity().send_message("Ping", 1.0f);
    b->entity().send_message("Ping", 1.0f);
    EXPECT_EQ(a->pings.size(), 1u);
    EXPECT_TRUE(b->pings.empty());
}

// Floats are truncated toward zero for an int handler and held to its range, so 3e9 arrives as the
// largest int. An int widens to a float, and a string literal arrives as a std::string.
TEST_F(EngineTest, ArgumentsConvertToTheHandlersType) {
    Probe* p = probe("p");
    Entity& o = p->entity();
    o.send_message("Whole", 2.9f);
    o.send_message("Whole", -2.9f);
    o.send_message("Whole", 3e9f);
    o.send_message("Ping", 4);
    o.send_message("Named", "hello");
    EXPECT_EQ(p->wholes, (std::vector<int>{2, -2, std::numeric_limits<int>::max()}));
    EXPECT_EQ(p->pings, (std::vector<float>{4}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"hello"}));
    // A string cannot become a float: reported, not delivered.
    o.send_message("Ping", "oops");
    // Still the single 4 from before: a failed conversion does not call the handler with a default
    // value.
    EXPECT_EQ(p->pings.size(), 1u);
    EXPECT_TRUE(world->log().contains("Probe.Ping"));
}

// A frame is 1/60 s. The first call would fall due at frame 60; it is cancelled at frame 30 and
// scheduled anew for frame 90. At frame 75 neither may have run. The last 16 frames reach frame
// 91, one more than needed, so rounding in the summed time cannot fail the test.
TEST_F(EngineTest, TimedCallCancelledAndRescheduledByName) {
    Probe* p = probe("p");
    world->step();
    p->call_later("Tick", 1.0f);
    world->step_frames(30);  // 0.5 s
    EXPECT_TRUE(p->call_pending("Tick"));
    p->cancel_calls("Tick");
    EXPECT_FALSE(p->call_pending("Tick"));
    p->call_later("Tick", 1.0f);
    world->step_frames(45);  // 1.25 s after the first schedule: the cancelled one would have run
    EXPECT_EQ(p->ticks, 0);
    world->step_frames(16);
    EXPECT_EQ(p->ticks, 1);
    EXPECT_FALSE(p->call_pending("Tick"));
}

TEST_F(EngineTest, RepeatingTimedCallsKeepTheirRate) {
    Probe* p = probe("p");
    world->step();
    // The first delay and the interval are separate arguments: 0.5 s to the first call, then 0.25
    // s between calls.
    p->call_repeatedly("Tick", 0.5f, 0.25f);
    world->step_frames(60);  // 1 s: due at 0.5, 0.75, 1.0
    EXPECT_EQ(p->ticks, 3);
    // Cancelling without a name drops every pending call of the component, so another second adds
    // no ticks.
    p->cancel_calls();
    world->step_frames(60);
    EXPECT_EQ(p->ticks, 3);
}

TEST_F(EngineTest, TimedCallToAnUnknownHandlerIsReported) {
    Probe* p = probe("p");
    p->call_later("Nope", 0.1f);
    // The report comes from the scheduling itself; no frame has been stepped yet.
    EXPECT_TRUE(world->log().contains("timed call \"Nope\""));
    EXPECT_FALSE(p->call_pending("Nope"));
}

TEST_F(EngineTest, RoutineRunsToFirstWaitThenResumesOnScaledTime) {
    Probe* p = probe("p");
    world->step();
    int steps = 0;
    p->start_routine(p->blink(&steps));
    // The body runs up to its first wait inside start_routine, before any frame is stepped.
    EXPECT_EQ(steps, 1);
    // 29 frames are about 0.483 s, just short of the half second wait; the 30th completes it.
    world->step_frames(29);
    EXPECT_EQ(steps, 1);
    world->step_frames(1);
    EXPECT_EQ(steps, 2);
}

TEST_F(EngineTest, RoutinesStopWhenTheirObjectIsDeactivated) {
    Probe* p = probe("p");
    Probe* child = probe("child", &p->entity());
    world->step();
    int steps = 0, child_steps = 0;
    RoutineHandle h = p->start_routine(p->blink(&steps));
    child->start_routine(child->blink(&child_steps));
    // Only the parent is deactivated, but the child's routine must stop as well, because an object
    // under an inactive parent is inactive too.
    p->entity().set_active(false);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(world->routine_count(), 0u);
    // Reactivating does not bring stopped routines back. Had they survived, 120 frames would have
    // added about four steps to each counter.
    p->entity().set_active(true);
    world->step_frames(120);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(child_steps, 1);
    // Starting on an inactive object is refused.
    p->entity().set_active(false);
    EXPECT_FALSE(p->start_routine(p->blink(&steps)).running());
    EXPECT_TRUE(world->log().contains("is inactive"));
}

TEST_F(EngineTest, TimeScaleZeroFreezesScaledTimeButNotUnscaledFades) {
    Probe* p = probe("p");
    Entity* ui = world->create_object("ui");
    Image* scaled = ui->add_component<Image>();
    Image* unscaled = world->create_object("ui2")->add_component<Image>();
    world->step();
    int steps = 0;
    p->start_routine(p->blink(&steps));
    p->call_later("Tick", 0.2f);
    // Both fades go to opacity 0 over one second. The last argument selects unscaled time, and
    // only that fade may progress while the time scale is 0.
    scaled->fade_opacity(0.0f, 1.0f, false);
    unscaled->fade_opacity(0.0f, 1.0f, true);
    world->set_time_scale(0);
    world->step_frames(120);
    EXPECT_EQ(p->ticks, 0);
    EXPECT_EQ(steps, 1);
    EXPECT_FLOAT_EQ(scaled->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(unscaled->alpha(), 0.0f);
    EXPECT_GT(p->updates, 100);  // per-frame steps keep running; only time stands still
    world->set_time_scale(1);
    // One second of scaled time later the 0.2 s call has run once, the routine has resumed at 0.5
    // s and 1.0 s (1 + 2 = 3 steps), and the scaled fade has reached its end. None of them lost or
    // skipped time because of the freeze.
    world->step_frames(60);
    EXPECT_EQ(p->ticks, 1);
    EXPECT_EQ(steps, 3);
    EXPECT_NEAR(scaled->alpha(), 0.0f, 1e-4);
}

TEST_F(EngineTest, DestructionTakesEffectAtTheEndOfTheFrame) {
    class Killer : public Component {
    public:
        static void describe(ClassBuilder<Killer>&) {}
        void update() override {
            if (victim) {
                world().destroy(victim.get());
                // Read right after destroy(), in the same update, to show that the reference stays
                // valid until the frame ends. Resetting the victim afterwards keeps the component
                // from asking again.
                seen_after_destroy = victim.get() != nullptr;
                victim.reset();
            }
        }
        Ref<Entity> victim;
        bool seen_after_destroy = false;
    };
    world->registry().add<Killer>("Killer");
    Probe* victim = probe("victim");
    Probe* child = probe("child", &victim->entity());
    int destroyed = 0;
    // Both components count into one local variable, which can still be read once they have been
    // destroyed.
    victim->destroyed_counter = &destroyed;
    child->destroyed_counter = &destroyed;
    Killer* k = world->create_object("killer")->add_component<Killer>();
    Ref<Entity> victim_ref(&victim->entity());
    Ref<Probe> child_ref(child);
    // This frame runs before a victim is set, so the killer's update does nothing; the destruction
    // falls entirely within the next one.
    world->step();
    k->victim = victim_ref;
    world->step();
    EXPECT_TRUE(k->seen_after_destroy);  // still there for the rest of the frame
    EXPECT_EQ(destroyed, 2);             // children go with it
    EXPECT_FALSE(victim_ref);            // references read empty, never dangle
    EXPECT_FALSE(child_ref);
    EXPECT_EQ(world->find("victim"), nullptr);
}

TEST_F(EngineTest, DelayedDestructionWaitsForScaledTime) {
    Probe* p = probe("p");
    Ref<Probe> ref(p);
    world->step();
    // The delay runs out at frame 30. After 29 frames the object must still exist, and after 31 it
    // must be gone, with one frame to spare for rounding.
    world->destroy(&p->entity(), 0.5f);
    world->step_frames(29);
    EXPECT_TRUE(ref);
    world->step_frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, StartRunsOnceTheFrameTheComponentIsFirstActive) {
    Entity* o = world->create_object("p");
    o->set_active(false);
    Probe* p = o->add_component<Probe>();
    // Adding a component to an inactive object postpones its awake, which then runs within
    // set_active(true) without waiting for a frame. Its start waits for the next step and comes in
    // the same frame as the first update.
    EXPECT_EQ(p->awakes, 0);
    world->step_frames(3);
    EXPECT_EQ(p->starts, 0);
    p->entity().set_active(true);
    EXPECT_EQ(p->awakes, 1);
    world->step();
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->updates, 1);
    // Switching the object off and on again must repeat neither awake nor start.
    p->entity().set_active(false);
    p->entity().set_active(true);
    world->step();
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->awakes, 1);
    p->set_enabled(false);
    world->step();
    // One update from the first active frame and one from the frame after the toggle; the frame
    // with the component disabled adds none.
    EXPECT_EQ(p->updates, 2);
}

TEST_F(EngineTest, TemplateCopiesRemapInnerReferencesAndKeepOuterOnes) {
    Entity* outside = world->create_object("outside");
    Probe* root = probe("template root");
    Probe* inner = probe("inner", &root->entity());
    // A reference to a component and one to an object, both pointing inside the copied tree, must
    // lead to their counterparts in the copy. The one to "outside" has no counterpart and must
    // keep its target.
    root->buddy = inner;
    root->target = &inner->entity();
    inner->target = outside;
    root->count = 5;
    root->secret = 9;
    Entity* copy = world->copy_object(root->entity(), Vec3{1, 2, 3}, Quat::identity());
    Probe* copy_root = copy->find_component<Probe>();
    Probe* copy_inner = copy->child(0)->find_component<Probe>();
    EXPECT_EQ(copy_root->buddy.get(), copy_inner);
    EXPECT_EQ(copy_root->target.get(), copy->child(0));
    EXPECT_EQ(copy_inner->target.get(), outside);
    EXPECT_EQ(copy_root->count, 5);
    EXPECT_EQ(copy_root->secret, 0);  // own state starts fresh
    EXPECT_EQ(copy->position(), (Vec3{1, 2, 3}));
    // The awake counter is not registered and so is not copied from the source: this 1 is the
    // copy's own awake.
    EXPECT_EQ(copy_root->awakes, 1);
}

TEST(TransformTest, AxesFollowTheLeftHandedConvention) {
    auto world = testing_support::quiet_world();
    Entity* o = world->create_object("o");
    // A yaw of 90 degrees turns forward from +z to +x and right from +x to -z, which is the
    // relation the next checks express through f.
    o->set_euler_angles({0, 90, 0});
    Vec3 f = o->forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    Vec3 r = o->right();
    EXPECT_NEAR(r.x, f.z, 1e-5);
    EXPECT_NEAR(r.z, -f.x, 1e-5);
    o->set_euler_angles({30, 0, 0});
    EXPECT_LT(o->forward().y, 0);  // positive pitch looks down
    Entity* child = world->create_object("child", o);
    child->set_local_position({0, 0, 2});
    Vec3 p = child->position();
    // With a pitch of 30 degrees, a child 2 units ahead lies at y = -2 sin 30 = -1 and z = 2 cos
    // 30 = sqrt(3). The inverse transform must return the local z of 2.
    EXPECT_NEAR(p.y, -1.0f, 1e-5);
    EXPECT_NEAR(p.z, std::sqrt(3.0f), 1e-5);
    Vec3 back = o->inverse_transform_point(p);
    EXPECT_NEAR(back.z, 2, 1e-5);
    // Angles survive the trip through a quaternion, and the yaw comes back as 200 rather than the
    // equivalent -160.
    Vec3 e = Quat::euler(10, 200, 30).euler_angles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 200, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(SceneTest, BackgroundLoadShowsProgressAndSwitchesAtTheEndOfAFrame) {
    auto world = testing_support::quiet_world();
    // The same scene is loaded again in the background, so its name cannot show that a switch took
    // place. The reference to the old player can: it empties when the old scene goes.
    world->load_scene_now("vitals_fixture");
    Ref<Entity> old_player(world->first_tagged("Player"));
    world->create_object("survivor")->set_parent(nullptr);
    // Marked to outlive the switch, unlike the player, which belongs to the scene.
    world->keep_across_scenes(world->find("survivor"));
    auto op = world->load_scene_async("vitals_fixture");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->done);
    world->step();
    // The first frame brings the load to 0.9 with the old scene still in play; the next one
    // switches, and only then are done and 1.0 reported.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->done);
    EXPECT_TRUE(old_player);
    world->step();
    EXPECT_TRUE(op->done);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_FALSE(old_player);
    EXPECT_NE(world->first_tagged("Player"), nullptr);
    EXPECT_NE(world->find("survivor"), nullptr);
    EXPECT_EQ(world->active_scene(), "vitals_fixture");
    EXPECT_EQ(world->active_scene_index(), 1);
}

TEST(SceneTest, UnknownAndEscapingSceneNamesAreRefused) {
    auto world = testing_support::quiet_world();
    // Names that are unknown, empty or try to leave the scene folder with ".." are refused by
    // returning false rather than throwing.
    for (const char* name : {"no such scene", "../build_list", "scenes/../x", ""}) {
        EXPECT_FALSE(world->load_scene(name)) << name;
    }
    EXPECT_FALSE(world->load_scene(99));
    // Four names and one index out of range, each logging exactly one error.
    EXPECT_EQ(world->log().count(LogLevel::error), 5u);
}

// The first member also becomes part of the scratch file's name and of the test's name, so it must
// be unique and, as GoogleTest demands, hold only letters, digits and underscores.
struct BadScene {
    const char* what;
    const char* json;
    const char* message;
};

class BadSceneTest : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadSceneTest, NamesTheFileTheObjectAndTheField) {
    auto world = testing_support::quiet_world();
    // A good scene is loaded first so that there is something in play which a failed load could
    // damage.
    world->load_scene_now("vitals_fixture");
    Ref<Entity> player(world->first_tagged("Player"));
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("sixtyhunts-bad-" + std::string(GetParam().what) + ".json");
    {
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the loader reads it.
        std::ofstream(file) << GetParam().json;
    }
    try {
        world->load_scene_file_now(file, "bad");
        // Reached only if the load did not throw. It records a failure and lets the test go on, so
        // the scratch file is still removed.
        ADD_FAILURE() << "loaded a bad scene";
    } catch (const SceneError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find(file.string()), std::string::npos) << msg;
        EXPECT_NE(msg.find(GetParam().message), std::string::npos) << msg;
    }
    // The scene in play is untouched.
    EXPECT_TRUE(player);
    std::filesystem::remove(file);
}

// Each scene has a single fault, from broken syntax to a value out of range. The nested case
// expects the path "A/B", not just "B", and the last one shows that the overrides of a template
// instance are held to the same field ranges as plain components.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneTest,
    ::testing::Values(
        BadScene{"syntax", R"({"objects": [)", "not valid JSON"},
        BadScene{"class", R"({"objects":[{"name":"A","components":[{"class":"Nope"}]}]})",
                 "object \"A\": unknown component class \"Nope\""},
        BadScene{"field",
                 R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"class":"Text","fields":{"txt":"x"}}]}]}]})",
                 "object \"A/B\": Text: unknown field \"txt\""},
        BadScene{"type",
                 R"({"objects":[{"name":"A","components":[{"class":"playercontroller","fields":{"hitpoints":"lots"}}]}]})",
                 "object \"A\": playercontroller.hitpoints: expected float, got a string"},
        BadScene{"path",
                 R"({"objects":[{"name":"A","components":[{"class":"playercontroller","fields":{"healthtext":"A/Missing"}}]}]})",
                 "playercontroller.healthtext: no object at path \"A/Missing\""},
        BadScene{"handler",
                 R"({"objects":[{"name":"A","components":[{"class":"Slider","fields":{"on_value_changed":[{"target":"A","handler":"nothing"}]}}]}]})",
                 "no handler \"nothing\" on \"A\""},
        BadScene{"key", R"({"objects":[{"name":"A","colour":"red"}]})", "unknown key \"colour\""},
        BadScene{"template",
                 R"({"objects":[{"name":"A","components":[{"class":"playercontroller","fields":{"Deadplayer":{"template":"../prefs"}}}]}]})",
                 "unknown template \"../prefs\""},
        BadScene{"float",
                 R"({"objects":[{"name":"A","components":[{"class":"playercontroller","fields":{"hitpoints":1e39}}]}]})",
                 "object \"A\": playercontroller.hitpoints: 1e+39 is out of float range"},
        BadScene{"rays",
                 R"({"objects":[{"name":"A","components":[{"class":"genericShooter","fields":{"projectilecount":2147483647}}]}]})",
                 "object \"A\": genericShooter.projectilecount: 2147483647 is outside the allowed range 1 to 64"},
        BadScene{"firer",
                 R"({"objects":[{"name":"A","components":[{"class":"HitscanFirer","fields":{"projectile_count":2147483647}}]}]})",
                 "HitscanFirer.projectile_count: 2147483647 is outside the allowed range 1 to 64"},
        BadScene{"override",
                 R"({"objects":[{"instance":"explosion","overrides":{"ParticleEmitter":{"max_particles":100000000}}}]})",
                 "ParticleEmitter.max_particles: 100000000 is outside the allowed range 0 to 10000"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace

namespace {

TEST(SceneTest, ReloadingTheCurrentSceneBuildsItAfresh) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("vitals_fixture");
    world->step();
    auto* pc = world->first_tagged("Player");
    Ref<Entity> old(pc);
    world->reload_scene();
    // A reload is carried out by the loop, not by the call, so frames must pass before the old
    // player is gone. Loading by index below works the same way.
    world->step_frames(2);
    EXPECT_FALSE(old);
    EXPECT_NE(world->first_tagged("Player"), nullptr);
    ASSERT_TRUE(world->load_scene(1));
    world->step_frames(2);
    EXPECT_EQ(world->active_scene(), "vitals_fixture");
}

TEST(PrefsInTheLoopTest, AChangeIsOnDiskAtTheEndOfTheFrame) {
    auto dir = std::filesystem::temp_directory_path() / "sixtyhunts-loop-prefs";
    // The folder name is fixed, so files left by an interrupted run would make the check that
    // nothing has been written yet fail.
    std::filesystem::remove_all(dir);
    auto world = testing_support::quiet_world();
    // Opening succeeds although neither the file nor its folder exists yet.
    ASSERT_TRUE(world->prefs().open(dir / "prefs.json"));
    world->prefs().set_int("money", 1512);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json"));
    world->step();
    engine::Log log;
    log.set_echo(false);
    // A second store opens the file from disk, because asking the world's own prefs would only
    // show the value held in memory.
    engine::Prefs reread(log);
    ASSERT_TRUE(reread.open(dir / "prefs.json"));
    EXPECT_EQ(reread.get_int("money"), 1512);
    std::filesystem::remove_all(dir);
}

}  // namespace
