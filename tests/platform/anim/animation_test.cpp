// The clip animation player: how long clips play at their speed, cross-fades, curves and events.
#include "platform/anim/animation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/render/mesh_renderer.h"
#include "support/test_world.h"

namespace {

using namespace engine;

class EventProbe : public Component {
public:
    static void describe(ClassBuilder<EventProbe>& b) { b.handler("Hit", &EventProbe::hit); }
    void hit() { ++hits; }
    int hits = 0;
};

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<EventProbe>("EventProbe");
        AnimationClip& fire = world->assets().add<AnimationClip>("fire");
        fire.length = 0.5f;
        fire.events.push_back({0.9f, "Hit"});  // 0.45 s in
        fire.curves.push_back({"model", "position.z", {{0, 0}, {0.25f, -0.1f}, {0.5f, 0}}});
        AnimationClip& idle = world->assets().add<AnimationClip>("idle");
        idle.length = 1.0f;
        idle.loop = true;
        Entity* weapon = world->create_object("weapon");
        world->create_object("model", weapon);
        probe = weapon->add_component<EventProbe>();
        anim = weapon->add_component<Animation>();
        anim->clips = {&fire, &idle};
        anim->awake();  // states follow the clip list set after creation
        world->step();
    }
    std::unique_ptr<World> world;
    Animation* anim = nullptr;
    EventProbe* probe = nullptr;
};

TEST_F(AnimationTest, AClipPlaysForItsLengthOverItsSpeed) {
    const std::pair<float, int> cases[] = {{1.0f, 30}, {2.0f, 15}, {0.5f, 60}};
    for (auto [speed, frames] : cases) {
        anim->state("fire")->speed = speed;
        ASSERT_TRUE(anim->play("fire"));
        world->step_frames(frames - 1);
        EXPECT_TRUE(anim->is_playing()) << speed;
        EXPECT_TRUE(anim->is_playing("fire"));
        world->step_frames(2);
        EXPECT_FALSE(anim->is_playing()) << speed;
    }
    EXPECT_FALSE(anim->play("missing"));
}

// Two kinds' walks share the name their players know them by; each player plays its own.
TEST_F(AnimationTest, AClipIsPlayedByTheNameItsPlayerListsItUnder) {
    AnimationClip& ogre = world->assets().add<AnimationClip>("ogre_walk");
    ogre.state_name = "walk";
    ogre.length = 1.0f;
    AnimationClip& rat = world->assets().add<AnimationClip>("rat_walk");
    rat.state_name = "walk";
    rat.length = 0.5f;
    Entity* a = world->create_object("ogre");
    Entity* b = world->create_object("rat");
    auto* ogre_anim = a->add_component<Animation>();
    auto* rat_anim = b->add_component<Animation>();
    ogre_anim->clips = {&ogre};
    rat_anim->clips = {&rat};
    ogre_anim->awake();
    rat_anim->awake();
    ASSERT_TRUE(ogre_anim->play("walk"));
    ASSERT_TRUE(rat_anim->play("walk"));
    EXPECT_EQ(ogre_anim->state("walk")->clip, &ogre);
    EXPECT_EQ(rat_anim->state("walk")->clip, &rat);
    EXPECT_EQ(ogre_anim->state("ogre_walk"), nullptr);
    world->step_frames(40);  // two thirds of a second
    EXPECT_TRUE(ogre_anim->is_playing("walk"));
    EXPECT_FALSE(rat_anim->is_playing("walk"));
}

TEST_F(AnimationTest, LoopingClipsPlayUntilStopped) {
    anim->play("idle");
    world->step_frames(200);
    EXPECT_TRUE(anim->is_playing("idle"));
    anim->stop();
    EXPECT_FALSE(anim->is_playing());
}

TEST_F(AnimationTest, CrossFadeHandsOverAndTheOldClipEndsAfterTheFade) {
    anim->play("idle");
    world->step_frames(10);
    anim->cross_fade("fire");
    EXPECT_EQ(anim->current(), "fire");
    world->step_frames(6);
    EXPECT_TRUE(anim->is_playing("idle"));
    world->step_frames(14);  // 0.3 s of fade
    EXPECT_FALSE(anim->is_playing("idle"));
    EXPECT_TRUE(anim->is_playing("fire"));
}

TEST_F(AnimationTest, CurvesPoseChildrenAndEventsCallHandlers) {
    anim->play("fire");
    world->step_frames(15);
    EXPECT_NEAR(world->find_path("weapon/model")->local_position().z, -0.1f, 0.01f);
    EXPECT_EQ(probe->hits, 0);
    world->step_frames(16);
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(AnimationTest, FrozenTimeHoldsTheClip) {
    anim->play("fire");
    world->set_time_scale(0);
    world->step_frames(100);
    EXPECT_TRUE(anim->is_playing("fire"));
}

}  // namespace

namespace {

TEST_F(AnimationTest, AnimateOnlyWhileVisibleKeepsTimeButHoldsThePose) {
    auto* mesh = world->find_path("weapon/model")->add_component<MeshRenderer>();
    anim->animate_only_while_visible = true;
    mesh->set_visible(false);
    world->step();  // the renderer keeps no camera here, so the model stays unseen
    anim->play("fire");
    world->step_frames(15);
    EXPECT_FLOAT_EQ(world->find_path("weapon/model")->local_position().z, 0.0f);
    EXPECT_NEAR(anim->state("fire")->time, 0.25f, 0.01f);
}

}  // namespace

namespace {

TEST_F(AnimationTest, AnUnknownClipIsWarnedAboutOnceAndNeverPlays) {
    EXPECT_FALSE(anim->play("missing"));
    EXPECT_FALSE(anim->cross_fade("missing"));
    EXPECT_FALSE(anim->is_playing("missing"));
    EXPECT_EQ(anim->state("missing"), nullptr);
    EXPECT_EQ(world->log().count(LogLevel::warning), 1u);
    EXPECT_TRUE(world->log().contains("no clip \"missing\""));
}

}  // namespace

namespace {

// Switching the player off, by its object or by the component, stops every clip: nothing counts
// as playing while it is off and nothing carries on when it is back.
TEST_F(AnimationTest, ASwitchedOffPlayerStopsItsClipsAndDoesNotResume) {
    struct Case {
        const char* how;
        void (*set_on)(Animation&, bool);
    };
    const Case cases[] = {
        {"object", [](Animation& a, bool on) { a.entity().set_active(on); }},
        {"component", [](Animation& a, bool on) { a.set_enabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        anim->play("fire");
        world->step_frames(10);
        ASSERT_TRUE(anim->is_playing("fire"));
        c.set_on(*anim, false);
        EXPECT_FALSE(anim->is_playing());
        world->step_frames(5);
        EXPECT_FALSE(anim->is_playing());
        c.set_on(*anim, true);
        EXPECT_FALSE(anim->is_playing());
        world->step_frames(5);
        EXPECT_FALSE(anim->is_playing());
        EXPECT_EQ(probe->hits, 0);  // the cut clip's event never comes
        // Played again, the clip runs its whole length from the start.
        anim->play("fire");
        world->step_frames(29);
        EXPECT_TRUE(anim->is_playing("fire"));
        world->step_frames(2);
        EXPECT_FALSE(anim->is_playing());
        probe->hits = 0;
    }
}

TEST_F(AnimationTest, APlayerThatPlaysAutomaticallyRestartsItsDefaultClipWhenBack) {
    anim->clip = anim->state("idle")->clip;
    anim->play_automatically = true;
    anim->play("fire");
    world->step_frames(5);
    anim->entity().set_active(false);
    EXPECT_FALSE(anim->is_playing());
    anim->entity().set_active(true);
    EXPECT_TRUE(anim->is_playing("idle"));
    EXPECT_FALSE(anim->is_playing("fire"));
    EXPECT_FLOAT_EQ(anim->state("idle")->time, 0.0f);
}

// Runs an action once, from its per-frame step.
class Once : public Component {
public:
    static void describe(ClassBuilder<Once>&) {}
    void update() override {
        if (action) std::exchange(action, nullptr)();
    }
    std::function<void()> action;
};

// A clip played in the frame its object is first switched on keeps step with the same clip played
// at the same moment on a player that has been running, whether inside a frame or between two; a
// clip played while the object was still off starts when the object is switched on.
TEST_F(AnimationTest, AClipPlayedAsItsObjectIsSwitchedOnKeepsStepWithARunningOne) {
    world->registry().add<Once>("Once");
    auto* once = world->create_object("once")->add_component<Once>();
    for (const char* when : {"inside a frame", "between frames", "while off"}) {
        SCOPED_TRACE(when);
        const std::string how = when;
        Entity* arm = world->create_object("arm");
        arm->set_active(false);
        auto* fresh = arm->add_component<Animation>();
        fresh->clips = anim->clips;  // its states are made when the object is first switched on
        world->step_frames(3);
        if (how == "inside a frame") {
            once->action = [&] {
                arm->set_active(true);
                fresh->play("fire");
                anim->play("fire");
            };
            world->step();  // plays both; the new player catches up when its first frame starts
        } else if (how == "between frames") {
            arm->set_active(true);
            fresh->play("fire");
            anim->play("fire");
        } else {
            arm->set_active(true);
            arm->set_active(false);  // before its first frame
            once->action = [&] { fresh->play("fire"); };
            world->step_frames(3);
            arm->set_active(true);
            anim->play("fire");
        }
        for (int frame = 1; frame <= 31; ++frame) {
            world->step();
            ASSERT_EQ(fresh->is_playing(), anim->is_playing()) << frame;
            ASSERT_FLOAT_EQ(fresh->state("fire")->time, anim->state("fire")->time) << frame;
        }
        EXPECT_FALSE(fresh->is_playing());
    }
}

}  // namespace

namespace {

// A looping clip at a speed that no repeated subtraction can bring back into its length, forward
// and backward, ends each frame inside the clip instead of hanging the frame.
TEST_F(AnimationTest, ALoopingClipAtAHugeSpeedStaysInsideItsLength) {
    for (float speed : {1e30f, -1e30f, 3.4e38f, 12345.678f}) {
        anim->state("idle")->speed = speed;
        ASSERT_TRUE(anim->play("idle"));
        world->step_frames(3);
        float t = anim->state("idle")->time;
        EXPECT_GE(t, 0.0f) << speed;
        EXPECT_LT(t, 1.0f) << speed;
        EXPECT_TRUE(anim->is_playing("idle")) << speed;
    }
}

}  // namespace
