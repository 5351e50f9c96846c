// Filled images: the share of an image that a progress bar or a cooldown dial shows, from one edge
// or round from the top, as triangles clipped to the image's rectangle.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/ui/geometry.h"

namespace engine {

// Where the filled part grows from: an edge, or clockwise from the top round the centre.
enum class FillOrigin { left, right, bottom, top, radial };

// A corner of a filled triangle and the texture coordinates there (v runs down the image).
struct FillPoint {
    Vec2 at;
    float u = 0, v = 0;
};

// A fill amount held to 0..1; NaN shows nothing.
float fill_share(float amount);

// Appends the triangles (three points each) that cover `amount` of `r` filled from `origin`.
void fill_triangles(const Rect& r, FillOrigin origin, float amount, std::vector<FillPoint>& out);

template <>
struct FieldCodec<FillOrigin> {
    static std::string type_name() { return "fill origin"; }
    static void read(const Json& j, FillOrigin& out, FieldReader&);
    static Json write(const FillOrigin& o);
    static void copy(const FillOrigin& from, FillOrigin& to, const CopyMap&) { to = from; }
};

}  // namespace engine
