// The software mixer, driven by the engine loop with no audio device: pitch resamples (a clip at
// pitch 2 ends in half its length), the listener volume scales the output, loops and one-shots
// sound for as long as the sources' state says they play, and recipes fill the content's clips.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio_source.h"
#include "platform/audio/sound_synth.h"
#include "support/test_world.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

constexpr int rate = 48000;
constexpr float frame = 1.0f / 60;

// A clip of constant level, so that every sample it contributes is easy to recognise.
AudioClip& constant_clip(engine::World& world, const std::string& name, float seconds,
                         float level = 0.5f) {
    AudioClip& clip = world.assets().add<AudioClip>(name);
    clip.length = seconds;
    clip.sample_rate = 8000;
    clip.samples.assign(static_cast<size_t>(seconds * 8000), level);
    return clip;
}

struct Rendered {
    std::vector<float> samples;
    int frames_playing = 0;
};

// Steps the world frame by frame, mixing each, until the source has stopped (or a limit).
Rendered play(engine::World& world, engine::Mixer& mixer, AudioSource& source,
              int max_frames = 600) {
    Rendered r;
    world.step(frame);  // first frame: no time passes yet
    source.play();
    for (int i = 0; i < max_frames; ++i) {
        world.step(frame);
        mixer.mix_frame(world, r.samples);
        if (!source.is_playing()) break;
        ++r.frames_playing;
    }
    for (int i = 0; i < 5; ++i) {
        world.step(frame);
        mixer.mix_frame(world, r.samples);
    }
    return r;
}

size_t sounding(const std::vector<float>& samples) {
    size_t n = 0;
    for (float s : samples) n += std::fabs(s) > 1e-4f;
    return n;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        object = world->create_object("Speaker");
        source = object->add_component<AudioSource>();
    }
    std::unique_ptr<engine::World> world;
    engine::Entity* object = nullptr;
    AudioSource* source = nullptr;
    engine::Mixer mixer{rate};
};

TEST_F(MixerTest, PitchTwoEndsInHalfTheLength) {
    struct Case {
        float pitch;
        float seconds_heard;
    };
    for (Case c : {Case{1, 1.0f}, Case{2, 0.5f}, Case{0.5f, 2.0f}}) {
        SCOPED_TRACE(c.pitch);
        SetUp();
        source->clip = &constant_clip(*world, "tone", 1.0f);
        source->pitch = c.pitch;
        Rendered r = play(*world, mixer, *source);
        // The source's state and the sound agree to within a frame.
        EXPECT_NEAR(static_cast<float>(r.frames_playing) * frame, c.seconds_heard, frame * 1.5f);
        EXPECT_NEAR(static_cast<float>(sounding(r.samples)) / rate, c.seconds_heard, frame * 1.5f);
    }
}

TEST_F(MixerTest, PitchResamplesTheWaveform) {
    // A 100 Hz square wave played at pitch 2 comes out at 200 Hz: twice the sign changes.
    auto crossings = [&](float pitch) {
        SetUp();
        AudioClip& clip = world->assets().add<AudioClip>("square");
        clip.length = 0.5f;
        clip.sample_rate = 8000;
        for (int i = 0; i < 4000; ++i) clip.samples.push_back((i / 40) % 2 ? -0.5f : 0.5f);
        source->clip = &clip;
        source->loop = true;
        source->pitch = pitch;
        Rendered r = play(*world, mixer, *source, 30);
        int n = 0;
        for (size_t i = 1; i < r.samples.size() && i < static_cast<size_t>(rate / 4); ++i) {
            n += (r.samples[i] > 0) != (r.samples[i - 1] > 0);
        }
        return n;
    };
    int at1 = crossings(1);
    int at2 = crossings(2);
    EXPECT_GT(at1, 40);
    EXPECT_NEAR(at2, at1 * 2, 3);
}

TEST_F(MixerTest, ListenerVolumeScalesTheOutput) {
    std::vector<float> peaks;
    for (float listener : {1.0f, 0.5f, 0.0f}) {
        SetUp();
        world->set_listener_volume(listener);
        source->clip = &constant_clip(*world, "tone", 0.5f, 0.6f);
        source->volume = 0.8f;
        Rendered r = play(*world, mixer, *source);
        float peak = 0;
        for (float s : r.samples) peak = std::max(peak, std::fabs(s));
        peaks.push_back(peak);
    }
    EXPECT_NEAR(peaks[0], 0.48f, 1e-4f);
    EXPECT_NEAR(peaks[1], 0.24f, 1e-4f);
    EXPECT_EQ(peaks[2], 0.0f);
}

TEST_F(MixerTest, MutedPausedAndStoppedSourcesAreSilent) {
    source->clip = &constant_clip(*world, "tone", 2.0f);
    std::vector<float> out;
    world->step(frame);
    source->play();
    world->step(frame);
    mixer.mix_frame(*world, out);
    ASSERT_GT(sounding(out), 0u);
    auto silent_frame = [&] {
        out.clear();
        world->step(frame);
        mixer.mix_frame(*world, out);
        return sounding(out) == 0 && !out.empty();
    };
    source->mute = true;
    EXPECT_TRUE(silent_frame());
    source->mute = false;
    source->pause();
    EXPECT_TRUE(silent_frame());
    EXPECT_TRUE(silent_frame());
    source->unpause();
    EXPECT_FALSE(silent_frame());
    source->stop();
    EXPECT_TRUE(silent_frame());
    // Time scale 0 freezes the sources, so nothing new is heard while paused.
    source->play();
    world->set_time_scale(0);
    silent_frame();
    EXPECT_TRUE(silent_frame());
}

TEST_F(MixerTest, LoopingKeepsSoundingAndOneShotsAddUp) {
    source->clip = &constant_clip(*world, "tone", 0.1f, 0.25f);
    source->loop = true;
    const AudioClip& shot = constant_clip(*world, "shot", 0.05f, 0.5f);
    Rendered r = play(*world, mixer, *source, 60);
    // A second of a 0.1 s loop: sounding all the time.
    EXPECT_EQ(r.frames_playing, 60);
    EXPECT_GT(sounding(r.samples), static_cast<size_t>(rate * 0.98));
    // A one-shot at volume scale 0.5 on top of the loop: 0.25 + 0.5 * 0.5.
    std::vector<float> out;
    source->play_once(&shot, 0.5f);
    for (int i = 0; i < 6; ++i) {
        world->step(frame);
        mixer.mix_frame(*world, out);
    }
    size_t louder = 0;
    for (float s : out) louder += std::fabs(s - 0.5f) < 1e-3f;
    // The one-shot is heard for its whole length, the frame it ended in included.
    EXPECT_NEAR(static_cast<float>(louder) / rate, 0.05f, 0.002f);
}

// Time scale 0 freezes the sources that follow scaled time where they are, while a source on
// real time plays to its end and is heard; started before the freeze or during it.
TEST_F(MixerTest, FrozenTimeHoldsScaledSourcesAndPlaysRealTimeOnesOut) {
    struct Case {
        bool unscaled;
        bool started_before_freeze;
    };
    const Case cases[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << "unscaled " << c.unscaled << ", started before "
                                        << c.started_before_freeze);
        SetUp();
        source->clip = &constant_clip(*world, "tone", 1.0f);
        source->unscaled_time = c.unscaled;
        std::vector<float> out;
        auto run_frame = [&] {
            out.clear();
            world->step(frame);
            mixer.mix_frame(*world, out);
            return sounding(out);
        };
        world->step(frame);
        if (c.started_before_freeze) {
            source->play();
            for (int i = 0; i < 15; ++i) run_frame();
        }
        world->set_time_scale(0);
        if (!c.started_before_freeze) source->play();
        const float at_freeze = source->time();
        // Half a second of frozen frames.
        int moved = 0, heard = 0;
        float last = at_freeze;
        for (int i = 0; i < 30; ++i) {
            heard += run_frame() > 0;
            moved += source->time() > last;
            last = source->time();
            EXPECT_TRUE(source->is_playing());
        }
        if (c.unscaled) {
            EXPECT_EQ(moved, 30);
            EXPECT_EQ(heard, 30);
            EXPECT_NEAR(source->time(), at_freeze + 0.5f, 1e-3f);
        } else {
            EXPECT_EQ(moved, 0);
            EXPECT_EQ(heard, 0);
            EXPECT_EQ(source->time(), at_freeze);
        }
        // The rest of the clip plays out: frozen for a scaled source, on for a real-time one.
        if (!c.unscaled) world->set_time_scale(1);
        int frames_left = 0;
        while (source->is_playing() && frames_left < 200) {
            EXPECT_GT(run_frame(), 0u);
            ++frames_left;
        }
        EXPECT_FALSE(source->is_playing());
        EXPECT_EQ(source->time(), 0.0f);
        EXPECT_NEAR(static_cast<float>(frames_left) * frame,
                    1.0f - at_freeze - (c.unscaled ? 0.5f : 0), frame * 1.5f);
        EXPECT_EQ(run_frame(), 0u);
    }
}

TEST_F(MixerTest, OutputKeepsPaceWithRealTime) {
    std::vector<float> out;
    world->step(frame);
    for (int i = 0; i < 100; ++i) {
        world->step(1.0f / 37);
        mixer.mix_frame(*world, out);
    }
    EXPECT_NEAR(static_cast<double>(out.size()), 100.0 / 37 * rate, 1.0);
}

TEST(SoundSynth, RecipesFillTheContentsClipsAtTheirListedLength) {
    auto world = testing_support::quiet_world();
    int filled = engine::load_sounds(*world, world->options().content_dir / "sounds.json");
    EXPECT_GE(filled, 4);
    for (const char* name : {"hurt1", "hurt2", "hurt3", "win"}) {
        SCOPED_TRACE(name);
        const AudioClip* clip = world->assets().find<AudioClip>(name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->samples.size(),
                  static_cast<size_t>(clip->length * static_cast<float>(clip->sample_rate)));
        float peak = 0;
        for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, 1.0f);
        // The end fades out so that it does not click.
        EXPECT_LT(std::fabs(clip->samples.back()), 1e-3f);
    }
    // Different pitches give different sounds.
    EXPECT_NE(world->assets().find<AudioClip>("hurt1")->samples[2000],
              world->assets().find<AudioClip>("hurt2")->samples[2000]);
}

TEST(SoundSynth, BadEntriesAreReportedAndSkipped) {
    auto world = testing_support::quiet_world();
    auto dir = std::filesystem::temp_directory_path() /
               ("sixtyhunts-sounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "sounds.json")
        << R"({"recipes": {"beep": {"wave": "sine", "frequency": 880}},
        "clips": {"no such clip": {"recipe": "beep"}, "hurt1": {"recipe": "missing"},
                  "hurt2": {"file": "../../secret.wav"}, "hurt3": {"file": "absent.wav"}, "win": {"recipe": "beep"}}})";
    EXPECT_EQ(engine::load_sounds(*world, dir / "sounds.json"), 1);
    std::string log;
    for (const auto& e : world->log().entries()) log += e.text + "\n";
    EXPECT_NE(log.find("\"no such clip\": not in the asset list"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown recipe \"missing\""), std::string::npos) << log;
    EXPECT_NE(log.find("bad file name"), std::string::npos) << log;
    EXPECT_NE(log.find("absent.wav"), std::string::npos) << log;
    EXPECT_FALSE(world->assets().find<AudioClip>("win")->samples.empty());
    std::filesystem::remove_all(dir);
}

TEST(SoundSynth, WavFilesAreDecodedToTheClip) {
    auto world = testing_support::quiet_world();
    auto dir =
        std::filesystem::temp_directory_path() / ("sixtyhunts-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sounds");
    // A 16-bit mono WAV at 22050 Hz, 0.2 s of a constant level.
    {
        std::ofstream f(dir / "sounds" / "level.wav", std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t n = 4410;
        f.write("RIFF", 4);
        u32(36 + n * 2);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(n * 2);
        for (uint32_t i = 0; i < n; ++i) u16(16384);
    }
    std::ofstream(dir / "sounds.json") << R"({"clips": {"hurt1": {"file": "level.wav"}}})";
    ASSERT_EQ(engine::load_sounds(*world, dir / "sounds.json"), 1);
    const AudioClip* clip = world->assets().find<AudioClip>("hurt1");
    // The listed length (0.4 s) rules: the 0.2 s of sound, then silence.
    ASSERT_EQ(clip->samples.size(),
              static_cast<size_t>(0.4f * static_cast<float>(clip->sample_rate)));
    EXPECT_NEAR(clip->samples[static_cast<size_t>(0.1f * static_cast<float>(clip->sample_rate))],
                0.5f, 0.01f);
    EXPECT_EQ(clip->samples[static_cast<size_t>(0.3f * static_cast<float>(clip->sample_rate))],
              0.0f);
    std::filesystem::remove_all(dir);
}

}  // namespace
