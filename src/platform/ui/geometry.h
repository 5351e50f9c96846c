// Screen-space geometry for the UI and the renderer: 2-vectors and rectangles in pixels or canvas
// units, origin at the bottom left, y up. Includes the scene-file codec for 2-vectors.
#pragma once

#include <string>

#include "platform/core/class_info.h"

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

struct Rect {
    Vec2 min;  // bottom left
    Vec2 max;  // top right
    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return {width(), height()}; }
    constexpr Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    constexpr bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    constexpr bool operator==(const Rect&) const = default;
};

template <>
struct FieldCodec<Vec2> {
    static std::string type_name() { return "2-vector"; }
    static void read(const Json& j, Vec2& out, FieldReader&) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            throw FieldError("expected 2-vector [x, y], got " + json_kind(j));
        out = {json_to_float(j[0]), json_to_float(j[1])};
    }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
    static void copy(const Vec2& from, Vec2& to, const CopyMap&) { to = from; }
};

}  // namespace engine
