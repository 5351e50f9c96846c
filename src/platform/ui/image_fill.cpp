// The shapes of filled images.
#include "platform/ui/image_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Turns a fill amount into triangles that show part of an image, and reads and writes the fill
// origin by name through this table. fill_triangles clamps the amount, then either cuts the
// rectangle from one edge and emits a box, or sweeps a fan round the centre. Both paths take
// texture coordinates from the whole rectangle, so a partial fill crops the image instead of
// squeezing it. Points are appended to the caller's vector, and what it already holds stays.
constexpr std::pair<const char*, FillOrigin> origin_names[] = {
    {"left", FillOrigin::left}, {"right", FillOrigin::right},   {"bottom", FillOrigin::bottom},
    {"top", FillOrigin::top},   {"radial", FillOrigin::radial},
};

// Screen y runs up while v runs down, hence the 1 minus: the bottom edge gets v = 1 and the top v
// = 0. A rectangle without width or height gets 0 instead of a division by zero.
FillPoint point_in(const Rect& r, Vec2 at) {
    float u = r.width() > 0 ? (at.x - r.min.x) / r.width() : 0;
    float v = r.height() > 0 ? 1 - (at.y - r.min.y) / r.height() : 0;
    return {at, u, v};
}

void add_box(const Rect& whole, const Rect& part, std::vector<FillPoint>& out) {
    FillPoint a = point_in(whole, part.min), b = point_in(whole, {part.max.x, part.min.y});
    FillPoint c = point_in(whole, part.max), d = point_in(whole, {part.min.x, part.max.y});
    out.insert(out.end(), {a, b, c, a, c, d});
}

// Where a ray from the centre at `angle` (clockwise from straight up) leaves the rectangle.
Vec2 edge_point(const Rect& r, float angle) {
    Vec2 c = r.center();
    float dx = std::sin(angle), dy = std::cos(angle);
    float hw = r.width() / 2, hh = r.height() / 2;
    // The ray leaves through whichever side it reaches first. A direction almost parallel to a
    // pair of sides gets a huge distance, so the other pair decides: in a 200 by 100 rectangle,
    // straight right gives tx = 100 and ty = 1e30.
    float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f;
    float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

// A fan from the centre; the corners are break points so that every triangle's outer edge lies
// on one side of the rectangle.
void add_radial(const Rect& r, float share, std::vector<FillPoint>& out) {
    constexpr float turn = 2 * std::numbers::pi_v<float>;
    float end = share * turn;
    float hw = r.width() / 2, hh = r.height() / 2;
    float corner = std::atan2(hw, hh);  // the top right corner
    float breaks[] = {0, corner, turn / 2 - corner, turn / 2 + corner, turn - corner, turn};
    FillPoint centre = point_in(r, r.center());
    float from = 0;
    for (float to : breaks) {
        if (to <= from) continue;
        // A square has breaks at 45, 135, 225, 315 and 360 degrees. With share 0.5 the sweep ends
        // at 180, giving triangles for 0-45, 45-135 and 135-180.
        float stop = std::min(to, end);
        if (stop > from)
            // Counter-clockwise on screen, as the quads are.
            out.insert(out.end(), {centre, point_in(r, edge_point(r, stop)),
                                   point_in(r, edge_point(r, from))});
        if (stop >= end) return;
        from = to;
    }
}

}  // namespace

float fill_share(float amount) {
    // Negated because comparisons with NaN are false, so NaN lands here too.
    if (!(amount > 0)) return 0;
    return amount >= 1 ? 1 : amount;
}

void fill_triangles(const Rect& r, FillOrigin origin, float amount, std::vector<FillPoint>& out) {
    float share = fill_share(amount);
    if (share <= 0 || r.width() <= 0 || r.height() <= 0) return;
    Rect part = r;
    switch (origin) {
        case FillOrigin::left: part.max.x = r.min.x + r.width() * share; break;
        case FillOrigin::right: part.min.x = r.max.x - r.width() * share; break;
        case FillOrigin::bottom: part.max.y = r.min.y + r.height() * share; break;
        case FillOrigin::top: part.min.y = r.max.y - r.height() * share; break;
        case FillOrigin::radial:
            // A full dial needs no fan and is drawn as the plain box.
            if (share < 1) {
                add_radial(r, share, out);
                return;
            }
            break;
    }
    add_box(r, part, out);
}

void FieldCodec<FillOrigin>::read(const Json& j, FillOrigin& out, FieldReader&) {
    if (j.is_string()) {
        for (const auto& [name, origin] : origin_names) {
            if (j.get<std::string>() == name) {
                out = origin;
                return;
            }
        }
    }
    throw FieldError("expected \"left\", \"right\", \"bottom\", \"top\" or \"radial\", got " +
                     (j.is_string() ? "\"" + j.get<std::string>() + "\"" : json_kind(j)));
}

Json FieldCodec<FillOrigin>::write(const FillOrigin& o) {
    for (const auto& [name, origin] : origin_names) {
        if (origin == o) return name;
    }
    return "left";
}

}  // namespace engine
