// Static colliders as triangles for the mesh builder.
#include "platform/nav/nav_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/world.h"
#include "platform/nav/nav_cache.h"
#include "platform/physics/physics.h"

namespace engine {

namespace {

constexpr float pi = 3.14159265358979f;

// Adds triangles to the geometry with vertices given in the collider's own axes, so that one
// posing step serves every shape.
struct ShapeWriter {
    NavGeometry& out;
    Vec3 origin;
    Quat rotation;
    Vec3 inside;  // a point inside the solid, in its own axes

    Vec3 at(int i) const {
        const float* v = &out.vertices[static_cast<size_t>(i) * 3];
        return {v[0], v[1], v[2]};
    }
    int vertex(Vec3 local) {
        Vec3 p = origin + rotation * local;
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
        return static_cast<int>(out.vertices.size() / 3 - 1);
    }
    // The builder takes a face as walkable by its normal (b - a) x (c - a), so every face of a
    // solid is turned to face away from its inside.
    void triangle(int a, int b, int c) {
        Vec3 normal = cross(at(b) - at(a), at(c) - at(a));
        Vec3 outward = (at(a) + at(b) + at(c)) * (1.0f / 3) - (origin + rotation * inside);
        if (dot(normal, outward) < 0) std::swap(b, c);
        out.triangles.insert(out.triangles.end(), {a, b, c});
    }
    // Surfaces of a triangle mesh have no inside: each face is turned upward, so that a floor
    // counts as walkable whichever way its author wound it.
    void surface(int a, int b, int c) {
        if (cross(at(b) - at(a), at(c) - at(a)).y < 0) std::swap(b, c);
        out.triangles.insert(out.triangles.end(), {a, b, c});
    }
    void quad(int a, int b, int c, int d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

void write_box(ShapeWriter& w, Vec3 centre, Vec3 half) {
    int v[8];
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                    (i & 4) ? half.z : -half.z};
        v[i] = w.vertex(centre + corner);
    }
    w.quad(v[2], v[6], v[7], v[3]);  // top
    w.quad(v[0], v[1], v[5], v[4]);  // bottom
    w.quad(v[0], v[4], v[6], v[2]);  // -x
    w.quad(v[1], v[3], v[7], v[5]);  // +x
    w.quad(v[0], v[2], v[3], v[1]);  // -z
    w.quad(v[4], v[5], v[7], v[6]);  // +z
}

// A capsule along `axis` (0 x, 1 y, 2 z) with a straight part of `straight` between two
// hemispheres of `radius`; a sphere is a capsule without the straight part.
void write_capsule(ShapeWriter& w, Vec3 centre, float radius, float straight, int axis) {
    constexpr int slices = 12;
    constexpr int half_rings = 4;
    auto place = [&](float along, float x, float y) {
        // `along` runs on the capsule's axis, (x, y) across it.
        Vec3 p = axis == 0 ? Vec3{along, x, y} : axis == 2 ? Vec3{x, y, along} : Vec3{x, along, y};
        return w.vertex(centre + p);
    };
    std::vector<std::vector<int>> rings;
    for (int r = 0; r <= 2 * half_rings + 1; ++r) {
        // Rings from one pole to the other; the two middle rings bound the straight part.
        bool top_half = r > half_rings;
        int k = top_half ? r - 1 : r;
        float phi = pi * (static_cast<float>(k) / (2 * half_rings)) - pi / 2;
        float along = std::sin(phi) * radius + (top_half ? straight / 2 : -straight / 2);
        float across = std::cos(phi) * radius;
        std::vector<int> ring;
        for (int s = 0; s < slices; ++s) {
            float theta = 2 * pi * static_cast<float>(s) / slices;
            ring.push_back(place(along, across * std::cos(theta), across * std::sin(theta)));
        }
        rings.push_back(std::move(ring));
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (int s = 0; s < slices; ++s) {
            int n = (s + 1) % slices;
            w.quad(rings[r][s], rings[r][n], rings[r + 1][n], rings[r + 1][s]);
        }
    }
}

void write_mesh(ShapeWriter& w, const ShapeDesc& d, Vec3 centre, Vec3 s) {
    const auto& v = *d.vertices;
    auto add = [&](Vec3 a, Vec3 b, Vec3 c) {
        w.surface(w.vertex(centre + scale(a, s)), w.vertex(centre + scale(b, s)),
                  w.vertex(centre + scale(c, s)));
    };
    if (d.indices && !d.indices->empty()) {
        const auto& idx = *d.indices;
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            add(v[static_cast<size_t>(idx[i])], v[static_cast<size_t>(idx[i + 1])],
                v[static_cast<size_t>(idx[i + 2])]);
    } else {
        for (size_t i = 0; i + 2 < v.size(); i += 3) add(v[i], v[i + 1], v[i + 2]);
    }
}

Vec3 abs_scale(const Entity& o) {
    Vec3 s = o.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// The collider as the physics service poses it: centre scaled, then turned and moved.
void write_collider(NavGeometry& out, const Collider& c) {
    const Entity& o = c.entity();
    ShapeDesc d = c.shape();
    Vec3 s = abs_scale(o);
    Vec3 centre = scale(d.center, s);
    ShapeWriter w{out, o.position(), o.rotation(), centre};
    if (d.kind != ShapeDesc::Kind::mesh) out.solids.push_back({out.triangle_count(), 0});
    switch (d.kind) {
        case ShapeDesc::Kind::box: write_box(w, centre, scale(d.size, s) * 0.5f); break;
        case ShapeDesc::Kind::sphere:
            write_capsule(w, centre, d.radius * std::max({s.x, s.y, s.z}), 0, 1);
            break;
        case ShapeDesc::Kind::capsule: {
            int a = d.direction;
            float radial = a == 0   ? std::max(s.y, s.z)
                           : a == 2 ? std::max(s.x, s.y)
                                    : std::max(s.x, s.z);
            float axial = a == 0 ? s.x : a == 2 ? s.z : s.y;
            float r = d.radius * radial;
            float h = std::max(d.height * axial, 2 * r);
            write_capsule(w, centre, r, h - 2 * r, a);
            break;
        }
        case ShapeDesc::Kind::mesh: write_mesh(w, d, centre, s); return;
    }
    out.solids.back().triangle_count = out.triangle_count() - out.solids.back().first_triangle;
}

bool is_static(const Collider& c) {
    const Entity& o = c.entity();
    return c.live() && o.active_in_tree() && !o.destroy_pending() && !c.is_trigger &&
           !c.attached_rigidbody() && c.shape_problem().empty();
}

template <class T>
void write_all(World& world, NavGeometry& out) {
    for (T* c : world.live_components<T>()) {
        if (is_static(*c)) write_collider(out, *c);
    }
}

struct Fnv {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void item(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

NavGeometry collect_static_geometry(World& world) {
    NavGeometry out;
    write_all<BoxCollider>(world, out);
    write_all<SphereCollider>(world, out);
    write_all<CapsuleCollider>(world, out);
    write_all<MeshCollider>(world, out);
    return out;
}

uint64_t nav_geometry_hash(const NavGeometry& geometry, const NavBuildSettings& settings) {
    Fnv h;
    h.item(nav_cache_format_version);
    const float values[] = {settings.agent_radius, settings.agent_height, settings.max_climb,
                            settings.max_slope,    settings.cell_size,    settings.cell_height};
    h.bytes(values, sizeof values);
    uint64_t counts[] = {geometry.vertices.size(), geometry.triangles.size(),
                         geometry.solids.size()};
    h.bytes(counts, sizeof counts);
    for (const auto& solid : geometry.solids) {
        h.item(solid.first_triangle);
        h.item(solid.triangle_count);
    }
    h.bytes(geometry.vertices.data(), geometry.vertices.size() * sizeof(float));
    h.bytes(geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
    return h.value;
}

}  // namespace engine
