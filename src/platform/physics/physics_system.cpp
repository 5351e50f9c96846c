// The physics service: keeps Bullet's world in step with the scene's colliders and bodies,
// advances it at the fixed steps, writes the bodies back to their objects and delivers the
// trigger and collision events.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/physics/physics_internal.h"

namespace engine {

namespace {

Vec3 abs_scale(const Entity& o) {
    Vec3 s = o.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

std::string short_number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Empty when a dynamic body can be simulated with this mass.
std::string mass_problem(float mass) {
    if (mass >= lightest_mass && mass <= heaviest_mass) return {};
    return "mass must be from " + short_number(lightest_mass) + " to " +
           short_number(heaviest_mass) + " (got " + short_number(mass) + ")";
}

// The collider's key with its object's pose as of now.
ShapeKey key_of(const Collider& c, Vec3 position, Quat rotation) {
    ShapeDesc d = c.shape();
    ShapeKey k;
    k.kind = d.kind;
    k.center = d.center;
    k.size = d.size;
    k.radius = d.radius;
    k.height = d.height;
    k.direction = d.direction;
    k.scale = abs_scale(c.entity());
    if (d.vertices) k.vertex_count = d.vertices->size();
    if (d.indices) k.index_count = d.indices->size();
    k.posed = within_reach(position) && finite(rotation);
    // A switch between trigger and solid needs a new collision object too.
    if (c.is_trigger) k.direction += 16;
    return k;
}

bool is_live(const Collider* c) {
    if (!c || !c->live()) return false;
    const Entity& o = c->entity();
    return o.active_in_tree() && !o.destroy_pending();
}

}  // namespace

// Every component of the object as the event begins, for a contact event; handlers may add
// components. The list is shared by nested calls, each using the part it added.
template <class F>
void PhysicsImpl::for_each_component(Entity& o, F&& call) {
    size_t first = component_scratch.size();
    o.components_into(component_scratch);
    size_t end = component_scratch.size();
    for (size_t i = first; i < end; ++i) call(*component_scratch[i]);
    component_scratch.resize(first);
}

btTransform collider_transform(const Collider& c, Vec3 scale_) {
    const Entity& o = c.entity();
    Quat q = o.rotation();
    Vec3 centre = o.position() + q * scale(c.shape().center, scale_);
    // The character controller's capsule stays upright whatever way its object faces.
    if (c.upright()) q = Quat{};
    return to_bt(centre, q);
}

std::unique_ptr<btCollisionShape> make_shape(const ShapeDesc& d, Vec3 s,
                                             std::unique_ptr<btTriangleMesh>& mesh,
                                             std::string& problem) {
    switch (d.kind) {
        case ShapeDesc::Kind::box: {
            Vec3 h = scale(d.size, s) * 0.5f;
            auto box = std::make_unique<btBoxShape>(to_bt(h));
            // Small boxes keep a margin well inside their extents.
            float smallest = std::min({h.x, h.y, h.z});
            box->setMargin(std::min(0.04f, smallest * 0.25f));
            return box;
        }
        case ShapeDesc::Kind::sphere:
            return std::make_unique<btSphereShape>(d.radius * std::max({s.x, s.y, s.z}));
        case ShapeDesc::Kind::capsule: {
            int a = d.direction;
            auto [r, h] = scaled_capsule(d, s);
            if (a == 0) return std::make_unique<btCapsuleShapeX>(r, h - 2 * r);
            if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, h - 2 * r);
            return std::make_unique<btCapsuleShape>(r, h - 2 * r);
        }
        case ShapeDesc::Kind::mesh: {
            mesh = std::make_unique<btTriangleMesh>();
            for_each_triangle(d, [&](Vec3 a, Vec3 b, Vec3 c) {
                mesh->addTriangle(to_bt(scale(a, s)), to_bt(scale(b, s)), to_bt(scale(c, s)),
                                  false);
            });
            if (mesh->getNumTriangles() == 0) {
                problem = "the mesh has no triangles";
                return nullptr;
            }
            return std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        }
    }
    problem = "unknown shape";
    return nullptr;
}

// ---- the service --------------------------------------------------------------------------

PhysicsImpl::PhysicsImpl(World& w) : world(w), move_list(w.open_move_list()) {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    dynamics = std::make_unique<DynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
    dynamics->setGravity(btVector3(0, -9.81f, 0));
    // Only what moved needs a new bounding box; the layer updates the ones scripts move.
    dynamics->setForceUpdateAllAabbs(false);
    query_object.setCollisionShape(&query_sphere);
}

PhysicsImpl::~PhysicsImpl() {
    for (auto& r : colliders) {
        remove_standalone(*r);
        r->collider->record_ = nullptr;
    }
    for (auto& r : bodies) {
        remove_body_from_world(*r);
        r->rigidbody->record_ = nullptr;
    }
    dynamics.reset();
}

void PhysicsImpl::watch(Entity& e, ColliderRecord* c, BodyRecord* b) {
    Link& link = links[&e];
    if (c) link.colliders.push_back(c);
    if (b) link.body = b;
    e.watch_moves(move_list, true);
}

void PhysicsImpl::unwatch(Entity& e, ColliderRecord* c, BodyRecord* b) {
    auto it = links.find(&e);
    if (it == links.end()) return;
    Link& link = it->second;
    if (c) std::erase(link.colliders, c);
    if (b && link.body == b) link.body = nullptr;
    e.watch_moves(move_list, false);
    if (link.colliders.empty() && !link.body) links.erase(it);
}

namespace {

// Removes a record from a dense list by moving the last one into its slot.
template <class Record>
void remove_slot(std::vector<std::unique_ptr<Record>>& list, Record& r) {
    size_t slot = r.slot;
    if (slot + 1 != list.size()) {
        list[slot] = std::move(list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<PhysicsImpl>(world)) {}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& physics_of(World& world) {
    auto* system = world.system<PhysicsSystem>();
    if (!system) throw std::logic_error("this world has no physics service");
    return *system;
}

Vec3 PhysicsSystem::gravity() const { return from_bt(impl_->dynamics->getGravity()); }

void PhysicsSystem::set_gravity(Vec3 g) {
    if (!finite(g)) {
        impl_->world.log().error("physics: gravity is not a number; left as it was");
        return;
    }
    impl_->dynamics->setGravity(to_bt(g));
    for (auto& r : impl_->bodies) {
        if (r->body && r->rigidbody->use_gravity) r->body->setGravity(to_bt(g));
    }
}

void PhysicsSystem::sync_transforms() { impl_->sync(); }

void PhysicsSystem::add_collider(Collider& c) {
    PhysicsImpl& I = *impl_;
    if (c.record_ && c.system_ == this) return;
    auto r = std::make_unique<ColliderRecord>();
    r->collider = &c;
    r->slot = I.colliders.size();
    r->sequence = I.next_sequence++;
    r->is_controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    r->tag.collider = r.get();
    c.record_ = r.get();
    c.system_ = this;
    I.watch(c.entity(), r.get(), nullptr);
    I.unsettled_colliders.push_back(r.get());
    I.colliders.push_back(std::move(r));
}

void PhysicsSystem::remove_collider(Collider& c) {
    PhysicsImpl& I = *impl_;
    if (!c.record_ || c.system_ != this) return;
    ColliderRecord& r = *c.record_;
    // The compound points at this shape: the body is out until it is rebuilt.
    if (BodyRecord* owner = r.body) I.unsettled_bodies.push_back(owner);
    I.detach(r);
    I.remove_standalone(r);
    std::erase(I.triggers, &r);
    std::erase(I.unsettled_colliders, &r);
    I.unwatch(c.entity(), &r, nullptr);
    c.record_ = nullptr;
    remove_slot(I.colliders, r);
}

void PhysicsSystem::add_body(Rigidbody& b) {
    PhysicsImpl& I = *impl_;
    if (b.record_ && b.system_ == this) return;
    auto r = std::make_unique<BodyRecord>();
    r->rigidbody = &b;
    r->slot = I.bodies.size();
    r->sequence = I.next_sequence++;
    r->tag.body = r.get();
    b.record_ = r.get();
    b.system_ = this;
    I.watch(b.entity(), nullptr, r.get());
    if (I.settled_collider_under(b.entity())) I.structure_dirty = true;
    else I.unsettled_bodies.push_back(r.get());
    I.bodies.push_back(std::move(r));
}

void PhysicsSystem::remove_body(Rigidbody& b) {
    PhysicsImpl& I = *impl_;
    if (!b.record_ || b.system_ != this) return;
    BodyRecord& r = *b.record_;
    if (r.body) {
        b.velocity_ = from_bt(r.body->getLinearVelocity());
        b.angular_velocity_ = from_bt(r.body->getAngularVelocity());
    }
    I.remove_body_from_world(r);
    // Its colliders stand alone now, or belong to a body further up.
    for (auto* list : {&r.children, &r.left_out}) {
        for (ColliderRecord* c : *list) {
            c->body = nullptr;
            I.unsettled_colliders.push_back(c);
        }
    }
    std::erase(I.unsettled_bodies, &r);
    I.unwatch(b.entity(), nullptr, &r);
    b.record_ = nullptr;
    remove_slot(I.bodies, r);
}

bool PhysicsImpl::settled_collider_under(const Entity& o) const {
    if (auto it = links.find(&o); it != links.end()) {
        for (const ColliderRecord* r : it->second.colliders) {
            if (std::find(unsettled_colliders.begin(), unsettled_colliders.end(), r) ==
                unsettled_colliders.end())
                return true;
        }
    }
    for (const auto& child : o.children()) {
        if (settled_collider_under(*child)) return true;
    }
    return false;
}

void PhysicsImpl::remove_standalone(ColliderRecord& r) {
    if (r.object && r.in_world) dynamics->removeCollisionObject(r.object.get());
    r.in_world = false;
}

void PhysicsImpl::remove_body_from_world(BodyRecord& b) {
    if (b.body && b.in_world) dynamics->removeRigidBody(b.body.get());
    b.in_world = false;
}

// Moves the collider into the body it belongs to (or out of any): into the compound when its
// shape is built, among the left-out ones when it is refused.
void PhysicsImpl::attach(ColliderRecord& r, BodyRecord* want) {
    if (want == r.body) {
        if (!want) return;
        const auto& list = r.built ? want->children : want->left_out;
        if (std::find(list.begin(), list.end(), &r) != list.end()) return;
    }
    detach(r);
    if (!want) return;
    remove_standalone(r);
    remove_body_from_world(*want);
    want->dirty = true;
    (r.built ? want->children : want->left_out).push_back(&r);
    r.body = want;
}

void PhysicsImpl::detach(ColliderRecord& r) {
    if (!r.body) return;
    remove_body_from_world(*r.body);
    r.body->dirty = true;
    for (auto* list : {&r.body->children, &r.body->left_out})
        list->erase(std::remove(list->begin(), list->end(), &r), list->end());
    r.body = nullptr;
}

// The body whose compound a solid primitive collider belongs in: its object's or the nearest
// parent's.
BodyRecord* PhysicsImpl::body_wanted(const ColliderRecord& r) {
    const Collider& c = *r.collider;
    if (c.is_trigger || r.is_controller || r.key.kind == ShapeDesc::Kind::mesh) return nullptr;
    Rigidbody* rb = c.entity().find_in_parents<Rigidbody>();
    return rb && rb->system_ ? rb->record_ : nullptr;
}

// A body with colliders of which none is valid, or whose pose is not a number, stays out.
bool PhysicsImpl::can_simulate(const BodyRecord& b) const {
    if (b.children.empty() && !b.left_out.empty()) return false;
    const Entity& o = b.rigidbody->entity();
    return within_reach(o.position()) && finite(o.rotation());
}

void PhysicsImpl::take_out(BodyRecord& b) {
    if (b.lost) return;
    Rigidbody& rb = *b.rigidbody;
    // Its refused colliders have said why; a body without colliders says it itself.
    if (b.left_out.empty()) {
        world.log().error("Rigidbody on \"" + rb.entity().path() +
                          "\": its position or rotation is not a number, or it is more than "
                          "100000 units out; the body is left out of the simulation");
    }
    remove_body_from_world(b);
    if (b.body && !rb.velocity_set_) {
        rb.velocity_ = from_bt(b.body->getLinearVelocity());
        rb.angular_velocity_ = from_bt(b.body->getAngularVelocity());
    }
    b.lost = true;
}

void PhysicsImpl::sync_if_needed() {
    if (structure_dirty || has_unsettled() || synced_frame != world.frame_count()) sync();
}

// ---- bringing Bullet up to date -----------------------------------------------------------

void PhysicsImpl::build_collider(ColliderRecord& r, const ShapeKey& key) {
    Collider& c = *r.collider;
    if (r.body) {
        remove_body_from_world(*r.body);
        r.body->dirty = true;
    }
    remove_standalone(r);
    r.object.reset();
    r.built = false;
    r.key = key;
    std::string problem = c.shape_problem();
    if (problem.empty()) {
        r.shape = make_shape(c.shape(), r.key.scale, r.mesh, problem);
    }
    if (!problem.empty()) {
        r.shape.reset();
        r.mesh.reset();
        if (!r.refused) {
            world.log().error(c.class_name() + " on \"" + c.entity().path() + "\": " + problem +
                              "; the collider is left out of the simulation");
        }
        r.refused = true;
        return;
    }
    r.refused = false;
    r.built = true;
}

void PhysicsImpl::place_standalone(ColliderRecord& r, Vec3 p, Quat q) {
    Collider& c = *r.collider;
    if (!r.object) {
        if (c.is_trigger) {
            r.object = std::make_unique<btGhostObject>();
            r.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        } else {
            r.object = std::make_unique<btCollisionObject>();
            r.object->setCollisionFlags(r.is_controller ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                        : btCollisionObject::CF_STATIC_OBJECT);
            // A static object never wakes: bodies asleep on it leave the narrow phase.
            r.object->setActivationState(r.is_controller ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        }
        r.object->setCollisionShape(r.shape.get());
        r.object->setUserPointer(&r.tag);
        set_sequence(*r.object, r.sequence);
        r.object->setFriction(0.6f);
    }
    if (!r.in_world) {
        r.object->setWorldTransform(collider_transform(c, r.key.scale));
        int g = c.is_trigger ? group::trigger : r.is_controller ? group::kinematic : group::static_;
        int m = c.is_trigger      ? group::dynamic | group::kinematic
                : r.is_controller ? group::dynamic | group::trigger
                                  : group::dynamic;
        dynamics->addCollisionObject(r.object.get(), g, m);
        r.in_world = true;
    } else if (!(p == r.position) || !(q == r.rotation)) {
        r.object->setWorldTransform(collider_transform(c, r.key.scale));
        dynamics->updateSingleAabb(r.object.get());
    }
    r.position = p;
    r.rotation = q;
}

namespace {

// Whether a collider's volume sits exactly at its body's origin, turned as the body is, so the
// body can use its shape without a compound around it.
bool alone_at_origin(const Collider& c, Vec3 scale_, const btTransform& body) {
    btTransform tf = collider_transform(c, scale_);
    return tf.getOrigin() == body.getOrigin() && tf.getBasis() == body.getBasis();
}

// A body's inertia as from the box around its shape, the same for one shape as for a compound
// of it, so that a body turns alike however its shape is held.
btVector3 inertia_of(const btCollisionShape& shape, float mass) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 l = hi - lo;
    return btVector3(l.y() * l.y() + l.z() * l.z(), l.x() * l.x() + l.z() * l.z(),
                     l.x() * l.x() + l.y() * l.y()) *
           (mass / 12.0f);
}

}  // namespace

void PhysicsImpl::rebuild_body(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    Entity& o = rb.entity();
    Vec3 old_v = rb.velocity_, old_w = rb.angular_velocity_;
    if (b.body) {
        old_v = from_bt(b.body->getLinearVelocity());
        old_w = from_bt(b.body->getAngularVelocity());
    }
    if (rb.velocity_set_) {
        old_v = rb.velocity_;
        old_w = rb.angular_velocity_;
        rb.velocity_set_ = false;
    }
    remove_body_from_world(b);
    b.body.reset();
    std::sort(
        b.children.begin(), b.children.end(),
        [](const ColliderRecord* x, const ColliderRecord* y) { return x->sequence < y->sequence; });
    Vec3 bp = o.position();
    Quat bq = o.rotation();
    btTransform body_tf = to_bt(bp, bq);
    btTransform inverse = body_tf.inverse();
    b.compound.reset();
    if (b.children.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.01f);
        b.shape = b.placeholder.get();
    } else if (b.children.size() == 1 &&
               alone_at_origin(*b.children[0]->collider, b.children[0]->key.scale, body_tf)) {
        b.shape = b.children[0]->shape.get();
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        for (ColliderRecord* c : b.children)
            b.compound->addChildShape(inverse * collider_transform(*c->collider, c->key.scale),
                                      c->shape.get());
        b.shape = b.compound.get();
    }

    b.kinematic = rb.is_kinematic;
    b.built_mass = rb.mass;
    std::string bad_mass = b.kinematic ? std::string() : mass_problem(rb.mass);
    if (!bad_mass.empty() && !b.refused) {
        world.log().error("Rigidbody on \"" + o.path() + "\": " + bad_mass +
                          "; the body is held where its transform puts it");
    }
    b.refused = !bad_mass.empty();
    bool held = b.kinematic || b.refused;
    float m = held ? 0.0f : rb.mass;
    btVector3 inertia(0, 0, 0);
    if (m > 0) inertia = inertia_of(*b.shape, m);
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, b.shape, inertia);
    info.m_startWorldTransform = body_tf;
    info.m_friction = 0.6f;
    info.m_restitution = 0;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.tag);
    set_sequence(*b.body, b.sequence);
    if (held) {
        // Bullet puts a held body that has stood still for a while to sleep, like any other,
        // so that what rests against it leaves the narrow phase; a move wakes it.
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    int g = held ? group::kinematic : group::dynamic;
    int mask = held ? group::dynamic | group::trigger : group::all;
    if (b.children.empty()) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        mask = 0;
    }
    dynamics->addRigidBody(b.body.get(), g, mask);
    b.in_world = true;
    b.settings_applied = false;
    apply_settings(b);
    if (!held) {
        b.body->setLinearVelocity(to_bt(old_v));
        b.body->setAngularVelocity(to_bt(old_w));
        // Fast small bodies (grenades) sweep instead of tunnelling through walls.
        btVector3 lo, hi;
        b.shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = (hi - lo) * 0.5f;
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        b.body->setCcdMotionThreshold(smallest);
        b.body->setCcdSweptSphereRadius(smallest * 0.8f);
    }
    b.position = bp;
    b.rotation = bq;
    b.dirty = false;
}

// Gives Bullet the body's gravity and drag when they changed since it last did.
void PhysicsImpl::apply_settings(BodyRecord& b) {
    if (b.kinematic || b.refused) return;
    Rigidbody& rb = *b.rigidbody;
    if (b.settings_applied && rb.use_gravity == b.gravity_applied &&
        same_number(rb.drag, b.drag_applied) &&
        same_number(rb.angular_drag, b.angular_drag_applied))
        return;
    b.settings_applied = true;
    b.gravity_applied = rb.use_gravity;
    b.drag_applied = rb.drag;
    b.angular_drag_applied = rb.angular_drag;
    b.body->setGravity(rb.use_gravity ? dynamics->getGravity() : btVector3(0, 0, 0));
    // Drag as a share of the velocity lost per second; no number is no drag.
    float lin = 1.0f - std::exp(-(rb.drag > 0 ? rb.drag : 0.0f));
    float ang = 1.0f - std::exp(-(rb.angular_drag > 0 ? rb.angular_drag : 0.0f));
    b.body->setDamping(lin, ang);
}

void PhysicsImpl::wake_around(const btCollisionObject& object) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o && !o->isStaticOrKinematicObject()) o->activate();
            return true;
        }
    } waker;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    btVector3 margin(0.1f, 0.1f, 0.1f);
    broadphase.aabbTest(lo - margin, hi + margin, waker);
}

void PhysicsImpl::sync_body_pose(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    Entity& o = rb.entity();
    btRigidBody& body = *b.body;
    bool held = b.kinematic || b.refused;
    Vec3 p = o.position();
    Quat q = o.rotation();
    if (p == b.position && q == b.rotation) return;
    // Moved by a script: a held body follows; a simulated one is put there.
    // Asleep, a held body had let what rests on it sleep too; moved away, it would leave that
    // hanging in the air. Everything around where it stood wakes first.
    if (held && body.getActivationState() == ISLAND_SLEEPING) wake_around(body);
    body.setWorldTransform(to_bt(p, q));
    // A held body keeps its last pose as the interpolation start: Bullet reads its velocity
    // from the two.
    if (!held) body.setInterpolationWorldTransform(body.getWorldTransform());
    body.activate(true);
    dynamics->updateSingleAabb(&body);
    b.position = p;
    b.rotation = q;
}

// Whether a body must be built again: kind or mass changed.
bool PhysicsImpl::body_changed(const BodyRecord& b) const {
    const Rigidbody& rb = *b.rigidbody;
    return b.body && (rb.is_kinematic != b.kinematic || !same_number(rb.mass, b.built_mass));
}

bool PhysicsImpl::sync_moved_collider(ColliderRecord& r) {
    const Entity& o = r.collider->entity();
    Vec3 p = o.position();
    Quat q = o.rotation();
    ShapeKey k = key_of(*r.collider, p, q);
    if (!(k == r.key) || (!r.built && !r.refused)) return false;
    if (r.built && !r.body) place_standalone(r, p, q);
    return true;
}

// Brings one body up to date: out when it cannot be simulated, built again when it must be,
// otherwise given its settings and put where its object is now.
void PhysicsImpl::sync_body(BodyRecord& b) {
    if (!can_simulate(b)) {
        take_out(b);
        return;
    }
    if (b.lost) {
        b.lost = false;
        b.dirty = true;
    }
    if (body_changed(b)) b.dirty = true;
    if (b.dirty || !b.body) {
        rebuild_body(b);
        return;
    }
    apply_settings(b);
    sync_body_pose(b);
}

// Brings Bullet up to date with what changed since the last sync: the objects that moved (the
// bodies' settings are the step's to look at). Anything that changes what the world is made of (a
// collider or body coming or going, a shape edited or built again) goes through the whole scene
// instead.
void PhysicsImpl::sync() {
    synced_frame = world.frame_count();
    // First, so that the moves of what just came in find it built.
    if (!structure_dirty && has_unsettled()) settle_unsettled();
    if (!structure_dirty) {
        bool rebuilt = false;
        world.take_moves(move_list, [&](Entity& e) {
            auto it = links.find(&e);
            if (it == links.end()) return;
            Link& link = it->second;
            for (ColliderRecord* r : link.colliders) {
                if (!sync_moved_collider(*r)) rebuilt = true;
            }
            if (link.body && !rebuilt) sync_body(*link.body);
        });
        if (rebuilt) structure_dirty = true;
    }
    if (structure_dirty) {
        sync_everything();
        return;
    }
}

// A script changed the body's kind or mass (built again) or its gravity or drag (given to
// Bullet); the physics step looks at every body once for this and for what waits on it.
void PhysicsImpl::sync_settings(BodyRecord& b) {
    if (b.lost) return;
    if (body_changed(b)) rebuild_body(b);
    else if (b.body) apply_settings(b);
}

// What came in since the last sync, in the order it came: each collider built and put in its body
// or in the world on its own, then each body those went into, or that came in, built.
void PhysicsImpl::settle_unsettled() {
    for (ColliderRecord* r : unsettled_colliders) {
        const Entity& o = r->collider->entity();
        Vec3 p = o.position();
        Quat q = o.rotation();
        ShapeKey k = key_of(*r->collider, p, q);
        if (!(k == r->key) || (!r->built && !r->refused)) build_collider(*r, k);
        attach(*r, body_wanted(*r));
        if (r->body) {
            unsettled_bodies.push_back(r->body);
        } else if (r->built) {
            place_standalone(*r, p, q);
        }
        if (r->in_world && r->collider->is_trigger) {
            // Trigger volumes stay in the order they came in.
            auto at = std::lower_bound(triggers.begin(), triggers.end(), r,
                                       [](const ColliderRecord* a, const ColliderRecord* b) {
                                           return a->sequence < b->sequence;
                                       });
            if (at == triggers.end() || *at != r) triggers.insert(at, r);
        }
    }
    unsettled_colliders.clear();
    std::sort(unsettled_bodies.begin(), unsettled_bodies.end(),
              [](const BodyRecord* a, const BodyRecord* b) { return a->sequence < b->sequence; });
    unsettled_bodies.erase(std::unique(unsettled_bodies.begin(), unsettled_bodies.end()),
                           unsettled_bodies.end());
    for (BodyRecord* b : unsettled_bodies) sync_body(*b);
    unsettled_bodies.clear();
}

void PhysicsImpl::sync_everything() {
    bool structural = structure_dirty;
    structure_dirty = false;
    // Everything is looked at below, what came in with it.
    unsettled_colliders.clear();
    unsettled_bodies.clear();
    // Everything is looked at below: the moves so far are taken with it.
    world.take_moves(move_list, [](Entity&) {});
    for (const auto& rec : colliders) {
        ColliderRecord& r = *rec;
        const Entity& o = r.collider->entity();
        Vec3 p = o.position();
        Quat q = o.rotation();
        ShapeKey k = key_of(*r.collider, p, q);
        if (!(k == r.key) || (!r.built && !r.refused)) {
            build_collider(r, k);
            structural = true;
        }
    }
    triggers.clear();
    for (const auto& rec : colliders) {
        ColliderRecord& r = *rec;
        if (structural) attach(r, body_wanted(r));
        const Entity& o = r.collider->entity();
        if (r.built && !r.body) place_standalone(r, o.position(), o.rotation());
        if (r.in_world && r.collider->is_trigger) triggers.push_back(&r);
    }
    // Trigger volumes in the order they came in, as the events are delivered.
    std::sort(
        triggers.begin(), triggers.end(),
        [](const ColliderRecord* a, const ColliderRecord* b) { return a->sequence < b->sequence; });
    for (const auto& rec : bodies) sync_body(*rec);
}

// ---- stepping -----------------------------------------------------------------------------

void PhysicsImpl::apply_pending(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    bool held = b.kinematic || b.refused;
    Vec3 f = rb.force_, t = rb.torque_, i = rb.impulse_, ai = rb.angular_impulse_;
    rb.force_ = rb.torque_ = rb.impulse_ = rb.angular_impulse_ = Vec3{};
    if (held) return;
    if (rb.velocity_set_) {
        body.setLinearVelocity(to_bt(rb.velocity_));
        body.setAngularVelocity(to_bt(rb.angular_velocity_));
        rb.velocity_set_ = false;
        body.activate(true);
    }
    if (f == Vec3{} && t == Vec3{} && i == Vec3{} && ai == Vec3{}) return;
    body.activate(true);
    body.applyCentralForce(to_bt(f));
    body.applyTorque(to_bt(t));
    if (!(i == Vec3{})) body.applyCentralImpulse(to_bt(i));
    if (!(ai == Vec3{})) body.applyTorqueImpulse(to_bt(ai));
}

namespace {

// Whether a spin can be integrated: it and its turning term (w x Iw, in the body's own axes),
// which grows with the square of the spin, are vectors Bullet can hold.
bool spin_usable(const btRigidBody& body, const btVector3& w) {
    if (!usable(w)) return false;
    btVector3 local = w * body.getWorldTransform().getBasis();
    btVector3 inverse = body.getInvInertiaDiagLocal();
    btVector3 momentum(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        if (inverse[i] > 0) momentum[i] = local[i] / inverse[i];
    }
    return usable(momentum) && usable(local.cross(momentum));
}

}  // namespace

// The velocities the coming step would give the body: pushes that would take them past what
// single precision can hold are dropped here, before they reach anything it touches.
void PhysicsImpl::check_motion(BodyRecord& b, float dt) {
    btRigidBody& body = *b.body;
    btVector3 v = body.getLinearVelocity() +
                  (body.getTotalForce() * body.getInvMass() + body.getGravity()) * dt;
    btVector3 w =
        body.getAngularVelocity() + body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt;
    // A speed that crosses a tenth of the world in one step is no motion Bullet can follow: its
    // sweeps and bounding boxes overflow (Bullet then drops the body for good) long before the
    // body is found out of reach.
    auto followable = [dt](const btVector3& velocity) {
        return usable(velocity) && velocity.length() * dt <= max_step_travel;
    };
    if (followable(v) && spin_usable(body, w)) return;
    world.log().error(
        "Rigidbody on \"" + b.rigidbody->entity().path() +
        "\": the forces or velocities given to it are too large to simulate; dropped");
    body.clearForces();
    if (!followable(body.getLinearVelocity())) body.setLinearVelocity(btVector3(0, 0, 0));
    if (!spin_usable(body, body.getAngularVelocity())) body.setAngularVelocity(btVector3(0, 0, 0));
}

void PhysicsImpl::write_back_bodies() {
    for (const auto& rec : bodies) {
        BodyRecord& b = *rec;
        if (!b.body || !b.in_world || b.kinematic || b.refused) continue;
        // Asleep, it neither moved nor changed speed in this step.
        if (!b.body->isActive()) continue;
        Rigidbody& rb = *b.rigidbody;
        rb.velocity_ = from_bt(b.body->getLinearVelocity());
        rb.angular_velocity_ = from_bt(b.body->getAngularVelocity());
        const btTransform& tf = b.body->getWorldTransform();
        Entity& o = rb.entity();
        o.set_position_and_rotation(from_bt(tf.getOrigin()), from_bt(tf.getRotation()));
        // Read back what the object holds, so that only a script's move counts as a teleport.
        b.position = o.position();
        b.rotation = o.rotation();
    }
}

void PhysicsSystem::fixed_step(World& world) {
    PhysicsImpl& I = *impl_;
    float dt = world.clock().fixed_delta_time;
    if (!(dt > 0)) return;
    I.sync();
    for (const auto& rec : I.bodies) {
        BodyRecord& b = *rec;
        I.sync_settings(b);
        if (b.body && b.in_world) {
            bool pushed = b.pending;
            if (b.pending) {
                b.pending = false;
                I.apply_pending(b);
            }
            // Asleep and pushed by nothing, it moves by nothing in this step. What a script gave
            // it is looked at now even so, or it would wait in the body for whenever it wakes.
            if (!b.kinematic && !b.refused && (pushed || b.body->isActive())) I.check_motion(b, dt);
            b.velocity_before = b.body->getLinearVelocity();
        } else if (b.lost && b.pending) {
            // Out of the simulation, it takes no push meant for this step.
            b.pending = false;
            Rigidbody& rb = *b.rigidbody;
            rb.force_ = rb.torque_ = rb.impulse_ = rb.angular_impulse_ = Vec3{};
        }
    }
    I.dynamics->stepSimulation(dt, 0, dt);
    I.write_back_bodies();
    I.deliver_triggers();
    I.deliver_collisions();
}

// ---- events -------------------------------------------------------------------------------

Collider* PhysicsImpl::collider_of(const btCollisionObject* o, int child) const {
    auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider->collider;
    if (!tag->body) return nullptr;
    const auto& kids = tag->body->children;
    if (child >= 0 && static_cast<size_t>(child) < kids.size())
        return kids[static_cast<size_t>(child)]->collider;
    if (kids.size() == 1) return kids[0]->collider;
    return nullptr;
}

uint64_t PhysicsImpl::sequence_of(const btCollisionObject* o) const {
    return static_cast<uint64_t>(static_cast<uint32_t>(o->getUserIndex())) |
           static_cast<uint64_t>(static_cast<uint32_t>(o->getUserIndex2())) << 32;
}

namespace {

// Which children of the other object really touch a trigger.
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* ghost;
    std::vector<int>& children;
    TriggerContacts(const btCollisionObject* g, std::vector<int>& out) : ghost(g), children(out) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                             int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        if (cp.getDistance() > 0) return 0;
        int child = w0->getCollisionObject() == ghost ? index1 : index0;
        if (std::find(children.begin(), children.end(), child) == children.end())
            children.push_back(child);
        return 0;
    }
};

SequencePair ordered(uint64_t a, uint64_t b) {
    return a < b ? SequencePair{a, b} : SequencePair{b, a};
}

}  // namespace

void PhysicsImpl::deliver_triggers() {
    for (TriggerPair& pair : trigger_pairs) pair.touching = false;
    for (ColliderRecord* r : triggers) {
        if (!r->in_world) continue;
        auto* ghost = btGhostObject::upcast(r->object.get());
        if (!ghost) continue;
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            child_scratch.clear();
            if (query_trace) {
                auto* tag = static_cast<const ObjectTag*>(other->getUserPointer());
                const Collider* with = !tag            ? nullptr
                                       : tag->collider ? tag->collider->collider
                                       : tag->body && !tag->body->children.empty()
                                           ? tag->body->children[0]->collider
                                           : nullptr;
                query_trace->push_back(
                    {TracedQuery::Kind::trigger_pair, Vec3{}, Vec3{}, 0, r->collider, with});
            }
            TriggerContacts contacts(ghost, child_scratch);
            dynamics->contactPairTest(ghost, other, contacts);
            for (int child : child_scratch) {
                Collider* oc = collider_of(other, child);
                if (!oc || oc->is_trigger || !oc->record_) continue;
                SequencePair key{r->sequence, oc->record_->sequence};
                auto at = std::lower_bound(
                    trigger_pairs.begin(), trigger_pairs.end(), key,
                    [](const TriggerPair& p, const SequencePair& k) { return p.key < k; });
                if (at == trigger_pairs.end() || at->key != key) {
                    at = trigger_pairs.insert(at, TriggerPair{});
                    at->key = key;
                    at->trigger = r->collider;
                    at->other = oc;
                }
                at->touching = true;
            }
        }
    }
    trigger_events.clear();
    std::erase_if(trigger_pairs, [&](TriggerPair& pair) {
        Collider* t = pair.trigger.get();
        Collider* o = pair.other.get();
        // A side that left the simulation ends the contact without an event.
        if (!t || !o || !t->record_ || !o->record_) return true;
        if (!pair.touching) {
            if (pair.entered)
                trigger_events.push_back({TriggerKind::exit, pair.trigger, pair.other});
            return true;
        }
        trigger_events.push_back(
            {pair.entered ? TriggerKind::stay : TriggerKind::enter, pair.trigger, pair.other});
        pair.entered = true;
        return false;
    });
    // Handlers may destroy or switch off either side: each event checks both sides again.
    for (const TriggerEvent& e : trigger_events) {
        Collider* t = e.trigger.get();
        Collider* o = e.other.get();
        if (!is_live(t) || !is_live(o)) continue;
        auto send = [&](Collider& to, Collider& other) {
            for_each_component(to.entity(), [&](Component& c) {
                switch (e.kind) {
                    case TriggerKind::enter: c.on_trigger_enter(other); break;
                    case TriggerKind::stay: c.on_trigger_stay(other); break;
                    case TriggerKind::exit: c.on_trigger_exit(other); break;
                }
            });
        };
        send(*t, *o);
        if (!is_live(t) || !is_live(o)) continue;
        send(*o, *t);
    }
}

namespace {

// Bullet leaves a manifold's two companion ids to its user; ours are the low half of the step it
// was last looked at and whether it touched then. A new manifold starts with both at zero: never
// touched.
void mark_looked_at(btPersistentManifold& m, uint64_t step, bool touched) {
    m.m_companionIdA = static_cast<int>(static_cast<uint32_t>(step));
    m.m_companionIdB = touched ? 1 : 0;
}

}  // namespace

void PhysicsImpl::deliver_collisions() {
    collision_events.clear();
    uint64_t step = ++contact_step;
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) {
            mark_looked_at(*m, step, false);
            continue;
        }
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        if (!oa->hasContactResponse() || !ob->hasContactResponse()) continue;
        const btRigidBody* ra = btRigidBody::upcast(oa);
        const btRigidBody* rb = btRigidBody::upcast(ob);
        bool moving =
            (ra && !ra->isStaticOrKinematicObject()) || (rb && !rb->isStaticOrKinematicObject());
        if (!moving) continue;
        // Both asleep (or static): nothing between them changed in this step. The manifold keeps
        // what it was at its last look; the pair is looked up only when one side wakes.
        if (!oa->isActive() && !ob->isActive()) continue;
        auto gap = static_cast<uint32_t>(step) - static_cast<uint32_t>(m->m_companionIdA);
        bool touched_before = m->m_companionIdB != 0;
        contact_scratch.clear();
        int child_a = -1, child_b = -1;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > 0.001f) continue;
            if (contact_scratch.empty()) {
                child_a = p.m_index0;
                child_b = p.m_index1;
            }
            Vec3 at = from_bt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            contact_scratch.push_back({at, from_bt(p.m_normalWorldOnB), p.getDistance()});
        }
        mark_looked_at(*m, step, !contact_scratch.empty());
        if (contact_scratch.empty()) continue;
        SequencePair key = ordered(sequence_of(oa), sequence_of(ob));
        if (gap > 1) touching.resume(key, step - gap, touched_before, step);
        if (touching.touch(key, step)) continue;
        Collider* ca = collider_of(oa, child_a);
        Collider* cb = collider_of(ob, child_b);
        if (!ca || !cb) continue;
        auto struck_with = [&](const btRigidBody* r) {
            if (!r) return Vec3{};
            auto* tag = static_cast<const ObjectTag*>(r->getUserPointer());
            return from_bt(tag && tag->body ? tag->body->velocity_before : r->getLinearVelocity());
        };
        Vec3 va = struck_with(ra);
        Vec3 vb = struck_with(rb);
        CollisionEvent& e = collision_events.emplace_back();
        e.a = ca;
        e.b = cb;
        e.for_a = {cb, cb->attached_rigidbody(), &cb->entity(), vb - va, contact_scratch};
        e.for_b = {ca, ca->attached_rigidbody(), &ca->entity(), va - vb, contact_scratch};
        // Normals point from B towards A: as B sees it they point the other way.
        for (ContactPoint& p : e.for_b.contacts) p.normal = -p.normal;
    }
    for (CollisionEvent& e : collision_events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!is_live(a) || !is_live(b)) continue;
        for_each_component(a->entity(), [&](Component& c) { c.on_collision_enter(e.for_a); });
        if (!is_live(a) || !is_live(b)) continue;
        for_each_component(b->entity(), [&](Component& c) { c.on_collision_enter(e.for_b); });
    }
}

}  // namespace engine
