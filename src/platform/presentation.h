// The state side of presentation: screen text labels, images with opacity fades, sliders, audio
// sources and cameras. Without a window this is all there is; the renderer and the audio device
// read the same state.
#pragma once

#include <string>
#include <vector>

#include "platform/class_info.h"
#include "platform/object.h"

namespace engine {

class ClassRegistry;
class World;
struct Clock;

class Text : public Component {
public:
    static constexpr const char* class_label = "Text";
    static void describe(ClassBuilder<Text>& b);

    std::string text;
    int font_size = 24;
    Color color{1, 1, 1, 1};
    const Font* font = nullptr;
};

class Image : public Component {
public:
    static constexpr const char* class_label = "Image";
    static void describe(ClassBuilder<Image>& b);

    Color color{1, 1, 1, 1};
    std::string sprite;
    float fill_amount = 1;  // progress bars show this share of the image

    // The renderer's own opacity multiplier, faded towards a target over a duration; the
    // opacity on screen is color.a times this.
    float alpha() const { return alpha_; }
    float opacity() const { return color.a * alpha_; }
    void cross_fade_alpha(float target, float duration, bool ignore_time_scale);
    float fade_target() const { return fade_to_; }
    bool fading() const { return fading_; }
    void presentation_update() override;

private:
    float alpha_ = 1;
    float fade_from_ = 1;
    float fade_to_ = 1;
    float fade_duration_ = 0;
    float fade_elapsed_ = 0;
    bool fade_unscaled_ = false;
    bool fading_ = false;
};

class Slider : public Component {
public:
    static constexpr const char* class_label = "Slider";
    static void describe(ClassBuilder<Slider>& b);

    float min_value = 0;
    float max_value = 1;
    bool whole_numbers = false;
    // Handlers called with the new value whenever it changes.
    std::vector<HandlerBinding> on_value_changed;

    float value() const { return value_; }
    // Clamps to the range and notifies the bound handlers when the value changes.
    void set_value(float value);
    void set_value_without_notify(float value);
    float normalized_value() const;

    void awake() override;

private:
    float clamp_value(float v) const;
    float value_ = 0;
    float initial_value_ = 0;
};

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
    void play_one_shot(const AudioClip* one_shot, float volume_scale = 1);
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

class Camera : public Component {
public:
    static constexpr const char* class_label = "Camera";
    static void describe(ClassBuilder<Camera>& b);

    float field_of_view = 60;
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000;
    float depth = 0;
    Color background{0.45f, 0.6f, 0.8f, 1};
    // Cameras drawn on top of others (the first-person weapon) clear only the depth buffer.
    bool clear_depth_only = false;
};

void register_presentation_classes(ClassRegistry& registry);

}  // namespace engine
