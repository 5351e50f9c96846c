// Ray casts and sphere overlaps against the world's colliders, filtered by layer mask and by
// whether trigger volumes count.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

namespace {

// The query filter: layer mask, triggers, and bodies that have no collider at all.
bool wanted(const Collider* c, uint32_t mask, QueryTriggers triggers) {
    if (!c) return false;
    if (c->is_trigger && triggers == QueryTriggers::ignore) return false;
    // A layer outside 0 to 31 has no bit, so such a collider is never found, even with all_layers.
    // Layer 3 gives 8, which a mask of 8 or 12 accepts and a mask of 4 does not.
    return (layer_bit(c->entity().layer()) & mask) != 0;
}

// Coarse filter, run before any geometry is tested. A standalone object gets its final answer
// here, but a rigid body passes as soon as it has one child, because which child was touched is
// known only once a hit comes in; the result callbacks then put that collider through `wanted`.
bool may_contain_wanted(const btCollisionObject* o, uint32_t mask, QueryTriggers triggers) {
    auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    if (!tag) return false;
    if (tag->collider) return wanted(tag->collider->collider, mask, triggers);
    return tag->body && !tag->body->children.empty();
}

// The best hit so far, as a fraction of the ray from 0 to 1, with its normal in world space. It is
// filled from two sides: RayWalk writes the primitives it tests itself, and Bullet reports the
// rest through `addSingleResult`.
struct NearestRay : btCollisionWorld::RayResultCallback {
    const PhysicsImpl& impl;
    uint32_t mask;
    QueryTriggers triggers;
    btVector3 normal;
    Collider* collider = nullptr;

    NearestRay(const PhysicsImpl& i, uint32_t m, QueryTriggers t) : impl(i), mask(m), triggers(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return may_contain_wanted(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  mask, triggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        // Compound children report their index as the triangle index.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = impl.collider_of(r.m_collisionObject, child);
        // An unwanted hit must leave the closest fraction as it was; shortening the ray here would
        // hide a wanted collider behind this one.
        if (!wanted(c, mask, triggers)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normal_in_world
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        collider = c;
        return r.m_hitFraction;
    }
};

// Exact ray tests against the primitive shapes, in the shape's own frame, along from + t * d
// for t in [0, 1]. A ray that starts inside does not hit (as Bullet's own tests).
bool ray_box(const btVector3& o, const btVector3& d, const btVector3& h, float& t, btVector3& n) {
    // Slab test: t0 is the latest entry into the three pairs of faces and t1 the earliest exit,
    // and the ray meets the box only while t0 <= t1. With o = (-3, 0, 0), d = (10, 0, 0) and h =
    // (1, 1, 1), x gives 0.2 to 0.4 and y and z set no limit, so t = 0.2 and the normal is (-1, 0,
    // 0).
    float t0 = -BT_LARGE_FLOAT, t1 = BT_LARGE_FLOAT;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by almost zero. It either stays
        // between them, which sets no limit, or misses the box altogether.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float ta = (-h[i] - o[i]) * inv, tb = (h[i] - o[i]) * inv;
        if (ta > tb) std::swap(ta, tb);
        if (ta > t0) {
            t0 = ta;
            axis = i;
            // The face entered looks against the ray's direction on that axis.
            sign = d[i] > 0 ? -1.0f : 1.0f;
        }
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    // The axis stays -1 for a ray without length. A negative t0 means the start is inside or the
    // box lies behind it; above 1 the ray ends before the box.
    if (axis < 0 || t0 < 0 || t0 > 1) return false;
    t = t0;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool ray_sphere(const btVector3& o, const btVector3& d, float r, float& t, btVector3& n) {
    // Solves |o + t * d| = r with `b` as half the usual linear term, so the factors 2 and 4 drop
    // out. For o = (-3, 0, 0), d = (10, 0, 0) and r = 1: c = 8, a = 100, b = -30, disc = 100 and
    // the nearer root is (30 - 10) / 100 = 0.2.
    float c = o.length2() - r * r;
    if (c <= 0) return false;
    float a = d.length2();
    float b = o.dot(d);
    float disc = b * b - a * c;
    if (a < 1e-20f || disc < 0) return false;
    float root = (-b - std::sqrt(disc)) / a;
    if (root < 0 || root > 1) return false;
    t = root;
    n = (o + d * root) / r;
    return true;
}

bool ray_capsule(const btVector3& o, const btVector3& d, int up, float r, float half, float& t,
                 btVector3& n) {
    // Inside: no hit.
    btVector3 core(0, 0, 0);
    // Nearest point to the start on the segment between the two end centres, which lie at -half
    // and half along the axis; the start is inside when it is within r of that point.
    core[up] = std::clamp(o[up], -half, half);
    if ((o - core).length2() <= r * r) return false;
    bool found = false;
    // Beyond the valid range of 0 to 1, so that the first hit found replaces it.
    float best = 2;
    btVector3 best_n;
    // The side: a cylinder around the axis.
    btVector3 op = o, dp = d;
    op[up] = 0;
    dp[up] = 0;
    float a = dp.length2();
    // A ray along the axis can't enter through the side; only the ends are left to test.
    if (a > 1e-20f) {
        float b = op.dot(dp), c = op.length2() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float root = (-b - std::sqrt(disc)) / a;
            float along = o[up] + d[up] * root;
            // The cylinder has no end of its own in the formula, so a hit past either end centre
            // is dropped and left to the end spheres.
            if (root >= 0 && root <= 1 && along >= -half && along <= half) {
                found = true;
                best = root;
                best_n = (op + dp * root) / r;
            }
        }
    }
    // Each end is tested as a whole sphere. The half inside the capsule does no harm, since a ray
    // from outside crosses the real surface first and the smaller fraction wins. With r = 0.5,
    // half = 0.5, o = (-2.5, 0, 0), d = (5, 0, 0) and axis y, the side gives 0.4 and the ends 0.5,
    // so the side is kept.
    for (float end : {-half, half}) {
        btVector3 centre(0, 0, 0);
        centre[up] = end;
        float te;
        btVector3 ne;
        if (ray_sphere(o - centre, d, r, te, ne) && te < best) {
            found = true;
            best = te;
            best_n = ne;
        }
    }
    if (!found) return false;
    t = best;
    n = best_n;
    return true;
}

// Walks the broadphase along the ray: primitives are tested exactly here, meshes and bodies
// through Bullet's own per-object test.
struct RayWalk : btBroadphaseRayCallback {
    NearestRay& nearest;
    btTransform from_tf, to_tf;
    btVector3 from, to;

    RayWalk(NearestRay& n, const btVector3& a, const btVector3& b)
        : nearest(n),
          from_tf(btQuaternion::getIdentity(), a),
          to_tf(btQuaternion::getIdentity(), b),
          from(a),
          to(b) {
        // The broadphase reads the inverse direction, signs and length from the base class, so
        // they must be set before `rayTest`. The two points must differ, or there is no direction
        // to normalise.
        btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(b - a);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start.
        if (nearest.m_closestHitFraction <= 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Passing this also guarantees a tag, which the code below reads without a check.
        if (!nearest.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
        auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
        const btCollisionShape* shape = o->getCollisionShape();
        int type = shape->getShapeType();
        bool primitive = type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
                         type == CAPSULE_SHAPE_PROXYTYPE;
        // A rigid body goes through Bullet even when its shape is a primitive: its tag names no
        // collider, so `addSingleResult` has to look up which one was hit.
        if (!tag->collider || !primitive) {
            btCollisionWorld::rayTestSingle(from_tf, to_tf, o, shape, o->getWorldTransform(),
                                            nearest);
            return true;
        }
        const btTransform& tf = o->getWorldTransform();
        btTransform inverse = tf.inverse();
        // The start takes the whole inverse pose, the direction only its rotation. Neither changes
        // lengths, so the fraction found in the shape's frame holds in the world too.
        btVector3 lo = inverse * from;
        btVector3 ld = inverse.getBasis() * (to - from);
        float t = 2;
        btVector3 n;
        bool hit = false;
        if (type == BOX_SHAPE_PROXYTYPE) {
            hit = ray_box(lo, ld, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(),
                          t, n);
        } else if (type == SPHERE_SHAPE_PROXYTYPE) {
            hit = ray_sphere(lo, ld, static_cast<const btSphereShape*>(shape)->getRadius(), t, n);
        } else {
            auto* capsule = static_cast<const btCapsuleShape*>(shape);
            hit = ray_capsule(lo, ld, capsule->getUpAxis(), capsule->getRadius(),
                              capsule->getHalfHeight(), t, n);
        }
        if (hit && t < nearest.m_closestHitFraction) {
            nearest.m_closestHitFraction = t;
            nearest.m_collisionObject = o;
            nearest.normal = tf.getBasis() * n;
            // No second filter is needed: for a standalone object `needsCollision` has already
            // asked `wanted` about this very collider.
            nearest.collider = tag->collider->collider;
        }
        return true;
    }
};

// Gathers colliders per contact point, so one touched at several points is listed several times
// until `overlap_sphere` sorts and thins the list.
struct SphereContacts : btCollisionWorld::ContactResultCallback {
    const PhysicsImpl& impl;
    const btCollisionObject* probe;
    uint32_t mask;
    QueryTriggers triggers;
    std::vector<Collider*> found;

    SphereContacts(const PhysicsImpl& i, const btCollisionObject* p, uint32_t m, QueryTriggers t)
        : impl(i), probe(p), mask(m), triggers(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return may_contain_wanted(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  mask, triggers);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                             int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        // Bullet also reports points that are close but still apart, with a positive distance;
        // past this small tolerance they are no overlap.
        if (cp.getDistance() > 1e-4f) return 0;
        // Bullet may hand over the pair in either order, and the child index has to come from the
        // same side as the other object.
        bool probe_first = w0->getCollisionObject() == probe;
        const btCollisionObject* other =
            probe_first ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = impl.collider_of(other, probe_first ? index1 : index0);
        if (wanted(c, mask, triggers)) found.push_back(c);
        return 0;
    }
};

}  // namespace

bool PhysicsSystem::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
                            uint32_t layer_mask, QueryTriggers triggers) {
    if (!finite(origin) || !finite(direction) || std::isnan(max_distance)) return false;
    Vec3 dir = direction.normalized();
    if (dir == Vec3{}) return false;
    // The default reach is infinite, which would give an end point that is not a number or not
    // finite; the cap keeps it usable.
    float reach = std::min(max_distance, 1.0e5f);
    if (!(reach > 0)) return false;
    PhysicsImpl& I = *impl_;
    // Must come before the broadphase is read, so that the query works on synced colliders.
    I.sync_if_needed();
    btVector3 from = to_bt(origin);
    btVector3 to = to_bt(origin + dir * reach);
    if (I.query_trace)
        I.query_trace->push_back(
            {PhysicsImpl::TracedQuery::Kind::ray, origin, origin + dir * reach});
    NearestRay ray(I, layer_mask, triggers);
    RayWalk walk(ray, from, to);
    I.broadphase.rayTest(from, to, walk);
    // On a miss `hit` keeps whatever the caller had in it.
    if (!ray.collider) return false;
    // Fractions are of the capped reach, not of max_distance: 0.2 on a reach of 10 is a distance
    // of 2.
    hit.distance = ray.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = from_bt(ray.normal).normalized();
    hit.collider = ray.collider;
    hit.rigidbody = ray.collider->attached_rigidbody();
    return true;
}

std::vector<Collider*> PhysicsSystem::overlap_sphere(Vec3 centre, float radius, uint32_t layer_mask,
                                                     QueryTriggers triggers) {
    // Written as a negation so that a NaN radius fails as well as a negative one. Zero is accepted
    // and raised to 1e-4 below.
    if (!finite(centre) || !(radius >= 0) || !std::isfinite(radius)) return {};
    PhysicsImpl& I = *impl_;
    I.sync_if_needed();
    if (I.query_trace)
        I.query_trace->push_back({PhysicsImpl::TracedQuery::Kind::sphere, centre, centre, radius});
    // The probe sphere and object are shared by all overlap queries of this world, so two must not
    // run at the same time.
    I.query_sphere.setUnscaledRadius(std::max(radius, 1e-4f));
    I.query_object.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));
    SphereContacts contacts(I, &I.query_object, layer_mask, triggers);
    I.dynamics->contactTest(&I.query_object, contacts);
    std::vector<Collider*>& found = contacts.found;
    // Sorting by sequence gives the stable order and also puts repeats of a collider side by side,
    // which `std::unique` needs to remove them.
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) {
        return a->record_->sequence < b->record_->sequence;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
             uint32_t layer_mask, QueryTriggers triggers) {
    return physics_of(world).raycast(origin, direction, hit, max_distance, layer_mask, triggers);
}

bool raycast(World& world, Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask,
             QueryTriggers triggers) {
    // Only the yes or no is wanted; the hit is filled in and dropped.
    RaycastHit hit;
    return physics_of(world).raycast(origin, direction, hit, max_distance, layer_mask, triggers);
}

std::vector<Collider*> overlap_sphere(World& world, Vec3 centre, float radius, uint32_t layer_mask,
                                      QueryTriggers triggers) {
    return physics_of(world).overlap_sphere(centre, radius, layer_mask, triggers);
}

}  // namespace engine
