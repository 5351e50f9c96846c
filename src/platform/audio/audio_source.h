// Audio sources: what plays, how loud, and where in its clip, with or without an audio device;
// the mixer reads the same state.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

struct Clock;
class Random;

class AudioSource : public Component {
public:
    static constexpr const char* class_label = "AudioSource";
    static void describe(ClassBuilder<AudioSource>& b);

    const AudioClip* clip = nullptr;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool play_on_awake = false;
    bool mute = false;
    // Plays on real time, so that it is heard on a frozen screen (the win chime, menu sounds);
    // otherwise it follows the time scale and holds still while the game is paused.
    bool unscaled_time = false;

    void play();
    void stop();
    void pause() { paused_ = true; }
    void unpause() { paused_ = false; }
    void play_once(const AudioClip* one_shot, float volume_scale = 1);
    // Playing while the clip, or any one-shot, has not reached its end.
    bool is_playing() const { return playing_ || !one_shots_.empty(); }
    // Seconds into the clip.
    float time() const { return position_; }
    // Seconds of clip this source moves on by in the frame the clock describes.
    float clip_step(const Clock& clock) const;

    struct Voice {
        const AudioClip* clip;
        float position;
        float volume;
    };
    const std::vector<Voice>& one_shots() const { return one_shots_; }

    void on_enable() override;
    void on_disable() override;
    void presentation_update() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0;
    std::vector<Voice> one_shots_;
};

// Plays `clip` on `source` at a pitch drawn uniformly from [lo, hi], so that a sound heard
// again and again (shots, hurt cries, blasts) never sounds quite the same twice.
void play_at_random_pitch(AudioSource& source, const AudioClip* clip, Random& random, float lo,
                          float hi);

}  // namespace engine
