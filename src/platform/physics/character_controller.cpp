// The character controller's move: out of any static overlap, up by the step height, along the
// ground sliding off walls, then down onto the ground. Steep ground counts as a wall; a step
// that would leave it standing higher on steep ground is taken back.
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

namespace {

struct SweepHit {
    float fraction = 1;
    Vec3 normal;
};

struct Outcome {
    Vec3 position;
    int flags = collided_none;
    Vec3 ground;
    bool on_ground = false;
};

// Nearest hit of the capsule moving along a straight line; surfaces it only grazes or moves
// away from do not stop it.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    btVector3 direction;
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestConvexResultCallback(from, to), self(s), direction((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && o->hasContactResponse() && o->getUserPointer();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normal_in_world) override {
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                            r.m_hitNormalLocal;
        if (n.dot(direction) > -1e-3f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};

// The deepest overlap with static geometry, to step out of before moving.
struct Penetration : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    float deepest = -1e-3f;
    btVector3 push{0, 0, 0};
    explicit Penetration(const btCollisionObject* s) : self(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && o->hasContactResponse() && o->isStaticObject() && o->getUserPointer();
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (d >= deepest) return 0;
        // The normal points from B to A: towards the capsule when it is A.
        btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        deepest = d;
        push = n * -d;
        return 0;
    }
};

class Mover {
public:
    Mover(PhysicsImpl& impl, const Collider& collider, btCollisionObject* self,
          const btConvexShape* shape, float skin, float walkable)
        : impl_(impl),
          collider_(collider),
          self_(self),
          shape_(shape),
          skin_(skin),
          walkable_(walkable) {}

    Vec3 depenetrate(Vec3 p) {
        for (int i = 0; i < 4; ++i) {
            self_->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(p)));
            if (impl_.query_trace)
                impl_.query_trace->push_back(
                    {PhysicsImpl::TracedQuery::Kind::capsule_contacts, p, p, 0, &collider_});
            Penetration overlap(self_);
            impl_.dynamics->contactTest(self_, overlap);
            if (overlap.deepest >= -1e-3f) break;
            p += from_bt(overlap.push);
        }
        return p;
    }

    Outcome attempt(Vec3 p, Vec3 motion, float step) {
        Outcome out;
        Vec3 horizontal{motion.x, 0, motion.z};
        float up = std::max(motion.y, 0.0f);
        float down = std::max(-motion.y, 0.0f);
        float step_used = horizontal.length_squared() > 1e-12f ? step : 0.0f;
        float rise_wanted = up + step_used;
        float rise = rise_wanted;
        SweepHit hit;
        if (rise_wanted > 0 && sweep(p, {0, rise_wanted, 0}, hit)) {
            rise = std::max(0.0f, hit.fraction * rise_wanted - skin_);
            if (rise < up) out.flags |= collided_above;
        }
        p.y += rise;
        p = slide(p, horizontal, out, true);
        p = settle(p, std::max(0.0f, rise - up) + down, out);
        out.position = p;
        return out;
    }

private:
    bool sweep(Vec3 from, Vec3 delta, SweepHit& hit) {
        if (delta.length_squared() < 1e-12f) return false;
        btVector3 a = to_bt(from), b = to_bt(from + delta);
        if (impl_.query_trace)
            impl_.query_trace->push_back(
                {PhysicsImpl::TracedQuery::Kind::capsule_sweep, from, from + delta, 0, &collider_});
        SweepCallback cb(a, b, self_);
        btTransform ta(btQuaternion::getIdentity(), a), tb(btQuaternion::getIdentity(), b);
        impl_.dynamics->convexSweepTest(shape_, ta, tb, cb, 0);
        if (!cb.hasHit()) return false;
        hit.fraction = cb.m_closestHitFraction;
        hit.normal = from_bt(cb.m_hitNormalWorld).normalized();
        return true;
    }

    // Moves along `delta`, sliding along what it hits; steep surfaces act as upright walls when
    // `flatten_steep` is set (walking), or are slid along as they are (sliding down them).
    Vec3 slide(Vec3 p, Vec3 delta, Outcome& out, bool flatten_steep) {
        Vec3 remaining = delta;
        for (int i = 0; i < 4; ++i) {
            float len = remaining.length();
            if (len < 1e-6f) break;
            SweepHit hit;
            if (!sweep(p, remaining, hit)) {
                p += remaining;
                break;
            }
            float travel = std::max(0.0f, hit.fraction * len - skin_);
            p += remaining * (travel / len);
            Vec3 n = hit.normal;
            if (n.y < -0.5f) out.flags |= collided_above;
            else if (n.y < walkable_) out.flags |= collided_sides;
            if (flatten_steep && n.y < walkable_) {
                Vec3 flat{n.x, 0, n.z};
                if (flat.length_squared() < 1e-8f) break;
                n = flat.normalized();
            }
            remaining = remaining * ((len - travel) / len);
            remaining -= n * dot(remaining, n);
            if (dot(remaining, delta) <= 0) break;
        }
        return p;
    }

    // Down by `fall`, finding the ground within a skin's width below that.
    Vec3 settle(Vec3 p, float fall, Outcome& out) {
        float probe = fall + 2 * skin_;
        SweepHit hit;
        if (!sweep(p, {0, -probe, 0}, hit)) {
            p.y -= fall;
            return p;
        }
        float travel = std::min(fall, std::max(0.0f, hit.fraction * probe - skin_));
        p.y -= travel;
        if (hit.normal.y >= walkable_) {
            out.flags |= collided_below;
            out.ground = hit.normal;
            out.on_ground = true;
            return p;
        }
        // Too steep to stand on: slide the rest of the way down along it.
        out.flags |= collided_sides;
        Vec3 rest{0, -(fall - travel), 0};
        rest -= hit.normal * dot(rest, hit.normal);
        return slide(p, rest, out, false);
    }

    PhysicsImpl& impl_;
    const Collider& collider_;
    btCollisionObject* self_;
    const btConvexShape* shape_;
    float skin_;
    float walkable_;
};

// A setting that is not a number, or is endless, counts as its least value.
float or_least(float v, float least) { return std::isfinite(v) && v > least ? v : least; }

}  // namespace

int PhysicsSystem::move_character(CharacterController& cc, Vec3 motion, Vec3& moved, Vec3& ground) {
    PhysicsImpl& I = *impl_;
    I.sync_if_needed();
    moved = ground = Vec3{};
    ColliderRecord* r = cc.record_;
    if (!r || !r->built || !r->object || !r->in_world) return collided_none;
    Entity& o = cc.entity();
    Vec3 base = o.position();
    Vec3 start = from_bt(collider_transform(cc, r->key.scale).getOrigin());
    // Moved to no number since the last sync: it is taken out at the next one.
    if (!finite(start)) return collided_none;
    float walkable = std::cos(std::min(or_least(cc.slope_limit, 0), 90.0f) * deg_to_rad) - 1e-4f;
    Mover mover(I, cc, r->object.get(), static_cast<const btConvexShape*>(r->shape.get()),
                or_least(cc.skin_width, 0.001f), walkable);
    Vec3 p = mover.depenetrate(start);
    float step = or_least(cc.step_offset, 0);
    Outcome out = mover.attempt(p, motion, step);
    if (step > 0 && !out.on_ground && out.position.y > p.y + std::max(motion.y, 0.0f) + 1e-3f) {
        // Stepping would have left it higher on ground too steep to stand on: that is climbing
        // the slope, so move again without the step.
        out = mover.attempt(p, motion, 0);
    }
    // A move that would end past the largest number leaves it where it stood.
    if (!finite(out.position)) return collided_none;
    Vec3 delta = out.position - start;
    o.set_position(base + delta);
    r->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(out.position)));
    I.dynamics->updateSingleAabb(r->object.get());
    r->position = o.position();
    r->rotation = o.rotation();
    moved = delta;
    ground = out.ground;
    return out.flags;
}

int CharacterController::move(Vec3 motion) {
    if (!finite(motion)) {
        world().log().error("CharacterController on \"" + entity().path() +
                            "\": the motion is not a number; not moved");
        velocity_ = Vec3{};
        return flags_ = collided_none;
    }
    if (!system_ || !record_) return collided_none;
    Vec3 moved, ground;
    flags_ = system_->move_character(*this, motion, moved, ground);
    grounded_ = (flags_ & collided_below) != 0;
    ground_normal_ = ground;
    float dt = world().delta_time();
    velocity_ = dt > 0 ? moved / dt : Vec3{};
    return flags_;
}

}  // namespace engine
