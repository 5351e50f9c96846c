// Canvas scaling and anchored rectangles.
#include "platform/ui/rect.h"

#include <cmath>

namespace engine {

// Turns the layout settings of a canvas or element into numbers. scale_for gives the pixels per
// canvas unit for a window, and place_in derives an element's rectangle from its parent's, so a
// parent has to be placed before its children. Neither changes its component. The codec stores a
// text alignment as one of three lower-case words and throws on anything else.
void Canvas::describe(ClassBuilder<Canvas>& b) {
    b.field("reference_resolution", &Canvas::reference_resolution)
        .field("match", &Canvas::match)
        .field("sort_order", &Canvas::sort_order);
}

float Canvas::scale_for(Vec2 screen) const {
    // A side of zero or less has no usable logarithm, so the scale falls back to 1.
    if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 ||
        screen.y <= 0)
        return 1;
    // A blend in log space, so that halving one side and doubling the other keeps the scale.
    float w = std::log2(screen.x / reference_resolution.x);
    float h = std::log2(screen.y / reference_resolution.y);
    // With a 1280x720 reference, a 2560x720 window and match 0.5, w is 1 and h is 0, giving 2^0.5,
    // about 1.41.
    return std::exp2(w + (h - w) * clamp01(match));
}

void UiRect::describe(ClassBuilder<UiRect>& b) {
    b.field("anchor_min", &UiRect::anchor_min)
        .field("anchor_max", &UiRect::anchor_max)
        .field("pivot", &UiRect::pivot)
        .field("position", &UiRect::position)
        .field("size", &UiRect::size)
        .field("text_align", &UiRect::text_align);
}

Rect UiRect::place_in(const Rect& parent) const {
    Vec2 ps = parent.size();
    Vec2 a0 = parent.min + scale(anchor_min, ps);
    Vec2 a1 = parent.min + scale(anchor_max, ps);
    Vec2 span = a1 - a0;
    // Equal anchors make the span zero, so size is the whole size; with stretched anchors a
    // negative size insets the element.
    Vec2 s = span + size;
    Vec2 pivot_point = a0 + scale(span, pivot) + position;
    Vec2 lo = pivot_point - scale(s, pivot);
    return {lo, lo + s};
}

void FieldCodec<TextAlign>::read(const Json& j, TextAlign& out, FieldReader&) {
    std::string s = j.is_string() ? j.get<std::string>() : "";
    if (s == "left") out = TextAlign::left;
    else if (s == "center") out = TextAlign::center;
    else if (s == "right") out = TextAlign::right;
    else
        throw FieldError("expected \"left\", \"center\" or \"right\", got " +
                         (j.is_string() ? "\"" + s + "\"" : json_kind(j)));
}

Json FieldCodec<TextAlign>::write(const TextAlign& a) {
    return a == TextAlign::left ? "left" : a == TextAlign::center ? "center" : "right";
}

}  // namespace engine
