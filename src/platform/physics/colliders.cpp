// Collider components: their scene fields, shape checks, world bounds and nearest points. The
// physics service builds the Bullet side from `shape()`.
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

namespace {

// Drops the sign of a mirrored scale, so the sizes worked out from it never come out negative. A
// zero axis stays zero, and shape_problem() turns it away.
Vec3 abs_scale(const Entity& o) {
    Vec3 s = o.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Any axis other than 0 or 2 counts as y here and in unit_axis(), so a wrong direction is not
// noticed at this point; shape_problem() has to refuse it.
float axis_of(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 2 ? v.z : v.y; }

Vec3 unit_axis(int axis) {
    return axis == 0 ? Vec3::right() : axis == 2 ? Vec3::forward() : Vec3::up();
}

// Radius and end-to-end height of a capsule after scaling.
void scaled_capsule(const ShapeDesc& d, Vec3 s, float& radius, float& height) {
    int a = d.direction;
    // A capsule stays round, so its radius follows the larger of the two scales across its axis,
    // and its height follows the scale along it.
    float radial = a == 0 ? std::max(s.y, s.z) : a == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z);
    radius = d.radius * radial;
    // The height is held to at least one diameter, which keeps the half segment h/2 - r used below
    // from going negative. With radius 0.5, height 2, direction 1 and scale (3, 1, 1), the radius
    // becomes 1.5 and the height max(2, 3) = 3, which is a plain sphere.
    height = std::max(d.height * axis_of(s, a), 2 * radius);
}

// Size of the volume along its own axes after scaling (a mesh: of its world box).
Vec3 scaled_size(const Collider& c, const ShapeDesc& d, Vec3 s) {
    switch (d.kind) {
        case ShapeDesc::Kind::box: return scale(d.size, s);
        case ShapeDesc::Kind::sphere: {
            // A sphere cannot become an ellipsoid, so the largest axis scale sets its size: radius
            // 0.5 at scale (1, 4, 2) is 4 across.
            float across = 2 * d.radius * std::max({s.x, s.y, s.z});
            return {across, across, across};
        }
        case ShapeDesc::Kind::capsule: {
            float r, h;
            scaled_capsule(d, s, r, h);
            Vec3 size{2 * r, 2 * r, 2 * r};
            (d.direction == 0 ? size.x : d.direction == 2 ? size.z : size.y) = h;
            return size;
        }
        case ShapeDesc::Kind::mesh: return c.bounds().size();
    }
    return {};
}

Vec3 closest_on_segment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = ab.length_squared();
    // The clamp keeps the point between the two ends. A segment of no length, as in a capsule
    // shrunk to a sphere, gives t = 0 and so returns a without dividing by zero.
    float t = len2 > 0 ? clamp01(dot(p - a, ab) / len2) : 0.0f;
    return a + ab * t;
}

// Nearest point of a triangle to p (the standard region test).
Vec3 closest_on_triangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    // The tests go corner, edge, then face, and each one relies on the earlier ones having failed.
    // The six dot products measure p from each corner along the edges ab and ac.
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vec3 bp = p - b;
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is how far along the edge p
    // projects. For a = (0,0,0), b = (4,0,0), c = (0,0,4) and p = (1,0,-2), d1 = 4 and d3 = -12,
    // giving 0.25 and the point (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Only a point whose projection falls inside the face gets here, and va, vb, vc are then its
    // unscaled weights. With the same triangle and p = (1,5,1) they are 128, 64 and 64, so b and c
    // count a quarter each and the result is (1,0,1).
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// ---- the base -----------------------------------------------------------------------------

Collider::~Collider() {
    // Covers a collider destroyed while it still holds a record; without one there is nothing to
    // take out of the service.
    if (system_ && record_) system_->remove_collider(*this);
}

void Collider::on_enable() {
    // Set before registering because refresh_shape(), on_disable() and the destructor all reach
    // the service through this pointer.
    system_ = &physics_of(world());
    system_->add_collider(*this);
}

// Does the same sums as the local helper above, but can be called from other files. Change both
// together, or bounds() and closest_point() will describe a different capsule from the one callers
// get here.
ScaledCapsule scaled_capsule(const ShapeDesc& d, Vec3 s) {
    int a = d.direction;
    float radial = a == 0 ? std::max(s.y, s.z) : a == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z);
    float axial = a == 0 ? s.x : a == 2 ? s.z : s.y;
    float r = d.radius * radial;
    return {r, std::max(d.height * axial, 2 * r)};
}

void Collider::refresh_shape() {
    // Only raises a flag and rebuilds nothing here, so several changes in a row are cheap. A
    // collider that is not registered ignores the call.
    if (system_ && record_) system_->impl().structure_dirty = true;
}

void Collider::on_disable() {
    if (system_) system_->remove_collider(*this);
}

Rigidbody* Collider::attached_rigidbody() const {
    // A character controller moves itself, so it never counts as part of a body, even with one
    // above it in the hierarchy.
    if (dynamic_cast<const CharacterController*>(this)) return nullptr;
    Rigidbody* rb = entity().find_in_parents<Rigidbody>();
    // If the body found is not live the answer is null; the search does not go on to one further
    // up.
    return rb && rb->live() ? rb : nullptr;
}

// Returns the first problem found as text that completes a sentence about the collider, or an
// empty string when the shape can be used. The order matters: the later size checks work with
// numbers that the earlier ones have already passed.
std::string Collider::shape_problem() const {
    ShapeDesc d = shape();
    Vec3 s = abs_scale(entity());
    if (!finite(s) || s.x <= 0 || s.y <= 0 || s.z <= 0)
        return "its object's scale has a zero or invalid axis";
    const Entity& o = entity();
    if (!within_reach(o.position()) || !finite(o.rotation()))
        return "its object's position or rotation is not a number, or it is more than 100000 units "
               "out";
    // Tested after scaling, since a modest center can still land far out: 200 units at scale 1000
    // is 200000.
    if (!within(scale(d.center, s), widest))
        return "center is not a number, or more than 100000 units out once scaled";
    switch (d.kind) {
        case ShapeDesc::Kind::box:
            if (!finite(d.size) || !(d.size.x > 0 && d.size.y > 0 && d.size.z > 0))
                return "size must be greater than 0 on every axis";
            break;
        case ShapeDesc::Kind::sphere:
            // Written as "not greater than" so that NaN, which fails every comparison, is refused
            // too; infinity needs the second test.
            if (!(d.radius > 0) || !std::isfinite(d.radius)) return "radius must be greater than 0";
            break;
        case ShapeDesc::Kind::capsule:
            if (!(d.radius > 0) || !std::isfinite(d.radius)) return "radius must be greater than 0";
            if (!(d.height > 0) || !std::isfinite(d.height)) return "height must be greater than 0";
            if (d.direction < 0 || d.direction > 2) return "direction must be 0, 1 or 2";
            break;
        case ShapeDesc::Kind::mesh: {
            const auto& v = *d.vertices;
            if (v.empty()) return "the mesh has no vertices";
            for (Vec3 p : v) {
                if (!finite(p)) return "a vertex is not a number";
            }
            // Without indices the vertices are read three at a time as separate triangles, so it
            // is then their count that must divide by 3.
            if (d.indices && !d.indices->empty()) {
                if (d.indices->size() % 3 != 0) return "the index count is not a multiple of 3";
                for (int i : *d.indices) {
                    if (i < 0 || static_cast<size_t>(i) >= v.size())
                        return "an index is out of range";
                }
            } else if (v.size() % 3 != 0) {
                return "the vertex count is not a multiple of 3";
            }
            break;
        }
    }
    // For a mesh this calls bounds(), which transforms every vertex, so it has to follow the
    // vertex checks. It also catches finite values whose product overflows to infinity.
    Vec3 size = scaled_size(*this, d, s);
    if (!within(size, widest)) return "it is more than 100000 units across once scaled";
    // A mesh may be flat; a solid must have some thickness.
    if (d.kind != ShapeDesc::Kind::mesh && !(std::min({size.x, size.y, size.z}) >= thinnest))
        return "it is less than 0.0001 units across once scaled";
    return {};
}

Bounds Collider::bounds() const {
    const Entity& o = entity();
    ShapeDesc d = shape();
    Vec3 s = abs_scale(o);
    Quat q = o.rotation();
    Vec3 c = o.transform_point(d.center);
    // Starts inside out, so the first point passed to grow() sets both corners.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    auto grow = [&](Vec3 p, float r) {
        lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
        hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
    };
    switch (d.kind) {
        case ShapeDesc::Kind::box: {
            Vec3 h = scale(d.size, s) * 0.5f;
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick the signs: i = 5 gives +x, -y, +z. All eight
                // corners are needed because a rotated box reaches further along the world axes
                // than its half size; a 2 unit cube turned 45 degrees about y spans about 2.83 in
                // x and z.
                Vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
                grow(c + q * corner, 0);
            }
            break;
        }
        case ShapeDesc::Kind::sphere: grow(c, d.radius * std::max({s.x, s.y, s.z})); break;
        case ShapeDesc::Kind::capsule: {
            float r, h;
            scaled_capsule(d, s, r, h);
            // A character's capsule stays upright however its object is turned, matching the
            // identity rotation that move_character() gives Bullet. The offset leads to the centre
            // of an end sphere: height 2 and radius 0.5 put them 0.5 either side of the middle,
            // and growing by r around both covers the whole capsule.
            Vec3 axis = (dynamic_cast<const CharacterController*>(this) ? Quat{} : q) *
                        unit_axis(d.direction) * (h * 0.5f - r);
            grow(c + axis, r);
            grow(c - axis, r);
            break;
        }
        case ShapeDesc::Kind::mesh:
            for (Vec3 p : *d.vertices) grow(o.transform_point(p), 0);
            break;
    }
    // Still inside out means nothing was added, as with a mesh that has no vertices; the box
    // shrinks to the object's position.
    if (lo.x > hi.x) lo = hi = o.position();
    return {lo, hi};
}

// A point inside a box, sphere or capsule comes back unchanged. A mesh is treated as a surface, so
// a point enclosed by one still moves to the nearest triangle.
Vec3 Collider::closest_point(Vec3 p) const {
    const Entity& o = entity();
    ShapeDesc d = shape();
    Vec3 s = abs_scale(o);
    Quat q = o.rotation();
    Vec3 c = o.transform_point(d.center);
    switch (d.kind) {
        case ShapeDesc::Kind::box: {
            Vec3 h = scale(d.size, s) * 0.5f;
            // In the box's own frame the nearest point is a clamp on each axis: with half size
            // (1,1,1), (3, 0.5, 0) becomes (1, 0.5, 0). It is then rotated back.
            Vec3 local = q.inverse() * (p - c);
            local = {clamp(local.x, -h.x, h.x), clamp(local.y, -h.y, h.y),
                     clamp(local.z, -h.z, h.z)};
            return c + q * local;
        }
        case ShapeDesc::Kind::sphere: {
            float r = d.radius * std::max({s.x, s.y, s.z});
            Vec3 off = p - c;
            float len = off.length();
            // Returning early also keeps a point exactly at the centre, where len is 0, away from
            // the division.
            return len <= r ? p : c + off * (r / len);
        }
        case ShapeDesc::Kind::capsule: {
            float r, h;
            scaled_capsule(d, s, r, h);
            Vec3 axis = (dynamic_cast<const CharacterController*>(this) ? Quat{} : q) *
                        unit_axis(d.direction) * (h * 0.5f - r);
            Vec3 core = closest_on_segment(p, c - axis, c + axis);
            Vec3 off = p - core;
            float len = off.length();
            return len <= r ? p : core + off * (r / len);
        }
        case ShapeDesc::Kind::mesh: {
            Vec3 best = p;
            float best_d = std::numeric_limits<float>::infinity();
            for_each_triangle(d, [&](Vec3 a, Vec3 b, Vec3 cc) {
                // Corners go to world space before the test, because under uneven scale the
                // nearest triangle in local space may not be the nearest in the world. Every
                // triangle is visited, so the cost grows with the mesh.
                Vec3 x = closest_on_triangle(p, o.transform_point(a), o.transform_point(b),
                                             o.transform_point(cc));
                float dd = (x - p).length_squared();
                // On a tie the earlier triangle wins. With no triangles at all, best remains p.
                if (dd < best_d) {
                    best_d = dd;
                    best = x;
                }
            });
            return best;
        }
    }
    return p;
}

// ---- the shapes ---------------------------------------------------------------------------

void BoxCollider::describe(ClassBuilder<BoxCollider>& b) {
    b.field("is_trigger", &BoxCollider::is_trigger)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
}

ShapeDesc BoxCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::box;
    d.center = center;
    d.size = size;
    return d;
}

void SphereCollider::describe(ClassBuilder<SphereCollider>& b) {
    b.field("is_trigger", &SphereCollider::is_trigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}

ShapeDesc SphereCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::sphere;
    d.center = center;
    d.radius = radius;
    return d;
}

void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& b) {
    b.field("is_trigger", &CapsuleCollider::is_trigger)
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

ShapeDesc CapsuleCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

void MeshCollider::describe(ClassBuilder<MeshCollider>& b) {
    b.field("is_trigger", &MeshCollider::is_trigger)
        .field("vertices", &MeshCollider::vertices)
        .field("indices", &MeshCollider::indices);
}

ShapeDesc MeshCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::mesh;
    // These point at the collider's own arrays rather than copies, so the description must not
    // outlive the collider.
    d.vertices = &vertices;
    d.indices = &indices;
    return d;
}

void CharacterController::describe(ClassBuilder<CharacterController>& b) {
    // Unlike the other colliders, this one exposes no is_trigger field, and no direction either,
    // since shape() fixes that.
    b.field("radius", &CharacterController::radius)
        .field("height", &CharacterController::height)
        .field("center", &CharacterController::center)
        .field("step_offset", &CharacterController::step_offset)
        .field("slope_limit", &CharacterController::slope_limit)
        .field("skin_width", &CharacterController::skin_width);
}

ShapeDesc CharacterController::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    // Always the y axis; bounds() and closest_point() also leave out the object's rotation for
    // this class, and the two together keep the capsule upright.
    d.direction = 1;
    return d;
}

void register_physics_classes(ClassRegistry& registry) {
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<Rigidbody>("Rigidbody");
    registry.add<CharacterController>("CharacterController");
}

}  // namespace engine
