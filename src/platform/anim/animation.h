// The clip animation player: clips by name, play, cross-fade, stop, "is anything playing", and
// per-clip states with length, speed and time. A clip's length over its speed is how long it
// plays; scripts use that to pace shots and reloads. Curves move objects below the player;
// events call handlers by name at normalised times. A player that is switched off (its object
// deactivated or the component disabled) stops every clip. On an object with an Animator, an
// event whose handler no component on the object has is an error at load (naming the file and
// the object) and is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/class_info.h"

namespace engine {

struct AnimationState {
    const AnimationClip* clip = nullptr;
    std::string name;
    float speed = 1;
    float time = 0;  // seconds into the clip
    float weight = 0;
    bool enabled = false;  // playing
    float fade_rate = 0;   // weight change per second while cross-fading
    bool loop = false;

    float length() const { return clip ? clip->length : 0.0f; }
    float normalized_time() const { return length() > 0 ? time / length() : 0.0f; }
    void set_normalized_time(float t) { time = t * length(); }
};

class Animation : public Component {
public:
    static constexpr const char* class_label = "Animation";
    static void describe(ClassBuilder<Animation>& b);
    static constexpr float default_fade_length = 0.3f;

    // Scene fields.
    std::vector<const AnimationClip*> clips;
    const AnimationClip* clip = nullptr;  // the default clip
    bool play_automatically = false;
    // Time still runs while no renderer below the player is in view; only the pose waits.
    bool animate_only_while_visible = false;

    // Starts the clip from its beginning and stops every other one. A name with no clip is
    // warned about once and otherwise acts as a clip of length 0 that never plays.
    bool play(const std::string& name);
    bool play();
    // Fades the clip in and every other one out over `fade_length` seconds; a clip that is
    // already playing carries on from where it is.
    bool cross_fade(const std::string& name, float fade_length = default_fade_length);
    void stop();
    void stop(const std::string& name);
    bool is_playing() const;
    bool is_playing(const std::string& name) const;
    AnimationState* state(const std::string& name);
    const AnimationState* state(const std::string& name) const;
    // Whether the scene fields list a clip under this player name (before the states are made).
    bool lists_clip(const std::string& name) const;
    // The state machine that steers this player: asked once per frame before the clips advance.
    void set_driver(Animator* driver) { driver_ = driver; }
    Animator* driver() const { return driver_.get(); }
    // The clip last started with play or cross_fade.
    const std::string& current() const { return current_; }
    void set_current(const std::string& name) { current_ = name; }

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void start() override;
    void presentation_update() override;

private:
    void build_states();
    void check_event_handlers();
    void warn_unknown(const std::string& name);
    void owe_frame_if_waiting();
    std::vector<std::string> warned_;
    void advance(AnimationState& s, float dt);
    // Advances every playing clip; false when an event's handler destroyed the player.
    bool advance_playing(float dt);
    void apply_curves();

    std::vector<AnimationState> states_;
    std::string current_;
    Ref<Animator> driver_;
    // Event handlers no component on the object has: reported once and skipped.
    std::vector<std::string> missing_handlers_;
    bool visible_ = true;
    // The engine advances a player only from its first frame on; a clip played before that, in a
    // frame whose clips have yet to advance (the object was switched on in that frame), is owed
    // that frame, as a running player would count it.
    bool running_ = false;
    float owed_time_ = 0;
    int64_t owed_frame_ = 0;
};

}  // namespace engine
