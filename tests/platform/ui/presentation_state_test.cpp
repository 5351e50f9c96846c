// Presentation and input state without a window: audio playback timing, slider notifications,
// input edges, and the random generator's ranges.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/ui/labels.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// A frame is 1/60 s, so a one-second clip lasts 60 frames divided by the pitch: 60 at pitch 1, 30
// at pitch 2 and 120 at pitch 0.5.
TEST(AudioSourceTest, PlayingEndsAfterTheClipLengthOverPitchInScaledTime) {
    auto world = testing_support::quiet_world();
    AudioClip& clip = world->assets().add<AudioClip>("one second");
    clip.length = 1.0f;
    const std::pair<float, int> cases[] = {{1.0f, 60}, {2.0f, 30}, {0.5f, 120}};
    for (auto [pitch, frames] : cases) {
        AudioSource* s = world->create_object("s")->add_component<AudioSource>();
        world->step();
        s->clip = &clip;
        s->pitch = pitch;
        s->play();
        // Stop one frame short of the end, then go one frame past it (59 and 61 at pitch 1). The
        // exact last frame goes unchecked, so float rounding of the summed frame times cannot
        // decide the result.
        world->step_frames(frames - 1);
        EXPECT_TRUE(s->is_playing()) << pitch;
        world->step_frames(2);
        EXPECT_FALSE(s->is_playing()) << pitch;
    }
    AudioSource* frozen = world->create_object("frozen")->add_component<AudioSource>();
    world->step();
    frozen->clip = &clip;
    frozen->play();
    // At scale 0 the playback clock stands still: 200 frames are over three seconds of real time,
    // yet the one-second clip has not ended.
    world->set_time_scale(0);
    world->step_frames(200);
    EXPECT_TRUE(frozen->is_playing());
}

// Repeated shots each get their own pitch within the range, and every one plays its clip.
TEST(AudioSourceTest, RandomPitchStaysInItsRangeAndVaries) {
    auto world = testing_support::quiet_world();
    AudioClip& clip = world->assets().add<AudioClip>("shot");
    clip.length = 1.0f;
    AudioSource* s = world->create_object("s")->add_component<AudioSource>();
    world->step();
    // Both start outside 0.9 to 1.0, on the wrong side, so the first shot replaces each of them.
    float lowest = 2, highest = 0;
    for (int i = 0; i < 50; ++i) {
        play_at_random_pitch(*s, &clip, world->random(), 0.9f, 1.0f);
        EXPECT_EQ(s->clip, &clip);
        EXPECT_TRUE(s->is_playing());
        EXPECT_GE(s->pitch, 0.9f);
        EXPECT_LE(s->pitch, 1.0f);
        lowest = std::min(lowest, s->pitch);
        highest = std::max(highest, s->pitch);
    }
    // The pitches must spread over more than half of the 0.1 wide range; a fixed pitch would pass
    // the bounds checks above but give 0 here.
    EXPECT_GT(highest - lowest, 0.05f);
}

TEST(AudioSourceTest, OneShotsCountAsPlayingAndLoopsDoNotEnd) {
    auto world = testing_support::quiet_world();
    AudioClip& clip = world->assets().add<AudioClip>("click");
    clip.length = 0.1f;
    AudioSource* s = world->create_object("s")->add_component<AudioSource>();
    world->step();
    s->play_once(&clip);
    // The second shot overlaps the first instead of queueing behind it: 0.1 s is 6 frames, so both
    // are over after 7, where a queue would need 12.
    s->play_once(&clip);
    EXPECT_TRUE(s->is_playing());
    world->step_frames(7);
    EXPECT_FALSE(s->is_playing());
    s->clip = &clip;
    s->loop = true;
    s->play();
    // About sixteen lengths of the clip, so only looping can keep it playing.
    world->step_frames(100);
    EXPECT_TRUE(s->is_playing());
    // Deactivating the entity silences even a loop, and is_playing() reports it at once, with no
    // step between.
    s->entity().set_active(false);
    EXPECT_FALSE(s->is_playing());
}

// Holds and releases are requests that the next step turns into state, so each change is followed
// by a step before it is read. The down edge lasts that one step while the held state stays on.
TEST(InputTest, ButtonsGoDownForExactlyOneFrame) {
    auto world = testing_support::quiet_world();
    Input& in = world->input();
    in.hold_button("Jump");
    world->step();
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_TRUE(in.button_down("Jump"));
    world->step();
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_FALSE(in.button_down("Jump"));
    in.release_button("Jump");
    world->step();
    EXPECT_FALSE(in.button("Jump"));
    EXPECT_TRUE(in.button_up("Jump"));
    // A tap shows for one frame even though it is released at once.
    in.press_key("Escape");
    world->step();
    EXPECT_TRUE(in.key_down("Escape"));
    world->step();
    EXPECT_FALSE(in.key("Escape"));
}

// An axis reads as raw value times sensitivity, here 0.5 * 60 = 30, with no step needed. A held
// button does need a step before it shows. Controls start visible and swipe-in starts off.
TEST(TouchControlsTest, AxesScaleBySensitivityAndControlsHaveVisibility) {
    auto world = testing_support::quiet_world();
    TouchControls& t = world->touch();
    t.set_axis_raw("HorizontalFreeLook", 0.5f);
    t.set_sensitivity("HorizontalFreeLook", 60);
    EXPECT_FLOAT_EQ(t.axis("HorizontalFreeLook"), 30);
    EXPECT_TRUE(t.visible("Shoot"));
    t.set_visible("Shoot", false);
    EXPECT_FALSE(t.visible("Shoot"));
    EXPECT_FALSE(t.swipe_in("FreeLookTouchPad"));
    t.set_swipe_in("FreeLookTouchPad", true);
    EXPECT_TRUE(t.swipe_in("FreeLookTouchPad"));
    t.hold("Shoot");
    world->step();
    EXPECT_TRUE(t.button("Shoot"));
    EXPECT_TRUE(t.button_down("Shoot"));
}

TEST(SliderTest, ValueIsClampedAndChangesNotifyOnce) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("vitals_fixture");
    world->step();
    Entity* page = world->find_path("HUD/Pause menu/Options");
    Slider* volume = page->find_child("Volume")->find_component<Slider>();
    // The scene ties this slider to the "audio" preference, which receives the clamped 1 and not
    // the 7 asked for.
    volume->set_value(7);
    EXPECT_FLOAT_EQ(volume->value(), 1);
    EXPECT_FLOAT_EQ(world->prefs().get_float("audio"), 1);
    // Write a marker straight to the store: the slider still holds 1, so any notification would
    // overwrite 0.3 and be noticed.
    world->prefs().set_float("audio", 0.3f);
    volume->set_value(1);  // unchanged: no notification
    EXPECT_FLOAT_EQ(world->prefs().get_float("audio"), 0.3f);
    volume->set_value_quietly(0.2f);
    EXPECT_FLOAT_EQ(world->prefs().get_float("audio"), 0.3f);
    EXPECT_FLOAT_EQ(volume->value(), 0.2f);
}

TEST(RandomTest, RangesHoldTheirBounds) {
    Random r(5);
    bool saw_lo = false, saw_hi_minus_one = false;
    for (int i = 0; i < 10000; ++i) {
        // The integer range leaves out its upper bound, giving 300 to 304, while the float range
        // below may return both ends.
        int v = r.range(300, 305);
        ASSERT_GE(v, 300);
        ASSERT_LT(v, 305);
        saw_lo |= v == 300;
        saw_hi_minus_one |= v == 304;
        float f = r.range(0.2f, 0.6f);
        ASSERT_GE(f, 0.2f);
        ASSERT_LE(f, 0.6f);
        ASSERT_LE(r.inside_unit_sphere().length(), 1.0001f);
        // The lengths get a small tolerance because rounding can leave a unit vector slightly off
        // 1.
        ASSERT_NEAR(r.on_unit_sphere().length(), 1.0f, 1e-4f);
    }
    EXPECT_TRUE(saw_lo && saw_hi_minus_one);
    // An empty range returns its lower bound.
    EXPECT_EQ(r.range(4, 4), 4);
    // Equal seeds must give equal sequences, draw by draw.
    Random a(9), b(9);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
}

}  // namespace
