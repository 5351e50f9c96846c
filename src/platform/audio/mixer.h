// Our small software mixer: each frame it renders what every audio source played during that
// frame (clip with pitch by resampling, volume, looping, one-shots) times the listener volume.
// It follows the sources' own playing state, so a run with a device sounds exactly what a
// headless run only counts.
#pragma once

#include <map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/world.h"

namespace engine {

class AudioSource;

class Mixer {
public:
    explicit Mixer(int sample_rate = 44100) : sample_rate_(sample_rate) {}
    int sample_rate() const { return sample_rate_; }

    // Appends the mono samples of the frame just run (its real frame time long) to `out`.
    void mix_frame(World& world, std::vector<float>& out);

private:
    struct Voice {
        const AudioClip* clip = nullptr;
        float position = 0;
        float volume = 1;
    };
    struct Memory {
        Ref<Component> source;
        bool playing = false;
        Voice main;
        std::vector<Voice> one_shots;
        bool seen = false;
    };
    // Adds clip seconds [from, to) at `seconds_per_sample` from sample `first` on, times `gain`.
    static void add_segment(const AudioClip& clip, float from, float to, float seconds_per_sample,
                            float gain, size_t first, size_t count, std::vector<float>& out);
    static bool frozen(const AudioSource& s, const Memory& m);
    void mix_source(AudioSource& s, Memory& m, float step, float per_sample, float listener,
                    size_t first, size_t count, std::vector<float>& out);

    int sample_rate_;
    double carry_ = 0;  // fractions of a sample left over between frames
    std::map<const AudioSource*, Memory> memory_;
};

}  // namespace engine
