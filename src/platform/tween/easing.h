// Easing curves by name: the linear one and the In, Out and InOut forms of Quad, Cubic, Quart,
// Quint, Sine, Expo, Circ, Back, Elastic and Bounce ("easeInOutExpo"). Each maps 0 to 0 and 1 to
// 1; Back and Elastic overshoot in between.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace engine::tween {

enum class Ease {
    linear,
    in_quad,
    out_quad,
    in_out_quad,
    in_cubic,
    out_cubic,
    in_out_cubic,
    in_quart,
    out_quart,
    in_out_quart,
    in_quint,
    out_quint,
    in_out_quint,
    in_sine,
    out_sine,
    in_out_sine,
    in_expo,
    out_expo,
    in_out_expo,
    in_circ,
    out_circ,
    in_out_circ,
    in_back,
    out_back,
    in_out_back,
    in_elastic,
    out_elastic,
    in_out_elastic,
    in_bounce,
    out_bounce,
    in_out_bounce,
};

struct EaseName {
    std::string_view name;
    Ease ease;
};

// Every curve with its name, in the order above.
std::span<const EaseName> ease_names();
// The curve of that name (exact spelling), or none.
std::optional<Ease> find_ease(std::string_view name);
std::string_view ease_name(Ease ease);
// The eased share of the way at share t of the time; t is clamped to 0..1.
float ease_value(Ease ease, float t);

}  // namespace engine::tween
