// Text labels, images and sliders.
#include "platform/ui/labels.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace engine {

// Holds the state of labels, images and sliders and binds their fields to scene names. An image's
// fade is started by fade_opacity and advanced by presentation_update until its time is up. A
// slider takes its authored value in awake; after that, set_value clamps, stores and then calls
// the bound handlers, while set_value_quietly only clamps and stores.
void Text::describe(ClassBuilder<Text>& b) {
    b.field("text", &Text::text)
        .field("font_size", &Text::font_size)
        .field("color", &Text::color)
        .field("font", &Text::font);
}

void Image::describe(ClassBuilder<Image>& b) {
    b.field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("fill_amount", &Image::fill_amount)
        .field("fill_from", &Image::fill_from);
}

void Image::fade_opacity(float target, float duration, bool ignore_time_scale) {
    // Starting from the current alpha lets a new fade take over a running one without a jump.
    fade_from_ = alpha_;
    fade_to_ = target;
    fade_duration_ = duration;
    fade_elapsed_ = 0;
    fade_unscaled_ = ignore_time_scale;
    fading_ = true;
    // Without a positive duration the target applies at once, not at the next update.
    if (duration <= 0) {
        alpha_ = target;
        fading_ = false;
    }
}

void Image::presentation_update() {
    if (!fading_) return;
    fade_elapsed_ +=
        fade_unscaled_ ? world().clock().unscaled_delta_time : world().clock().delta_time;
    float t = fade_duration_ > 0 ? fade_elapsed_ / fade_duration_ : 1.0f;
    alpha_ = lerp(fade_from_, fade_to_, t);
    if (t >= 1.0f) fading_ = false;
}

// The value as authored in the scene is applied when the slider wakes up, without notifying.
void Slider::describe(ClassBuilder<Slider>& b) {
    b.field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("whole_numbers", &Slider::whole_numbers)
        .field("value", &Slider::initial_value_)
        .field("on_value_changed", &Slider::on_value_changed)
        .handler("set_value", &Slider::set_value);
}

void Slider::awake() { value_ = clamp_value(initial_value_); }

float Slider::clamp_value(float v) const {
    float lo = std::min(min_value, max_value);
    float hi = std::max(min_value, max_value);
    v = clamp(v, lo, hi);
    return whole_numbers ? std::round(v) : v;
}

void Slider::set_value_quietly(float value) {
    value_ = clamp_value(value);
    // Keeps the field bound as "value" in step, so it reads as the current value and a later awake
    // would not bring back the old one.
    initial_value_ = value_;
}

void Slider::set_value(float value) {
    float v = clamp_value(value);
    // Compared after clamping, so pushing a slider past its end notifies nobody.
    if (v == value_) return;
    set_value_quietly(v);
    for (const HandlerBinding& binding : on_value_changed) {
        Entity* target = binding.target.get();
        if (!target) continue;
        bool handled = false;
        for (const auto& c : target->components()) {
            if (c->class_info().find_handler(binding.handler)) {
                // The call stands before the || so that it still runs once an earlier component
                // has handled the value.
                handled = world().call_handler(*c, binding.handler, Value(v)) || handled;
            }
        }
        if (!handled) {
            world().log().error("slider \"" + entity().path() + "\": no handler \"" +
                                binding.handler + "\" on \"" + target->path() + "\"");
        }
    }
}

float Slider::normalized_value() const {
    float span = max_value - min_value;
    // A reversed range works as well: from 10 to 0, value 2.5 gives -7.5 / -10 = 0.75.
    return span == 0 ? 0 : (value_ - min_value) / span;
}

}  // namespace engine
