// Tweens driven through the headless engine loop: moves in world and local space, the easing on
// the way, zero durations, frozen time, replacement, destroyed objects, completions and UI
// rectangles that fly onto another element.
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include "platform/ui/layout.h"
#include "platform/ui/rect.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using namespace engine::tween;

// Runs tweens by stepping a headless world in frames of a sixtieth of a second, then compares
// positions, scales and completions with values worked out from the frame count. TweenTest
// supplies a box carrying a TweenProbe, and notifying() builds options that report to that probe
// when a tween completes. RectTweenTest adds a canvas with a counter and an icon, and compares
// where the layout draws the two. Several tests also count log warnings and errors, so an
// unexpected message fails them.
class TweenProbe : public Component {
public:
    static void describe(ClassBuilder<TweenProbe>& b) {
        // The options find the handler by this string, so it must match the one notifying() sets.
        b.handler("Arrived", &TweenProbe::arrived);
    }
    void arrived() {
        ++calls;
        // Reads the probe's own object, so it tells where a tween ended only when the box is what
        // moved.
        at_call = entity().position();
    }
    int calls = 0;
    Vec3 at_call;
};

// Sixty steps make one second, so a one-second tween is a quarter done after 15 steps and half
// done after 30.
constexpr float frame = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<TweenProbe>("TweenProbe");
        box = world->create_object("box");
        probe = box->add_component<TweenProbe>();
        // Runs one whole frame, so the tests begin with an object that is no longer new.
        world->step();
    }
    // Linear by default, which makes the expected positions plain fractions of the distance.
    TweenOptions notifying(std::string ease = "linear") {
        TweenOptions o;
        o.ease = std::move(ease);
        o.notify = probe;
        o.handler = "Arrived";
        return o;
    }
    size_t warnings() const { return world->log().count(LogLevel::warning); }
    size_t errors() const { return world->log().count(LogLevel::error); }

    std::unique_ptr<World> world;
    Entity* box = nullptr;
    TweenProbe* probe = nullptr;
};

TEST_F(TweenTest, AMoveFollowsItsCurveAndArrivesOnTime) {
    // The second number is the curve's value at a quarter of the time. Over a distance of 8,
    // easeInOutExpo should stand at 8 * 0.015625 = 0.125 after 15 frames.
    const std::pair<const char*, float> cases[] = {
        {"linear", 0.25f}, {"easeInOutExpo", 0.015625f}, {"easeOutBounce", 0.4726562f}};
    for (auto [ease, at_quarter] : cases) {
        // The cases share one box and one probe, so both are put back before each move.
        box->set_position({0, 0, 0});
        probe->calls = 0;
        TweenId id = move_to(*box, {8, 0, 0}, 1.0f, notifying(ease));
        ASSERT_NE(id, 0u);
        world->step_frames(15, frame);
        EXPECT_NEAR(box->position().x, 8 * at_quarter, 1e-4) << ease;
        // 15 + 44 = 59 frames, one short of the second: the tween must still be running and must
        // not have notified.
        world->step_frames(44, frame);
        EXPECT_TRUE(running(*world, id)) << ease;
        EXPECT_EQ(probe->calls, 0) << ease;
        // The sixtieth frame has to finish the move. Rounding in sixty additions of 1/60 must not
        // push the end into another frame.
        world->step(frame);
        EXPECT_FALSE(running(*world, id)) << ease;
        // Exact, so the last frame must put the object on the target and not merely near it.
        EXPECT_EQ(box->position(), (Vec3{8, 0, 0})) << ease;
        EXPECT_EQ(probe->calls, 1) << ease;
        // The handler ran once the object stood at the target.
        EXPECT_EQ(probe->at_call, (Vec3{8, 0, 0})) << ease;
        world->step_frames(30, frame);
        EXPECT_EQ(probe->calls, 1) << ease;
    }
    EXPECT_EQ(warnings() + errors(), 0u);
}

// Starts a one-second move from its update in the given frame.
class StartsAMove : public Component {
public:
    static void describe(ClassBuilder<StartsAMove>&) {}
    void update() override {
        // The equality holds in a single frame, so the move is not started again by later updates.
        if (world().frame_count() == at_frame) move_to(entity(), {0, 0, 6}, 1.0f);
    }
    int64_t at_frame = 0;
};

TEST_F(TweenTest, ATweenBegunInsideAFrameCountsFromThatFramesTime) {
    world->registry().add<StartsAMove>("StartsAMove");
    auto* starter = box->add_component<StartsAMove>();
    // Names the frame that the next step runs, so the move begins inside that step's update.
    starter->at_frame = world->frame_count() + 1;
    world->step(frame);
    // The frame it began in adds nothing.
    EXPECT_EQ(box->position(), (Vec3{0, 0, 0}));
    // Counted from the frame after the start: 30 of 60 frames give half of 6.
    world->step_frames(30, frame);
    EXPECT_NEAR(box->position().z, 3, 1e-4);
    world->step_frames(29, frame);
    EXPECT_TRUE(tweening(*box));
    world->step(frame);
    EXPECT_FALSE(tweening(*box));
    EXPECT_EQ(box->position(), (Vec3{0, 0, 6}));
}

TEST_F(TweenTest, WorldAndLocalTargetsUnderAMovedParent) {
    Entity* parent = world->create_object("parent");
    parent->set_position({10, 0, 0});
    box->set_parent(parent, false);
    // Without a space in the options the target is in world space. Under a parent at x = 10, world
    // {0, 2, 0} is local {-10, 2, 0}.
    move_to(*box, {0, 2, 0}, 0.5f);
    world->step_frames(30, frame);
    EXPECT_NEAR(distance(box->position(), {0, 2, 0}), 0, 1e-5);
    EXPECT_NEAR(distance(box->local_position(), {-10, 2, 0}), 0, 1e-5);

    TweenOptions local;
    local.space = Space::local;
    // The same parent makes local {1, 0, 0} world {11, 0, 0}.
    move_to(*box, {1, 0, 0}, 0.5f, local);
    world->step_frames(30, frame);
    EXPECT_NEAR(distance(box->local_position(), {1, 0, 0}), 0, 1e-5);
    EXPECT_NEAR(distance(box->position(), {11, 0, 0}), 0, 1e-5);
}

TEST_F(TweenTest, ZeroDurationArrivesAtTheEndOfItsFrameEvenWithTimeFrozen) {
    world->set_time_scale(0);
    int callbacks = 0;
    TweenOptions o = notifying();
    // The handler and the callback are both set, and each must run exactly once.
    o.on_done = [&] { ++callbacks; };
    move_to(*box, {3, 4, 5}, 0, o);
    // Not before the frame's presentation step.
    EXPECT_EQ(box->position(), (Vec3{0, 0, 0}));
    world->step(frame);
    EXPECT_EQ(box->position(), (Vec3{3, 4, 5}));
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(callbacks, 1);
    world->step_frames(5, frame);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(TweenTest, FrozenTimeHoldsATweenAndItResumesAfter) {
    // One started before the freeze, one started while frozen.
    Entity* other = world->create_object("other");
    move_to(*box, {6, 0, 0}, 1.0f);
    world->step_frames(30, frame);
    EXPECT_NEAR(box->position().x, 3, 1e-4);
    world->set_time_scale(0);
    move_to(*other, {0, 0, 6}, 1.0f);
    // Two seconds of frames, longer than either tween, yet neither may advance or complete.
    world->step_frames(120, frame);
    EXPECT_NEAR(box->position().x, 3, 1e-4);
    EXPECT_EQ(other->position(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(tweening(*box));
    EXPECT_TRUE(tweening(*other));
    world->set_time_scale(1);
    // The box now has 30 + 30 running frames and is done. The other has only these 30, so it is
    // halfway to 6.
    world->step_frames(30, frame);
    EXPECT_EQ(box->position(), (Vec3{6, 0, 0}));
    EXPECT_NEAR(other->position().z, 3, 1e-4);
    world->step_frames(30, frame);
    EXPECT_EQ(other->position(), (Vec3{0, 0, 6}));
    EXPECT_FALSE(tweening(*box));
    EXPECT_FALSE(tweening(*other));
}

TEST_F(TweenTest, ANewMoveReplacesTheOneInFlightAndAScaleRunsBesideIt) {
    TweenId first = move_to(*box, {10, 0, 0}, 1.0f, notifying());
    world->step_frames(30, frame);
    float x = box->position().x;
    int second_done = 0;
    TweenOptions o;
    o.on_done = [&] { ++second_done; };
    TweenId second = move_to(*box, {0, 10, 0}, 0.5f, o);
    TweenId grow = scale_to(*box, {2, 2, 2}, 0.5f);
    // Checked before any step: the replacement takes effect inside the move_to call.
    EXPECT_FALSE(running(*world, first));
    EXPECT_TRUE(running(*world, second));
    world->step_frames(30, frame);
    // The second starts from where the first had got to.
    EXPECT_NEAR(distance(box->position(), {0, 10, 0}), 0, 1e-5);
    // The first move should have reached about 5 when it was replaced, which proves it was really
    // under way.
    EXPECT_GT(x, 4.0f);
    EXPECT_EQ(box->local_scale(), (Vec3{2, 2, 2}));
    EXPECT_FALSE(running(*world, grow));
    // Runs well past the moment when the first move would have ended, so a late completion would
    // show in the probe's count.
    world->step_frames(60, frame);
    // The replaced one never completes.
    EXPECT_EQ(probe->calls, 0);
    EXPECT_EQ(second_done, 1);
    EXPECT_EQ(box->position(), (Vec3{0, 10, 0}));
}

TEST_F(TweenTest, CancelledTweensStopWhereTheyAreWithoutCompleting) {
    TweenId id = move_to(*box, {10, 0, 0}, 1.0f, notifying());
    // Notifies the same probe, so the final count of zero covers both tweens.
    scale_to(*box, {3, 3, 3}, 1.0f, notifying());
    world->step_frames(30, frame);
    cancel(*world, id);
    Vec3 held = box->position();
    world->step_frames(10, frame);
    EXPECT_EQ(box->position(), held);
    // Cancelling by id ended only the move; the scale is still running until cancel_tweens ends
    // whatever the object has left.
    EXPECT_TRUE(tweening(*box));
    cancel_tweens(*box);
    Vec3 scale_held = box->local_scale();
    world->step_frames(60, frame);
    EXPECT_EQ(box->local_scale(), scale_held);
    EXPECT_EQ(probe->calls, 0);
}

TEST_F(TweenTest, AnObjectDestroyedMidwayEndsItsTweenQuietly) {
    // The completion handler sits on another object, which outlives the moved one.
    Entity* moved = world->create_object("moved");
    int callbacks = 0;
    TweenOptions o = notifying();
    o.on_done = [&] { ++callbacks; };
    TweenId id = move_to(*moved, {5, 0, 0}, 1.0f, o);
    world->step_frames(20, frame);
    // Destroyed after 20 of its 60 frames; the steps that follow go beyond the time it would have
    // arrived.
    world->destroy(moved);
    world->step_frames(60, frame);
    EXPECT_FALSE(running(*world, id));
    // The system must drop its entry too, not just stop reporting the id as running.
    EXPECT_EQ(world->system<TweenSystem>()->count(), 0u);
    EXPECT_EQ(probe->calls, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(warnings() + errors(), 0u);
}

TEST_F(TweenTest, ACompletionMayStartTheNextLeg) {
    int legs = 0;
    TweenOptions o;
    // The callback holds o by reference and passes it on to the next leg, so o has to outlive the
    // stepping below.
    o.on_done = [&] {
        ++legs;
        // The first leg ends at {0, 0, 1} and starts one to {0, 1, 0}, which starts one to {0, 2,
        // 0}. The third completion makes legs 3 and starts nothing.
        if (legs < 3) move_to(*box, {0, static_cast<float>(legs), 0}, 0.1f, o);
    };
    move_to(*box, {0, 0, 1}, 0.1f, o);
    world->step_frames(60, frame);
    EXPECT_EQ(legs, 3);
    EXPECT_EQ(box->position(), (Vec3{0, 2, 0}));
}

TEST_F(TweenTest, AnUnknownCurveWarnsOnceAndMovesLinearly) {
    move_to(*box, {4, 0, 0}, 1.0f, notifying("easeInOutWobble"));
    // Half of 4 after half the time shows the straight line that stands in for the unknown curve.
    world->step_frames(30, frame);
    EXPECT_NEAR(box->position().x, 2, 1e-4);
    // Uses the same unknown name again, yet the warning count must stay at one.
    scale_to(*box, {2, 2, 2}, 1.0f, notifying("easeInOutWobble"));
    EXPECT_EQ(warnings(), 1u);
    EXPECT_TRUE(world->log().contains("no easing curve named \"easeInOutWobble\""));
}

TEST_F(TweenTest, AMissingHandlerIsAnErrorAtTheStartAndTheMoveStillRuns) {
    TweenOptions o = notifying();
    // Misspelled on purpose, to name a handler that TweenProbe does not declare.
    o.handler = "Arived";
    move_to(*box, {1, 0, 0}, 0.1f, o);
    EXPECT_TRUE(world->log().contains("TweenProbe has no handler \"Arived\""));
    world->step_frames(10, frame);
    EXPECT_EQ(box->position(), (Vec3{1, 0, 0}));
    // Still one after the move has finished, so the completion does not report the missing handler
    // a second time.
    EXPECT_EQ(errors(), 1u);
}

TEST_F(TweenTest, ATargetThatIsNotANumberIsRefused) {
    // An id of 0 means that no tween was started.
    EXPECT_EQ(move_to(*box, {std::nanf(""), 0, 0}, 1.0f), 0u);
    EXPECT_EQ(warnings(), 1u);
    world->step(frame);
    EXPECT_EQ(box->position(), (Vec3{0, 0, 0}));
}

// A canvas with a coin counter in the top left corner and a coin icon in the middle of a panel.
class RectTweenTest : public TweenTest {
protected:
    void SetUp() override {
        // Has to come first, as it creates the world that the rest builds on.
        TweenTest::SetUp();
        Entity* canvas = world->create_object("Canvas");
        canvas->add_component<Canvas>();
        counter = world->create_object("Coins", canvas);
        UiRect* c = counter->add_component<UiRect>();
        c->anchor_min = c->anchor_max = {0, 1};
        c->pivot = {0, 1};
        c->position = {20, -20};
        c->size = {200, 60};
        Entity* panel = world->create_object("Panel", canvas);
        UiRect* p = panel->add_component<UiRect>();
        // The offset panel gives the icon a different parent rectangle from the counter's, so
        // copying the counter's position into the icon would not bring the two together.
        p->position = {100, -50};
        p->size = {600, 400};
        icon = world->create_object("Coin", panel);
        icon_rect = icon->add_component<UiRect>();
        icon_rect->size = {64, 64};
        world->step();
    }
    // Where the layout draws an element on that screen: its pivot's place in pixels.
    Vec2 drawn(const Entity& o, Vec2 screen) const {
        // Laid out afresh on each call, so the answer reflects the positions as they are now.
        UiLayout layout = layout_ui(*world, screen);
        // An element with a UiRect is placed by its pivot, others by their centre. The counter,
        // 200 by 60 with pivot {0, 1}, gives its minimum corner plus {0, 60} at a canvas scale of
        // 1.
        for (const UiElement& e : layout.elements) {
            if (e.object == &o)
                return e.rect.min +
                       scale(e.rect.size(), e.layout ? e.layout->pivot : Vec2{0.5f, 0.5f});
        }
        // Marks the test as failed but lets it go on, so the value returned next is only a filler.
        ADD_FAILURE() << "not laid out";
        return {};
    }
    Entity* counter = nullptr;
    Entity* icon = nullptr;
    UiRect* icon_rect = nullptr;
};

TEST_F(RectTweenTest, ACoinFliesOntoTheCounterOnAnyScreen) {
    for (Vec2 screen : {Vec2{0, 0}, Vec2{1280, 720}, Vec2{2340, 1080}, Vec2{1024, 768}}) {
        set_ui_screen(*world, screen);
        // A screen of zero size is expected to behave as 1280 by 720, so the result is measured
        // there.
        Vec2 measured = screen.x > 0 ? screen : Vec2{1280, 720};
        // Back to the start, as the previous screen's flight left the icon on the counter.
        icon_rect->position = {0, 0};
        ASSERT_NE(move_rect_over(*icon_rect, *counter, 1.0f, notifying("easeInOutExpo")), 0u);
        world->step_frames(60, frame);
        Vec2 at = drawn(*icon, measured), aim = drawn(*counter, measured);
        EXPECT_NEAR(at.x, aim.x, 1e-2) << measured.x;
        EXPECT_NEAR(at.y, aim.y, 1e-2) << measured.x;
    }
    // One completion for each of the four screens. The probe sits on the box, which these tweens
    // do not move.
    EXPECT_EQ(probe->calls, 4);
}

TEST_F(RectTweenTest, ARectangleMovesToAnOffsetAndFollowsAMovingTarget) {
    move_rect_to(*icon_rect, {40, 30}, 0.5f);
    world->step_frames(15, frame);
    // 15 of 30 frames, linear: half of 40.
    EXPECT_NEAR(icon_rect->position.x, 20, 1e-3);
    world->step_frames(15, frame);
    EXPECT_EQ(icon_rect->position, (Vec2{40, 30}));

    move_rect_over(*icon_rect, *counter, 1.0f);
    world->step_frames(30, frame);
    // The target moves halfway through the flight. The icon must end over its new place, so the
    // end point cannot be fixed when the tween starts.
    counter->find_component<UiRect>()->position = {300, -100};
    world->step_frames(30, frame);
    Vec2 at = drawn(*icon, {1280, 720}), aim = drawn(*counter, {1280, 720});
    EXPECT_NEAR(at.x, aim.x, 1e-2);
    EXPECT_NEAR(at.y, aim.y, 1e-2);
}

TEST_F(RectTweenTest, ARectangleOutsideACanvasIsRefused) {
    // Created without a parent, so no canvas lies above it, while the counter does have one.
    Entity* loose = world->create_object("loose");
    UiRect* r = loose->add_component<UiRect>();
    EXPECT_EQ(move_rect_over(*r, *counter, 1.0f), 0u);
    EXPECT_TRUE(world->log().contains("must both lie under a canvas"));
}

}  // namespace
