// Audio sources' play state, advanced on scaled or real time.
#include "platform/audio/audio_source.h"

#include <cmath>

#include "platform/core/random.h"
#include "platform/core/world.h"

namespace engine {

void AudioSource::describe(ClassBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("mute", &AudioSource::mute)
        .field("unscaled_time", &AudioSource::unscaled_time);
}

float AudioSource::clip_step(const Clock& clock) const {
    // The absolute value means a negative pitch still plays forwards. The mixer calls this too, so
    // both agree on how far a clip moved: 0.02 s at pitch 2 gives 0.04 s.
    return (unscaled_time ? clock.unscaled_delta_time : clock.delta_time) * std::fabs(pitch);
}

void AudioSource::play() {
    if (!clip) return;
    playing_ = true;
    paused_ = false;
    // Calling this on a playing source restarts its clip; one-shots already sounding carry on.
    position_ = 0;
}

void AudioSource::stop() {
    playing_ = false;
    position_ = 0;
    one_shots_.clear();
}

void AudioSource::play_once(const AudioClip* one_shot, float volume_scale) {
    if (!one_shot || !live()) return;
    // Each call adds its own voice, so the same clip can overlap itself. The voice keeps a bare
    // pointer, so the clip must outlive it.
    one_shots_.push_back({one_shot, 0, volume_scale});
}

void play_at_random_pitch(AudioSource& source, const AudioClip* clip, Random& random, float lo,
                          float hi) {
    source.clip = clip;
    // Pitch belongs to the whole source, so one-shots still sounding on it change speed as well.
    // From 0.9 to 1.1, a draw of 0.5 gives 1.0.
    source.pitch = lo + (hi - lo) * random.value();
    source.play();
}

void AudioSource::on_enable() {
    if (play_on_awake) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::presentation_update() {
    // Pausing holds the one-shots still together with the main clip.
    if (paused_) return;
    float step = clip_step(world().clock());
    if (playing_ && clip) {
        position_ += step;
        if (position_ >= clip->length) {
            if (loop && clip->length > 0) {
                // The remainder copes with a step longer than the clip: position 5.5 in a clip of
                // length 2 becomes 1.5. The length check above keeps a zero divisor out.
                position_ = std::fmod(position_, clip->length);
            } else {
                playing_ = false;
                position_ = 0;
            }
        }
    }
    for (auto& v : one_shots_) v.position += step;
    // Voices are removed after moving, so the mixer no longer finds the ended ones here and takes
    // their tails from its own memory.
    std::erase_if(one_shots_, [](const Voice& v) { return v.position >= v.clip->length; });
}

}  // namespace engine
