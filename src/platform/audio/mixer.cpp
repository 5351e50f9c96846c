// Mixing the frame's audio from the sources' state.
#include "platform/audio/mixer.h"

#include <cmath>

#include "platform/audio/audio_source.h"

namespace engine {

namespace {

void collect_sources(Entity& o, std::vector<AudioSource*>& out) {
    // An inactive object cuts off its whole subtree; a disabled source is skipped alone, and its
    // children are still visited.
    if (!o.active_in_tree()) return;
    for (AudioSource* s : o.find_components<AudioSource>()) {
        if (s->enabled()) out.push_back(s);
    }
    for (const auto& child : o.children()) collect_sources(*child, out);
}

// Linear interpolation between the clip's samples.
float sample_at(const AudioClip& clip, float seconds) {
    const auto n = clip.samples.size();
    float x = seconds * static_cast<float>(clip.sample_rate);
    // The range is checked before the cast below, since converting a negative or oversized float
    // to size_t is undefined.
    if (n == 0 || x < 0 || x >= static_cast<float>(n)) return 0;
    auto i = static_cast<size_t>(x);
    float f = x - static_cast<float>(i);
    float a = clip.samples[i];
    // Past the last sample the clip counts as silence, so its end slopes to zero instead of
    // reading beyond the array.
    float b = i + 1 < n ? clip.samples[i + 1] : 0.0f;
    return a + (b - a) * f;
}

}  // namespace

void Mixer::add_segment(const AudioClip& clip, float from, float to, float per_sample, float gain,
                        size_t first, size_t count, std::vector<float>& out) {
    if (gain == 0 || per_sample <= 0 || to <= from) return;
    for (size_t k = 0; k < count; ++k) {
        float t = from + per_sample * static_cast<float>(k);
        if (t >= to) break;
        // Samples are added, not assigned, because sources share the buffer. The caller must have
        // sized it to hold first + count.
        out[first + k] += sample_at(clip, t) * gain;
    }
}

bool Mixer::frozen(const AudioSource& s, const Memory& m) {
    // Compares the source with what was stored after its last mix; an unchanged clip and unchanged
    // positions mean that its update did not move it.
    if (!m.source || m.main.clip != s.clip || m.main.position != s.time()) return false;
    if (m.one_shots.size() != s.one_shots().size()) return false;
    for (size_t i = 0; i < m.one_shots.size(); ++i) {
        if (m.one_shots[i].position != s.one_shots()[i].position) return false;
    }
    return true;
}

void Mixer::mix_source(AudioSource& s, Memory& m, float step, float per_sample, float listener,
                       size_t first, size_t count, std::vector<float>& out) {
    // A paused source, or one in a frozen frame, did not move on and sounds nothing new.
    if (step <= 0 || frozen(s, m)) return;
    // Returning above leaves the memory as it was, so a source that resumes is still compared with
    // its last sounding position. A muted source goes on with zero gain, which keeps its memory
    // current.
    float gain = s.mute ? 0.0f : s.volume * listener;
    // The source resets its position to 0 when it ends or is stopped, so a time above 0 means that
    // it moved within the clip.
    bool playing_now = s.clip && s.time() > 0;
    // A clip that is playing now covered [time - step, time) of itself during this frame.
    if (playing_now) {
        float end = s.time();
        float start = end - step;
        // The loop wrapped during this frame. With length 2, step 0.5 and time 0.2, start is -0.3:
        // the tail [1.7, 2) sounds first, then [0, 0.2) after the samples that 0.3 s takes up. A
        // loop that was not playing last frame has no such tail.
        if (start < 0 && s.loop && m.playing) {
            add_segment(*s.clip, start + s.clip->length, s.clip->length, per_sample, gain, first,
                        count, out);
            auto skip = static_cast<size_t>(-start / per_sample);
            if (skip < count)
                add_segment(*s.clip, 0, end, per_sample, gain, first + skip, count - skip, out);
        } else {
            add_segment(*s.clip, std::max(start, 0.0f), end, per_sample, gain, first, count, out);
        }
    } else if (m.playing && m.main.clip && m.main.position + step >= m.main.clip->length) {
        // It ran out during this frame: the tail from where it was.
        add_segment(*m.main.clip, m.main.position, m.main.clip->length, per_sample, gain, first,
                    count, out);
    }
    // One-shots: the live ones played up to their position; the ones that ended, their tails.
    std::vector<Voice> now;
    for (const AudioSource::Voice& v : s.one_shots()) {
        // A voice younger than one step has no earlier part to play, so its start is held at 0.
        add_segment(*v.clip, std::max(v.position - step, 0.0f), v.position, per_sample,
                    gain * v.volume, first, count, out);
        now.push_back({v.clip, v.position, v.volume});
    }
    for (const Voice& v : m.one_shots) {
        // The same sum and test as in the source's update, so a voice is either still in its list
        // or ends here. Length 1, last position 0.9 and step 0.2 give the tail [0.9, 1).
        if (v.position + step >= v.clip->length) {
            add_segment(*v.clip, v.position, v.clip->length, per_sample, gain * v.volume, first,
                        count, out);
        }
    }
    // The memory is replaced last, because the tails above need the previous frame's positions.
    m.playing = playing_now;
    m.main = {s.clip, s.time(), 1};
    m.one_shots = std::move(now);
}

void Mixer::mix_frame(World& world, std::vector<float>& out) {
    const Clock& clock = world.clock();
    // The buffer follows real time whatever the time scale. A 0.0167 s frame wants 736.47 samples:
    // 736 are made and 0.47 is carried over, so rounding does not build up into drift.
    double wanted = static_cast<double>(clock.unscaled_delta_time) * sample_rate_ + carry_;
    auto count = static_cast<size_t>(wanted);
    carry_ = wanted - static_cast<double>(count);
    // Whatever the caller already has in the buffer stays; all mixing starts from this offset.
    size_t first = out.size();
    out.resize(first + count, 0.0f);
    // Also keeps the division by count below from dividing by zero.
    if (count == 0) return;
    std::vector<AudioSource*> sources;
    for (const auto& root : world.roots()) collect_sources(*root, sources);
    for (auto& [key, m] : memory_) m.seen = false;
    float listener = world.listener_volume();
    for (AudioSource* s : sources) {
        float step = s->clip_step(clock);
        // Spreading the step over the frame's samples is what resamples: at pitch 2, 0.04 s of
        // clip over 882 samples advances two output sample periods each time.
        float per_sample = step / static_cast<float>(count);
        Memory& m = memory_[s];
        // The reference is null for a new entry, and also when a destroyed source's address is
        // reused as the key; either way the memory starts afresh.
        if (!m.source) {
            m = Memory{};
            m.source = s;
        }
        m.seen = true;
        mix_source(*s, m, step, per_sample, listener, first, count, out);
    }
    // Sources that went away (destroyed, disabled) are forgotten.
    std::erase_if(memory_,
                  [](const auto& entry) { return !entry.second.seen || !entry.second.source; });
    // Clamped after all sources are summed, and only over this frame's samples.
    for (size_t k = first; k < out.size(); ++k) out[k] = clamp(out[k], -1.0f, 1.0f);
}

}  // namespace engine
