// The CPU side of drawing the screen UI: the laid-out elements become coloured, textured quads
// in batches by texture, back to front. The GL renderer only uploads and draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/layout.h"

namespace engine {

class FontLibrary;

// Which texture a batch samples: a plain white texel, the built-in round shapes, a font atlas
// (coverage in one channel) or a sprite from the content.
struct UiTexture {
    enum class Kind { white, circle, ring, font, sprite } kind = Kind::white;
    int font = -1;
    std::string sprite;
    bool operator==(const UiTexture&) const = default;
};

struct UiVertex {
    float x, y;  // screen pixels, y up
    float u, v;
    float r, g, b, a;
};

struct UiBatch {
    UiTexture texture;
    uint32_t first = 0;  // first vertex
    uint32_t count = 0;  // vertices, six per quad
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
    void clear() {
        vertices.clear();
        batches.clear();
    }
};

void build_ui_draw_list(const World& world, const UiLayout& layout, FontLibrary& fonts,
                        UiDrawList& out);
// Appends a line of text in the default font on a dark backing, its top left corner at `top_left`
// (the frame-time overlay).
void add_overlay_text(UiDrawList& out, FontLibrary& fonts, std::string_view text, float pixels,
                      Vec2 top_left);
// Appends a plain-coloured line `width` pixels wide over everything (the debug views).
void add_overlay_segment(UiDrawList& out, Vec2 from, Vec2 to, float width, Color color);

}  // namespace engine
