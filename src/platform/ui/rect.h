// Screen UI layout: a canvas scales its tree from a reference resolution to the window, and each
// element's rectangle is anchored to its parent's (anchors, pivot, offset and size in canvas
// units, y up), so that layouts hold on any window size and aspect.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/geometry.h"

namespace engine {

class Canvas : public Component {
public:
    static constexpr const char* class_label = "Canvas";
    static void describe(ClassBuilder<Canvas>& b);

    Vec2 reference_resolution{1280, 720};
    // 0 scales with the window's width, 1 with its height, between them a blend of the two.
    float match = 0.5f;
    int sort_order = 0;  // higher draws on top

    // Screen pixels per canvas unit for a window of the given size.
    float scale_for(Vec2 screen) const;
};

enum class TextAlign { left, center, right };

class UiRect : public Component {
public:
    static constexpr const char* class_label = "UiRect";
    static void describe(ClassBuilder<UiRect>& b);

    // Shares of the parent's rectangle: equal anchors pin a point, different ones stretch.
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};  // pivot's offset from the anchor point, canvas units
    Vec2 size{100, 100};  // added to the anchors' span, canvas units
    TextAlign text_align = TextAlign::left;

    // This element's rectangle inside its parent's.
    Rect place_in(const Rect& parent) const;
};

template <>
struct FieldCodec<TextAlign> {
    static std::string type_name() { return "text alignment"; }
    static void read(const Json& j, TextAlign& out, FieldReader&);
    static Json write(const TextAlign& a);
    static void copy(const TextAlign& from, TextAlign& to, const CopyMap&) { to = from; }
};

}  // namespace engine
