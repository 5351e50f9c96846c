// Screen text labels, images with opacity fades and sliders: the state the UI draws and the
// game sets, with or without a window.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"
#include "platform/ui/image_fill.h"

namespace engine {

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
    float fill_amount = 1;  // progress bars show this share of the image, held to 0..1
    FillOrigin fill_from = FillOrigin::left;

    // The renderer's own opacity multiplier, faded towards a target over a duration; the
    // opacity on screen is color.a times this.
    float alpha() const { return alpha_; }
    float opacity() const { return color.a * alpha_; }
    void fade_opacity(float target, float duration, bool ignore_time_scale);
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
    void set_value_quietly(float value);
    float normalized_value() const;

    void awake() override;

private:
    float clamp_value(float v) const;
    float value_ = 0;
    float initial_value_ = 0;
};

}  // namespace engine
