// What each UI component looks like, as quads.
#include "platform/ui/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls.h"
#include "platform/ui/font.h"
#include "platform/ui/labels.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigation.h"
#include "platform/ui/rect.h"
#include "platform/ui/touch_controls.h"

namespace engine {

namespace {

// Turns a laid-out UI into one list of coloured, textured triangles in screen pixels.
// build_ui_draw_list walks the elements in layout order and passes the visible ones to
// draw_element, which calls the drawing function for each component it finds. Those functions emit
// shapes through a Builder, which appends vertices and opens a batch when the texture changes, so
// later shapes cover earlier ones. The overlay functions append to the same list and must run
// after build_ui_draw_list, which clears it.
Color tint(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

// Keeps no batching state of its own: it looks at the list's last batch, so a new Builder on the
// same list carries on where the last one stopped. It holds the list by reference and must not
// outlive it.
class Builder {
public:
    Builder(UiDrawList& out) : out_(out) {}

    void quad(const UiTexture& texture, const Rect& r, Color c, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        // Skipping before a batch is opened keeps empty batches out of the list. A slider at zero,
        // whose filled part has no width, ends here.
        if (c.a <= 0 || r.width() <= 0 || r.height() <= 0) return;
        // Only the last batch may be extended. White, font, white gives three batches; merging the
        // two white ones would move the second shape beneath the text.
        if (out_.batches.empty() || !(out_.batches.back().texture == texture)) {
            out_.batches.push_back({texture, static_cast<uint32_t>(out_.vertices.size()), 0});
        }
        // v runs down the texture, y up the screen: the top edge takes v0.
        const UiVertex a{r.min.x, r.min.y, u0, v1, c.r, c.g, c.b, c.a};
        const UiVertex b{r.max.x, r.min.y, u1, v1, c.r, c.g, c.b, c.a};
        const UiVertex d{r.max.x, r.max.y, u1, v0, c.r, c.g, c.b, c.a};
        const UiVertex e{r.min.x, r.max.y, u0, v0, c.r, c.g, c.b, c.a};
        // Two triangles sharing the diagonal from a to d, both counter-clockwise with y up.
        out_.vertices.insert(out_.vertices.end(), {a, b, d, a, d, e});
        out_.batches.back().count += 6;
    }

    // Triangles, three points each.
    void triangles(const UiTexture& texture, const std::vector<FillPoint>& points, Color c) {
        if (c.a <= 0 || points.empty()) return;
        if (out_.batches.empty() || !(out_.batches.back().texture == texture)) {
            out_.batches.push_back({texture, static_cast<uint32_t>(out_.vertices.size()), 0});
        }
        for (const FillPoint& p : points)
            out_.vertices.push_back({p.at.x, p.at.y, p.u, p.v, c.r, c.g, c.b, c.a});
        // The batch grows by the number of points, so they must come in whole triangles or the
        // following shapes in the batch would be split wrongly.
        out_.batches.back().count += static_cast<uint32_t>(points.size());
    }

    // A frame `width` pixels wide just outside `r`.
    void outline(const Rect& r, float width, Color c) {
        // The bottom and top strips take the corners and the side strips only r's own height, so
        // no pixel is covered twice and a translucent colour stays even. With r from (10,10) to
        // (50,30) and width 2, the bottom strip is (8,10)-wide at its corner: x 8 to 52, y 8 to
        // 10; the left one is x 8 to 10, y 10 to 30.
        Rect o{{r.min.x - width, r.min.y - width}, {r.max.x + width, r.max.y + width}};
        quad(UiTexture{}, {o.min, {o.max.x, r.min.y}}, c);
        quad(UiTexture{}, {{o.min.x, r.max.y}, o.max}, c);
        quad(UiTexture{}, {{o.min.x, r.min.y}, {r.min.x, r.max.y}}, c);
        quad(UiTexture{}, {{r.max.x, r.min.y}, {o.max.x, r.max.y}}, c);
    }

    // A plain-coloured strip `width` pixels wide from `from` to `to`.
    void segment(Vec2 from, Vec2 to, float width, Color c) {
        Vec2 along{to.x - from.x, to.y - from.y};
        float length = std::sqrt(along.x * along.x + along.y * along.y);
        // Written as !(length > 0) so that NaN is refused along with zero; the division below
        // needs a positive, finite length.
        if (c.a <= 0 || !(length > 0) || !std::isfinite(length)) return;
        // The direction turned a quarter left, half the width long. From (0,0) to (10,0) with
        // width 4 it is (0,2), so the corners are (0,-2), (10,-2), (10,2) and (0,2). The ends are
        // cut square at the two points.
        Vec2 side{-along.y / length * width * 0.5f, along.x / length * width * 0.5f};
        if (out_.batches.empty() || !(out_.batches.back().texture == UiTexture{})) {
            out_.batches.push_back({UiTexture{}, static_cast<uint32_t>(out_.vertices.size()), 0});
        }
        auto at = [&](Vec2 p, float sign) {
            return UiVertex{p.x + side.x * sign, p.y + side.y * sign, 0, 0, c.r, c.g, c.b, c.a};
        };
        UiVertex a = at(from, -1), b = at(to, -1), d = at(to, 1), e = at(from, 1);
        out_.vertices.insert(out_.vertices.end(), {a, b, d, a, d, e});
        out_.batches.back().count += 6;
    }

    std::vector<GlyphQuad> glyphs;  // scratch space for one line of text
    std::vector<FillPoint> fill;    // scratch space for a filled image

private:
    UiDrawList& out_;
};

// Equality compares the font index and sprite name too, so the built-in shapes must leave both at
// the same values everywhere to share batches.
const UiTexture white{};
const UiTexture circle{UiTexture::Kind::circle, -1, {}};
const UiTexture ring{UiTexture::Kind::ring, -1, {}};

// No name gives a plain rectangle in the image's colour. "circle" and "ring" are reserved for the
// built-in shapes, so a content sprite cannot be reached under those names.
UiTexture sprite_texture(const std::string& sprite) {
    if (sprite.empty()) return white;
    if (sprite == "circle") return circle;
    if (sprite == "ring") return ring;
    return {UiTexture::Kind::sprite, -1, sprite};
}

// The largest centred square: a 100 by 40 rectangle gives a 40 by 40 one, 30 in from the left and
// right.
Rect square_in(const Rect& r) {
    float side = std::min(r.width(), r.height());
    Vec2 c = r.center();
    return {{c.x - side / 2, c.y - side / 2}, {c.x + side / 2, c.y + side / 2}};
}

void draw_image(Builder& b, const Image& image, const Rect& r, Color extra) {
    Color c = tint(image.color, extra);
    // Replaces the alpha that tint() computed: the image's opacity() decides it, and only the
    // extra's alpha still scales it.
    c.a = image.opacity() * extra.a;
    b.fill.clear();
    fill_triangles(r, image.fill_from, image.fill_amount, b.fill);
    b.triangles(sprite_texture(image.sprite), b.fill, c);
}

// A pressed button sits a little inside its rectangle, darkened by its tint, so that the press
// shows on any colour; one that cannot be used is drawn faded.
Rect pressed_rect(const Rect& r, float scale) {
    // The tenth of the shorter side keeps small buttons from collapsing. At scale 1 a 200 by 50
    // button is inset by 3, a 40 by 20 one by 2.
    float inset = std::min(3.0f * scale, std::min(r.width(), r.height()) * 0.1f);
    return {{r.min.x + inset, r.min.y + inset}, {r.max.x - inset, r.max.y - inset}};
}

Color button_extra(const Button& button) {
    // Pressed is tested first, so a button that is both pressed and not interactable shows its
    // pressed tint instead of fading.
    if (button.pressed()) return button.pressed_tint;
    if (!button.interactable) return {1, 1, 1, 0.45f};
    return {};
}

void draw_slider(Builder& b, const Slider& s, const Rect& r) {
    float t = clamp01(s.normalized_value());
    // The knob is as wide as the slider is high and the track 0.3 of that. For a slider 200 by 20
    // starting at x 0 with t 0.25, the track is 6 high, filled to x 50, and the knob spans 40 to
    // 60. At either end the knob sticks out by half its width.
    float knob = r.height();
    Rect track{{r.min.x, r.center().y - knob * 0.15f}, {r.max.x, r.center().y + knob * 0.15f}};
    b.quad(white, track, {0.15f, 0.15f, 0.18f, 0.85f});
    b.quad(white, {track.min, {track.min.x + track.width() * t, track.max.y}},
           {0.85f, 0.85f, 0.9f, 1});
    float x = r.min.x + r.width() * t;
    b.quad(circle, {{x - knob / 2, r.min.y}, {x + knob / 2, r.max.y}}, {1, 1, 1, 1});
}

void draw_toggle(Builder& b, const Toggle& t, const Rect& r) {
    // The box is a square at the left end, its side the element's height; the rest of the width is
    // left free.
    Rect box = square_in({r.min, {r.min.x + r.height(), r.max.y}});
    b.quad(white, box, t.pressed() ? Color{0.62f, 0.62f, 0.66f, 1} : Color{0.9f, 0.9f, 0.92f, 1});
    // A toggle with a checkmark entity shows and hides that entity itself, so the built-in mark is
    // drawn only without one. In a 30 pixel box the inset is 6 and the mark 18 wide.
    if (t.is_on() && !t.checkmark) {
        float inset = box.width() * 0.2f;
        b.quad(white,
               {{box.min.x + inset, box.min.y + inset}, {box.max.x - inset, box.max.y - inset}},
               {0.2f, 0.55f, 0.25f, 1});
    }
}

void draw_joystick(Builder& b, const TouchJoystick& j, const Rect& r) {
    Rect base = square_in(r);
    b.quad(ring, base, {1, 1, 1, 0.45f});
    float reach = base.width() / 2;
    float knob = base.width() * 0.4f;
    // A value of length 1 puts the knob's centre on the edge of the base. With a base 100 wide,
    // (0.5, 0) moves the 40 wide knob 25 to the right.
    Vec2 c = base.center() + j.value() * reach;
    b.quad(circle, {{c.x - knob / 2, c.y - knob / 2}, {c.x + knob / 2, c.y + knob / 2}},
           {1, 1, 1, 0.6f});
}

void draw_text(Builder& b, const Text& text, const UiElement& e, FontLibrary& fonts) {
    if (text.text.empty()) return;
    int index = fonts.atlas_for(text.font);
    if (index < 0) return;
    const FontAtlas& atlas = fonts.atlas(index);
    // A font size of zero or less is raised to 1 before scaling.
    float px = static_cast<float>(std::max(text.font_size, 1)) * e.scale;
    TextAlign align = e.layout ? e.layout->text_align : TextAlign::left;
    std::vector<std::string_view> lines;
    std::string_view all = text.text;
    // Splits at newlines, which the atlas has no glyph for. Text ending in one yields a last empty
    // line that still counts towards the block's height. The views point into the component's
    // string, so it must not change while they are in use.
    for (size_t start = 0;;) {
        size_t nl = all.find('\n', start);
        lines.push_back(
            all.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    float line_h = atlas.line_height(px);
    // In an element from y 0 to 100, two lines of 20 make a block of 40 whose top is at 70; with
    // an ascent of 16 the baselines are 54 and 34. A block taller than the element spills out
    // equally above and below.
    float block = line_h * static_cast<float>(lines.size());
    // The block of lines is centred vertically in the element.
    float baseline = e.rect.max.y - (e.rect.height() - block) / 2 - atlas.ascent(px);
    UiTexture texture{UiTexture::Kind::font, index, {}};
    for (std::string_view line : lines) {
        float width = atlas.measure(line, px);
        float x = align == TextAlign::left     ? e.rect.min.x
                  : align == TextAlign::center ? e.rect.center().x - width / 2
                                               : e.rect.max.x - width;
        // layout_line appends, so the previous line's glyphs must go first or they would be drawn
        // again.
        b.glyphs.clear();
        atlas.layout_line(line, px, {x, baseline}, b.glyphs);
        for (const GlyphQuad& g : b.glyphs)
            b.quad(texture, g.screen, text.color, g.u0, g.v0, g.u1, g.v1);
        baseline -= line_h;
    }
}

// Touch controls hidden through the registry take their children (labels) with them.
bool hidden_control(const Entity& o) {
    // Only an enabled control can hide its entity; a disabled one is ignored here, and the
    // entity's other components are still drawn.
    if (auto* t = o.find_component<TouchButton>(); t && t->enabled() && !t->visible()) return true;
    if (auto* j = o.find_component<TouchJoystick>(); j && j->enabled() && !j->visible())
        return true;
    if (auto* p = o.find_component<TouchPad>(); p && p->enabled() && !p->visible()) return true;
    return false;
}

void draw_element(Builder& b, const UiElement& e, Vec2 screen, FontLibrary& fonts) {
    const Entity& o = *e.object;
    // The backdrop covers the whole screen rather than the element's rectangle. Coming first, it
    // lies over everything emitted before this element and under the panel's own drawing.
    if (auto* m = o.find_component<Modal>(); m && m->enabled())
        b.quad(white, {{0, 0}, screen}, m->backdrop);
    const Button* button = o.find_component<Button>();
    // A disabled component is treated as absent from here on, so it neither tints the image nor
    // brings its fallback look.
    if (button && !button->enabled()) button = nullptr;
    const TouchButton* touch = o.find_component<TouchButton>();
    if (touch && !touch->enabled()) touch = nullptr;
    const Image* image = o.find_component<Image>();
    Rect face = button && button->pressed() ? pressed_rect(e.rect, e.scale) : e.rect;
    // An enabled image is the face of the control; the plain circle or rectangle below is drawn
    // only when there is none.
    if (image && image->enabled()) {
        Color extra = button ? button_extra(*button) : Color{};
        // Overrides whatever tint a Button on the same entity has given.
        if (touch && touch->held()) extra = {1, 1, 1, 1};
        draw_image(b, *image, face, extra);
    } else if (touch) {
        b.quad(circle, square_in(e.rect), {1, 1, 1, touch->held() ? 0.6f : 0.3f});
    } else if (button) {
        Color c =
            button->pressed() ? Color{0.55f, 0.55f, 0.6f, 0.95f} : Color{0.3f, 0.32f, 0.36f, 0.9f};
        // The pressed grey is already chosen above, so pressed_tint is not applied to this
        // fallback face.
        b.quad(white, face, tint(c, button->pressed() ? Color{} : button_extra(*button)));
    }
    if (auto* s = o.find_component<Slider>(); s && s->enabled()) draw_slider(b, *s, e.rect);
    if (auto* t = o.find_component<Toggle>(); t && t->enabled()) draw_toggle(b, *t, e.rect);
    if (auto* j = o.find_component<TouchJoystick>(); j && j->enabled())
        draw_joystick(b, *j, e.rect);
    if (auto* t = o.find_component<Text>(); t && t->enabled()) draw_text(b, *t, e, fonts);
}

// The keyboard and gamepad focus: a bright frame round the control, over its own drawing.
void draw_focus(Builder& b, const UiElement& e) {
    // The same width is used twice: as the gap round the control and as the frame's thickness. At
    // scale 1 the frame lies 3 to 6 pixels outside the rectangle; at small scales the width stays
    // at 2.
    float width = std::max(2.0f, 3.0f * e.scale);
    b.outline({{e.rect.min.x - width, e.rect.min.y - width},
               {e.rect.max.x + width, e.rect.max.y + width}},
              width, {1, 0.82f, 0.2f, 1});
}

}  // namespace

void build_ui_draw_list(const World& world, const UiLayout& layout, FontLibrary& fonts,
                        UiDrawList& out) {
    out.clear();
    Builder b(out);
    const UiNavigator* navigator = world.system<UiNavigator>();
    const Entity* focused =
        navigator && navigator->highlight_shown() ? navigator->focused() : nullptr;
    // A focus left behind an open modal panel is not shown; the next key moves it into the panel.
    if (focused && layout.input_root && !focused->is_child_of(layout.input_root)) focused = nullptr;
    // The hidden control whose descendants are being skipped. It is forgotten at the first element
    // outside it, so this relies on the layout listing a control's descendants directly after it.
    const Entity* hidden = nullptr;
    for (const UiElement& e : layout.elements) {
        if (hidden && e.object->is_child_of(hidden)) continue;
        hidden = nullptr;
        if (hidden_control(*e.object)) {
            hidden = e.object;
            continue;
        }
        draw_element(b, e, layout.screen, fonts);
        // Drawn straight after its element, so elements later in the layout can still cover the
        // frame.
        if (e.object == focused) draw_focus(b, e);
    }
}

void add_overlay_segment(UiDrawList& out, Vec2 from, Vec2 to, float width, Color color) {
    Builder(out).segment(from, to, width, color);
}

// Takes a single line: newlines are not split here as they are in draw_text. Without a readable
// default font nothing is added, not even the backing.
void add_overlay_text(UiDrawList& out, FontLibrary& fonts, std::string_view text, float pixels,
                      Vec2 top_left) {
    int index = fonts.atlas_for(nullptr);
    if (index < 0) return;
    const FontAtlas& atlas = fonts.atlas(index);
    Builder b(out);
    float width = atlas.measure(text, pixels);
    float height = atlas.line_height(pixels);
    // At 16 pixels the padding is 4, so text 100 wide with a line height of 20 gets a box of 108
    // by 28.
    float pad = pixels * 0.25f;
    // The box grows right and down from its corner, the line inside it by the padding.
    b.quad(
        white,
        {{top_left.x, top_left.y - height - 2 * pad}, {top_left.x + width + 2 * pad, top_left.y}},
        {0, 0, 0, 0.6f});
    atlas.layout_line(text, pixels, {top_left.x + pad, top_left.y - pad - atlas.ascent(pixels)},
                      b.glyphs);
    UiTexture texture{UiTexture::Kind::font, index, {}};
    for (const GlyphQuad& g : b.glyphs)
        b.quad(texture, g.screen, {1, 1, 0.6f, 1}, g.u0, g.v0, g.u1, g.v1);
}

}  // namespace engine
