// The small world behaviours through the engine loop: the emission pulse on the object's own
// material, the random start sound, removal after a time, and the screenshot key headless.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/audio/audio_source.h"
#include "platform/render/mesh_renderer.h"
#include "support/test_world.h"
#include "world/emission_change.h"
#include "world/random_sound.h"
#include "world/screenshots.h"
#include "world/time_destroy.h"

namespace {

using namespace engine;
using world::EmissionChange;

// Compares the whole text, so "aa" or "space" counts only entries that consist of exactly that
// word and not longer lines that contain it.
size_t log_count(const World& w, std::string_view text) {
    size_t n = 0;
    for (const LogEntry& e : const_cast<World&>(w).log().entries()) n += e.text == text;
    return n;
}

// Two renderers share one material asset, but only the lamp carries the pulse. The neighbour
// therefore shows whether a write reached the asset instead of the lamp's own copy.
class EmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        w = testing_support::quiet_world();
        Material& glow = w->assets().add<Material>("glow_test");
        // 0.3 lies below anything the default pulse writes (its lowest level, 0.15, is about 0.42
        // after gamma), so an untouched glow can't be confused with a pulsed one.
        glow.colors[emission_color_property] = {0.3f, 0.3f, 0.3f, 1};
        shared = &glow;
        Entity* o = w->create_object("lamp");
        lamp = o->add_component<MeshRenderer>();
        lamp->set_shared_material(shared);
        pulse = o->add_component<EmissionChange>();
        Entity* other = w->create_object("other lamp");
        neighbour = other->add_component<MeshRenderer>();
        neighbour->set_shared_material(shared);
    }
    // Reads through the renderer, so it sees the lamp's own copy once there is one, and the asset
    // before that.
    float glow_now() const { return lamp->get_color(emission_color_property).r; }

    std::unique_ptr<World> w;
    const Material* shared = nullptr;
    MeshRenderer* lamp = nullptr;
    MeshRenderer* neighbour = nullptr;
    EmissionChange* pulse = nullptr;
};

// Ping-pong climbs to the length and comes back, repeating after twice the length. With 0.85 the
// period is 1.7: 1.2 is on the way down and gives 1.7 - 1.2 = 0.5, while 2.2 is 0.5 into the next
// round. A zero or negative length has to give 0.
TEST_F(EmissionTest, PingPongAndGammaFollowTheirFormulas) {
    struct Case {
        double t;
        float length, expected;
    } cases[] = {{0, 0.85f, 0},      {0.5, 0.85f, 0.5f}, {0.85, 0.85f, 0.85f},
                 {1.2, 0.85f, 0.5f}, {1.7, 0.85f, 0},    {2.2, 0.85f, 0.5f},
                 {5, 0, 0},          {5, -1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(world::ping_pong(c.t, c.length), c.expected, 1e-5) << c.t;
    EXPECT_FLOAT_EQ(world::linear_to_gamma(0), 0);
    EXPECT_FLOAT_EQ(world::linear_to_gamma(1), 1);
    EXPECT_NEAR(world::linear_to_gamma(0.5f), 0.7353570f, 1e-5);
    // So small an input falls on the straight part of the gamma curve, a plain factor of 12.92;
    // the 0.5 above falls on the power part.
    EXPECT_NEAR(world::linear_to_gamma(0.002f), 0.002f * 12.92f, 1e-7);
}

TEST_F(EmissionTest, TheGlowSwingsBetweenItsLevelsEveryThreePointFourSeconds) {
    // Defaults: 0.15 + ping-pong(t / 2, 0.85).
    EXPECT_FLOAT_EQ(pulse->level_at(0), 0.15f);
    // Half of 1.7 is 0.85, the turning point, so the level is 0.15 + 0.85 = 1. At 3.4 the swing is
    // back at its start.
    EXPECT_FLOAT_EQ(pulse->level_at(1.7), 1.0f);
    EXPECT_NEAR(pulse->level_at(3.4), 0.15f, 1e-5);
    EXPECT_NEAR(pulse->level_at(0.85), 0.575f, 1e-5);
    // Both start outside the possible range, so the first frame replaces them.
    float lo = 10, hi = -10;
    for (int frame = 0; frame < 60 * 7; ++frame) {
        w->step();
        // The level is worked out from the world's time after the step, so the component must have
        // used that same time within the step; being one frame behind would fail here.
        float expected = world::linear_to_gamma(pulse->level_at(w->time()));
        ASSERT_FLOAT_EQ(glow_now(), expected) << "frame " << frame;
        Color c = lamp->get_color(emission_color_property);
        ASSERT_FLOAT_EQ(c.a, expected);  // all four channels
        lo = std::min(lo, glow_now());
        hi = std::max(hi, glow_now());
    }
    // The tolerance is wide because a frame need not land exactly on a turning point.
    EXPECT_NEAR(lo, world::linear_to_gamma(0.15f), 0.01f);
    EXPECT_NEAR(hi, 1.0f, 0.01f);
    // The asset and the other renderer that shares it keep their own glow.
    EXPECT_FLOAT_EQ(shared->colors.at(emission_color_property).r, 0.3f);
    EXPECT_FLOAT_EQ(neighbour->get_color(emission_color_property).r, 0.3f);
    // The asset pointer stays as it was set, while the material in use is now the lamp's own copy.
    EXPECT_EQ(lamp->shared_material(), shared);
    EXPECT_NE(lamp->current_material(), shared);
}

// Equal levels leave a swing of zero width, the case in which ping-pong yields 0, so the level
// stays at the minimum.
TEST_F(EmissionTest, EqualLevelsHoldAConstantGlow) {
    pulse->mini = 0.5f;
    pulse->maxi = 0.5f;
    for (int frame = 0; frame < 240; ++frame) {
        w->step();
        ASSERT_FLOAT_EQ(glow_now(), world::linear_to_gamma(0.5f));
    }
}

// The distance is 0.8 and is walked downwards: at 1.6 s the ping-pong stands at 0.8, giving 1 -
// 0.8 = 0.2. Passing the negative difference straight to ping-pong would hold the level at 1.
TEST_F(EmissionTest, AMaximumBelowTheMinimumSwingsDownwards) {
    pulse->mini = 1;
    pulse->maxi = 0.2f;
    EXPECT_FLOAT_EQ(pulse->level_at(0), 1);
    EXPECT_NEAR(pulse->level_at(1.6), 0.2f, 1e-5);
}

TEST_F(EmissionTest, WithoutARendererItSaysSoOnce) {
    Entity* bare = w->create_object("bare");
    bare->add_component<EmissionChange>();
    w->step_frames(5);
    // Counts errors in the whole log, so the fixture's own objects must not log one either.
    EXPECT_EQ(w->log().count(LogLevel::error), 1u);
    EXPECT_TRUE(w->log().contains("bare"));
}

TEST(MaterialCopies, AnOwnCopyIsMadeOnFirstWriteAndDropsWithANewAsset) {
    auto w = testing_support::quiet_world();
    Material& red = w->assets().add<Material>("red_test");
    red.color = {1, 0, 0, 1};
    red.floats[panning_property] = 0.25f;
    auto* r = w->create_object("box")->add_component<MeshRenderer>();
    EXPECT_EQ(r->current_material(), nullptr);
    r->set_shared_material(&red);
    // Reading makes no copy: until the first write the renderer hands out the asset itself.
    EXPECT_EQ(r->current_material(), &red);
    EXPECT_FLOAT_EQ(r->get_float(panning_property), 0.25f);
    r->set_float(panning_property, 2);
    EXPECT_FLOAT_EQ(r->get_float(panning_property), 2);
    EXPECT_FLOAT_EQ(red.floats.at(panning_property), 0.25f);
    EXPECT_EQ(r->material().color, red.color);
    EXPECT_EQ(r->material().name, "red_test (Instance)");
    r->material().color = {0, 1, 0, 1};
    EXPECT_FLOAT_EQ(r->base_color().g, 1);
    EXPECT_FLOAT_EQ(red.color.g, 0);
    // Setting an asset drops the copy even when it is the same asset, so the value goes from 2
    // back to 0.25.
    r->set_shared_material(&red);
    EXPECT_FLOAT_EQ(r->get_float(panning_property), 0.25f);
    // A renderer without an asset gets a plain white copy.
    auto* plain = w->create_object("plain")->add_component<MeshRenderer>();
    plain->set_color(emission_color_property, {1, 1, 1, 1});
    EXPECT_EQ(plain->base_color(), (Color{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(plain->get_color(emission_color_property).r, 1);
}

class RandomSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions options;
        options.echo_log = false;
        // A fixed seed makes the picks repeatable, so the spread test can't fail now and then by
        // chance.
        options.seed = 12345;
        w = app::make_world(options);
        for (const char* name : {"pick_a", "pick_b", "pick_c"}) {
            // Five seconds is long enough for a clip to be still playing after a single step.
            w->assets().add<AudioClip>(name).length = 5;
            clips.push_back(w->assets().find<AudioClip>(name));
        }
    }
    // The list is filled after the component is added, so the pick has to wait for the first step;
    // callers must step before they look at the audio.
    world::RandomSound* sounder(const std::string& name, std::vector<const AudioClip*> list) {
        Entity* o = w->create_object(name);
        o->add_component<AudioSource>();
        auto* s = o->add_component<world::RandomSound>();
        s->zvuky = std::move(list);
        return s;
    }
    std::unique_ptr<World> w;
    std::vector<const AudioClip*> clips;
};

TEST_F(RandomSoundTest, EachClipIsPickedAboutAsOftenAndPlayed) {
    std::vector<world::RandomSound*> all;
    for (int i = 0; i < 3000; ++i) all.push_back(sounder("s" + std::to_string(i), clips));
    w->step();
    std::map<const AudioClip*, int> picks;
    for (auto* s : all) {
        ASSERT_TRUE(s->audio);
        EXPECT_TRUE(s->audio->is_playing());
        picks[s->audio->clip]++;
    }
    // Must come before the loop, because indexing the map below would insert a missing clip with a
    // count of 0.
    ASSERT_EQ(picks.size(), 3u);
    for (const AudioClip* c : clips) {
        // 1000 expected; 4.5 standard deviations (about 26 each) either side.
        EXPECT_GT(picks[c], 880) << c->name;
        EXPECT_LT(picks[c], 1120) << c->name;
    }
}

TEST_F(RandomSoundTest, OneClipIsAlwaysThatClip) {
    auto* s = sounder("one", {clips[1]});
    w->step();
    EXPECT_EQ(s->audio->clip, clips[1]);
}

TEST_F(RandomSoundTest, AnEmptyListLogsOnceAndPlaysNothing) {
    auto* s = sounder("mute", {});
    w->step_frames(10);
    // The audio source has to be found even when the list is empty, since it is read here.
    EXPECT_FALSE(s->audio->is_playing());
    EXPECT_EQ(s->audio->clip, nullptr);
    EXPECT_EQ(w->log().count(LogLevel::error), 1u);
    EXPECT_TRUE(w->log().contains("zvuky"));
}

// At 60 frames a second 2 s is 120 frames: the object must still be there after 119 and be gone
// after 122. Zero seconds removes it in the first frame, and a time scale of 0 keeps it however
// many frames pass.
TEST(TimeDestroy, TheObjectGoesAfterItsSecondsOfGameTime) {
    auto w = testing_support::quiet_world();
    struct Case {
        int cas;
        float time_scale;
        int frames;
        bool gone;
    } cases[] = {{2, 1, 119, false},
                 {2, 1, 122, true},
                 {0, 1, 1, true},
                 {1, 0, 200, false},
                 {3, 1, 170, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cas) + " s, " + std::to_string(c.frames) + " frames");
        w->set_time_scale(c.time_scale);
        Entity* o = w->create_object("short-lived");
        w->create_object("child", o);
        o->add_component<world::Time_destroy>()->cas = c.cas;
        // The reference turns null when the object is destroyed, whereas the raw pointer would
        // dangle.
        Ref<Entity> ref(o);
        w->step_frames(c.frames);
        EXPECT_EQ(ref.get() == nullptr, c.gone);
        // Survivors are removed here so that their countdown doesn't run on into the next case.
        if (ref) w->destroy_at_once(ref.get());
    }
    // Frozen time only delays the removal.
    w->set_time_scale(0);
    Entity* o = w->create_object("frozen");
    o->add_component<world::Time_destroy>()->cas = 1;
    Ref<Entity> frozen(o);
    w->step_frames(100);
    EXPECT_TRUE(frozen);
    w->set_time_scale(1);
    // Just over one second of frames, so the removal is due only if the 100 frozen frames counted
    // for nothing.
    w->step_frames(62);
    EXPECT_FALSE(frozen);
}

class ScreenshotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        w = testing_support::quiet_world();
        shooter = w->create_object("camera rig")->add_component<world::screenshots>();
        setenv("SIXTYHUNTS_SCREENSHOTS", "/tmp/sixtyhunts-shots-unused", 1);
    }
    // The environment belongs to the whole process, so the setting would otherwise carry over into
    // later tests.
    void TearDown() override { unsetenv("SIXTYHUNTS_SCREENSHOTS"); }
    std::unique_ptr<World> w;
    world::screenshots* shooter = nullptr;
};

TEST_F(ScreenshotKeyTest, EachPressCountsAndLogsAndHeadlessSaysNoCaptureIsPossible) {
    w->step();
    for (int i = 0; i < 3; ++i) {
        w->input().press_key("F");
        w->step();
        // The second step without a new press shows that one press counts once: six frames give a
        // counter of 3.
        w->step();
    }
    EXPECT_EQ(shooter->counter, 3);
    EXPECT_EQ(log_count(*w, "aa"), 3u);
    EXPECT_TRUE(w->log().contains("screenshot /tmp/sixtyhunts-shots-unused/screen3.png not taken"));
    EXPECT_FALSE(w->log().contains("screen4.png"));
    EXPECT_EQ(log_count(*w, "space"), 0u);
}

// Space is logged for each frame it is held, four here, and the three frames after the release add
// nothing. It leaves the screenshot counter alone.
TEST_F(ScreenshotKeyTest, HoldingSpaceLogsEveryFrame) {
    w->input().hold_key("space");
    w->step_frames(4);
    w->input().release_key("space");
    w->step_frames(3);
    EXPECT_EQ(log_count(*w, "space"), 4u);
    EXPECT_EQ(shooter->counter, 0);
}

// A relative or empty setting is passed over for the next source, so "relative/shots" yields "/p"
// and "pics" yields the home folder's Pictures. Dot segments are resolved, "/a/../b" becoming
// "/b", and with no source at all there is no folder.
TEST(ScreenshotFolder, TheSettingThenThePicturesFolderThenHome) {
    struct Case {
        const char* setting;
        const char* pictures;
        const char* home;
        const char* expected;
    } cases[] = {{"/data/shots", "/p", "/h", "/data/shots"},
                 {"relative/shots", "/p", "/h", "/p"},
                 {"", "/p/", "/h", "/p/"},
                 {nullptr, nullptr, "/home/u", "/home/u/Pictures"},
                 {nullptr, "pics", "/home/u", "/home/u/Pictures"},
                 {"/a/../b", nullptr, nullptr, "/b"},
                 {nullptr, nullptr, nullptr, nullptr}};
    // Null removes the variable while "" sets it to an empty value; the cases need both.
    auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        put("SIXTYHUNTS_SCREENSHOTS", c.setting);
        put("XDG_PICTURES_DIR", c.pictures);
        put("HOME", c.home);
        auto folder = world::screenshot_folder();
        // A null expectation means no folder at all; otherwise "none" stands in for a missing one,
        // so the comparison fails readably.
        if (!c.expected) EXPECT_FALSE(folder);
        else EXPECT_EQ(folder.value_or("none"), std::filesystem::path(c.expected));
    }
}

}  // namespace
