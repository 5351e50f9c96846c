// The win chime on the fixture level: the win freezes time, and the chime it plays still runs to
// its end and is heard through the mixer while everything else stands still.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_synth.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using namespace engine;

TEST(WinSound, TheChimePlaysToItsEndWhileTheWonLevelIsFrozen) {
    auto world = testing_support::quiet_world();
    ASSERT_GT(load_sounds(*world, world->options().content_dir / "sounds.json"), 0);
    world->prefs().set_int("level", 0);
    world->prefs().set_float("audio", 1);
    world->load_scene_now("vitals_fixture");
    world->step();
    auto* pc = world->first_tagged("Player")->find_component<player::playercontroller>();
    auto* chime = world->find_path("HUD/Win panel")->find_component<AudioSource>();
    ASSERT_TRUE(chime->clip);
    const float length = chime->clip->length;
    ASSERT_GT(length, 0.5f);

    Mixer mixer;
    std::vector<float> out;
    for (int i = 0; i < 7; ++i) pc->odpocetKonce();
    for (int i = 0; i < 200 && world->time_scale() != 0; ++i) {
        world->step();
        out.clear();
        mixer.mix_frame(*world, out);
    }
    ASSERT_FLOAT_EQ(world->time_scale(), 0);
    ASSERT_TRUE(chime->is_playing());

    // Frame by frame on the frozen level: the chime moves on, and the mixer hears it.
    const float frame = world->options().fixed_frame_time;
    int frames_playing = 0, stalled = 0;
    size_t heard = 0;
    float last = chime->time();
    while (chime->is_playing() && frames_playing < 600) {
        world->step();
        out.clear();
        mixer.mix_frame(*world, out);
        for (float s : out) heard += std::fabs(s) > 1e-4f;
        if (chime->is_playing()) {
            stalled += chime->time() <= last;
            last = chime->time();
        }
        ++frames_playing;
    }
    EXPECT_FALSE(chime->is_playing());
    EXPECT_EQ(stalled, 0);
    EXPECT_FLOAT_EQ(world->time_scale(), 0);
    EXPECT_NEAR(static_cast<float>(frames_playing) * frame, length, 2 * frame);
    EXPECT_GT(static_cast<float>(heard) / static_cast<float>(mixer.sample_rate()), length - 0.2f);
    // Once it has ended the frozen level is silent.
    world->step();
    out.clear();
    mixer.mix_frame(*world, out);
    EXPECT_FALSE(out.empty());
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
