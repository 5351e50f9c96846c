// The clip animation player: how long clips play at their speed, cross-fades, curves and events.
#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/mesh_renderer.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// Counts how often the clip's event reaches a component. The handler is registered under the
// string "Hit", and the clip's event carries that same string, so the two must stay equal for the
// count to move.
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
        // Key times here are seconds, unlike the event's time, which is a fraction of the length.
        // The path "model" is relative to the object that holds the Animation, so the curve moves
        // weapon/model.
        fire.curves.push_back({"model", "position.z", {{0, 0}, {0.25f, -0.1f}, {0.5f, 0}}});
        AnimationClip& idle = world->assets().add<AnimationClip>("idle");
        idle.length = 1.0f;
        idle.loop = true;
        GameObject* weapon = world->create_object("weapon");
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
    // Frames expected at 60 per second: 0.5 s / speed * 60, so speed 2 gives 0.25 s, or 15 frames.
    const std::pair<float, int> cases[] = {{1.0f, 30}, {2.0f, 15}, {0.5f, 60}};
    for (auto [speed, frames] : cases) {
        anim->state("fire")->speed = speed;
        ASSERT_TRUE(anim->play("fire"));
        // Checking one frame before and one frame after the computed end leaves room for rounding
        // in the summed frame times.
        world->step_frames(frames - 1);
        EXPECT_TRUE(anim->is_playing()) << speed;
        EXPECT_TRUE(anim->is_playing("fire"));
        world->step_frames(2);
        EXPECT_FALSE(anim->is_playing()) << speed;
    }
    EXPECT_FALSE(anim->play("missing"));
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
    // Six frames are 0.1 s, still inside the fade, so both clips play although current() already
    // names the new one.
    world->step_frames(6);
    EXPECT_TRUE(anim->is_playing("idle"));
    world->step_frames(14);  // 0.3 s of fade
    EXPECT_FALSE(anim->is_playing("idle"));
    // Twenty frames after the cross-fade, about 0.33 s, the 0.5 s clip has not yet reached its own
    // end.
    EXPECT_TRUE(anim->is_playing("fire"));
}

TEST_F(AnimationTest, CurvesPoseChildrenAndEventsCallHandlers) {
    anim->play("fire");
    // Fifteen frames are 0.25 s, exactly the curve's middle key, and still short of the event at
    // 0.45 s (frame 27).
    world->step_frames(15);
    EXPECT_NEAR(world->find_path("weapon/model")->local_position().z, -0.1f, 0.01f);
    EXPECT_EQ(probe->hits, 0);
    // Frame 31 lies past the clip's end at frame 30, so this also shows that the event fires once
    // and is not lost or repeated when the clip finishes.
    world->step_frames(16);
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(AnimationTest, FrozenTimeHoldsTheClip) {
    anim->play("fire");
    world->set_time_scale(0);
    // At normal speed 100 frames would be about 1.67 s, more than three times the clip's length.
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
    // At 0.25 s the curve would put the model at -0.1, so a z of 0 proves that the pose was held
    // while the clip's time went on.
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
    // The count covers all four calls above, so repeated requests for the same name add no further
    // warnings.
    EXPECT_EQ(world->log().count(LogLevel::warning), 1u);
    EXPECT_TRUE(world->log().contains("no clip \"missing\""));
}

}  // namespace
