// Vertex data of the primitive meshes, built once per renderer.
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Generates the vertices and indices of the built-in shapes, names them, and gives their local
// boxes. build_primitive picks a generator, which fills one MeshData through the two small
// helpers, with indices counted from the start of that mesh. primitive_bounds repeats the
// generators' sizes by hand, so a size must be changed in both places, while mesh_bounds measures
// whatever vertices it is given. The names stand in the order of the Primitive enumerators,
// because both name lookups use the enum value as the index.
constexpr const char* names[primitive_count] = {"box",      "sphere", "capsule",
                                                "cylinder", "plane",  "quad"};

void add_vertex(MeshData& m, Vec3 p, Vec3 n, float u, float v) {
    m.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}});
}

// The corners must run round the rim, since the quad is split along a-c: 0, 1, 2, 3 becomes the
// triangles 0, 1, 2 and 0, 2, 3.
void add_quad_indices(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

MeshData box() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Faces share no vertices, because the normal differs from face to face at a common corner: 6
    // x 4 gives 24 vertices and 36 indices.
    for (Vec3 n : normals) {
        // Two axes spanning the face.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        // u must not be parallel to n, or this product is zero and the face collapses to a line.
        // For n = (1, 0, 0) and u = (0, 1, 0) it is (0, 0, 1).
        Vec3 v = cross(n, u);
        auto base = static_cast<uint32_t>(m.vertices.size());
        Vec3 c = n * 0.5f;
        add_vertex(m, c - u * 0.5f - v * 0.5f, n, 0, 0);
        add_vertex(m, c + u * 0.5f - v * 0.5f, n, 1, 0);
        add_vertex(m, c + u * 0.5f + v * 0.5f, n, 1, 1);
        add_vertex(m, c - u * 0.5f + v * 0.5f, n, 0, 1);
        add_quad_indices(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

// A sphere of `radius` whose upper half is raised by `stretch` and lower half lowered by it:
// stretch 0 is a sphere, stretch 0.5 with radius 0.5 the capsule.
MeshData rounded(float radius, float stretch) {
    MeshData m;
    const int rings = 16;
    const int segments = 24;
    for (int r = 0; r <= rings; ++r) {
        float phi = pi * static_cast<float>(r) / rings;  // 0 at the top
        float y = std::cos(phi);
        float ring = std::sin(phi);
        // Only the position is shifted; the normal stays that of the sphere. With radius and
        // stretch both 0.5 the top vertex lands at y = 1 and the bottom one at -1, and the quads
        // joining the two halves form the side wall.
        float offset = y >= 0 ? stretch : -stretch;
        // The last column repeats the first one's position so that u can reach 1 there instead of
        // running backwards across the seam; a row therefore has 25 vertices for 24 segments.
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * pi * static_cast<float>(s) / segments;
            Vec3 n{ring * std::cos(theta), y, ring * std::sin(theta)};
            Vec3 p = n * radius + Vec3{0, offset, 0};
            add_vertex(m, p, n, static_cast<float>(s) / segments,
                       1 - static_cast<float>(r) / rings);
        }
    }
    const auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // First corner of the cell, with the row below 25 vertices further on: r = 1, s = 2
            // gives 27, and the quad 27, 28, 53, 52.
            uint32_t a = r * row + s;
            add_quad_indices(m, a, a + 1, a + row + 1, a + row);
        }
    }
    return m;
}

MeshData cylinder() {
    MeshData m;
    const int segments = 24;
    for (int s = 0; s <= segments; ++s) {
        float theta = 2 * pi * static_cast<float>(s) / segments;
        Vec3 n{std::cos(theta), 0, std::sin(theta)};
        float u = static_cast<float>(s) / segments;
        add_vertex(m, n * 0.5f + Vec3{0, -1, 0}, n, u, 0);
        add_vertex(m, n * 0.5f + Vec3{0, 1, 0}, n, u, 1);
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        // Side vertices were added in bottom and top pairs, so column s starts at 2s and the next
        // column at 2s + 2.
        uint32_t a = s * 2;
        add_quad_indices(m, a, a + 2, a + 3, a + 1);
    }
    // The caps need rim vertices of their own, because their normals point along Y while those of
    // the side point outwards.
    for (float y : {-1.0f, 1.0f}) {
        Vec3 n{0, y, 0};
        auto center = static_cast<uint32_t>(m.vertices.size());
        add_vertex(m, {0, y, 0}, n, 0.5f, 0.5f);
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * pi * static_cast<float>(s) / segments;
            float c = std::cos(theta), sn = std::sin(theta);
            add_vertex(m, {c * 0.5f, y, sn * 0.5f}, n, 0.5f + c * 0.5f, 0.5f + sn * 0.5f);
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // A fan around the centre, whose rim starts at center + 1. The last step, s = 23, uses
            // center + 24 and center + 25, the latter being the repeated first rim point.
            m.indices.insert(m.indices.end(), {center, center + 1 + s, center + 2 + s});
        }
    }
    return m;
}

// The normal should lie along Y or Z: its Y part alone decides whether the square is laid out in
// XZ or in XY.
MeshData plane(float size, Vec3 normal) {
    MeshData m;
    Vec3 u = std::fabs(normal.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{1, 0, 0};
    Vec3 v = std::fabs(normal.y) > 0.5f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    float h = size * 0.5f;
    add_vertex(m, u * -h + v * -h, normal, 0, 0);
    add_vertex(m, u * h + v * -h, normal, 1, 0);
    add_vertex(m, u * h + v * h, normal, 1, 1);
    add_vertex(m, u * -h + v * h, normal, 0, 1);
    add_quad_indices(m, 0, 1, 2, 3);
    return m;
}

}  // namespace

const char* primitive_name(Primitive p) { return names[static_cast<int>(p)]; }

std::optional<Primitive> primitive_named(std::string_view name) {
    for (int i = 0; i < primitive_count; ++i) {
        if (name == names[i]) return static_cast<Primitive>(i);
    }
    return std::nullopt;
}

MeshData build_primitive(Primitive p) {
    switch (p) {
        case Primitive::box: return box();
        case Primitive::sphere: return rounded(0.5f, 0);
        case Primitive::capsule: return rounded(0.5f, 0.5f);
        case Primitive::cylinder: return cylinder();
        case Primitive::plane: return plane(10, {0, 1, 0});
        case Primitive::quad: return plane(1, {0, 0, -1});
    }
    // Reached only by a value outside the enum, which yields a mesh with no vertices.
    return {};
}

CullBox primitive_bounds(Primitive p) {
    switch (p) {
        case Primitive::box:
        case Primitive::sphere: return {{}, {0.5f, 0.5f, 0.5f}};
        case Primitive::capsule:
        case Primitive::cylinder: return {{}, {0.5f, 1, 0.5f}};
        case Primitive::plane: return {{}, {5, 0, 5}};
        case Primitive::quad: return {{}, {0.5f, 0.5f, 0}};
    }
    return {};
}

// The type is checked before the string is taken, and `out` is assigned last, so a refused value
// leaves the field as it was.
void FieldCodec<Primitive>::read(const Json& j, Primitive& out, FieldReader&) {
    if (!j.is_string()) throw FieldError("expected mesh name, got " + json_kind(j));
    auto p = primitive_named(j.get<std::string>());
    if (!p) {
        throw FieldError("unknown mesh \"" + j.get<std::string>() +
                         "\" (box, sphere, capsule, cylinder, plane or quad)");
    }
    out = *p;
}

CullBox mesh_bounds(const MeshData& data) {
    if (data.vertices.empty()) return {};
    Vec3 lo{data.vertices[0].position[0], data.vertices[0].position[1],
            data.vertices[0].position[2]};
    Vec3 hi = lo;
    for (const Vertex& v : data.vertices) {
        lo = {std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]),
              std::min(lo.z, v.position[2])};
        hi = {std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]),
              std::max(hi.z, v.position[2])};
    }
    // Centre and half sizes: lo (-1, 0, 0) and hi (3, 2, 0) give centre (1, 1, 0) and extents (2,
    // 1, 0).
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace engine
