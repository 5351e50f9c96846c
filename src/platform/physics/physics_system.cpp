// The physics service: keeps Bullet's world in step with the scene's colliders and bodies,
// advances it at the fixed steps, writes the bodies back to their objects and delivers the
// trigger and collision events.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {

namespace {

Vec3 abs_scale(const Entity& o) {
    Vec3 s = o.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

ShapeKey key_of(const Collider& c) {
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
    // A switch between trigger and solid needs a new collision object too.
    if (c.is_trigger) k.direction += 16;
    return k;
}

bool is_live(const Collider* c) {
    if (!c || !c->live()) return false;
    const Entity& o = c->entity();
    return o.active_in_tree() && !o.destroy_pending();
}

// Every component of the object, for a contact event; handlers may change the list.
template <class F>
void for_each_component(Entity& o, F&& call) {
    for (Component* c : o.find_components<Component>()) call(*c);
}

}  // namespace

btTransform collider_transform(const Collider& c, Vec3 scale_) {
    const Entity& o = c.entity();
    Quat q = o.rotation();
    Vec3 centre = o.position() + q * scale(c.shape().center, scale_);
    // The character controller's capsule stays upright whatever way its object faces.
    if (dynamic_cast<const CharacterController*>(&c)) q = Quat{};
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
            float radial = a == 0 ? std::max(s.y, s.z) : a == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z);
            float axial = a == 0 ? s.x : a == 2 ? s.z : s.y;
            float r = d.radius * radial;
            float h = std::max(d.height * axial, 2 * r);
            if (a == 0) return std::make_unique<btCapsuleShapeX>(r, h - 2 * r);
            if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, h - 2 * r);
            return std::make_unique<btCapsuleShape>(r, h - 2 * r);
        }
        case ShapeDesc::Kind::mesh: {
            mesh = std::make_unique<btTriangleMesh>();
            const auto& v = *d.vertices;
            auto add = [&](Vec3 a, Vec3 b, Vec3 c) {
                mesh->addTriangle(to_bt(scale(a, s)), to_bt(scale(b, s)), to_bt(scale(c, s)), false);
            };
            if (d.indices && !d.indices->empty()) {
                const auto& idx = *d.indices;
                for (size_t i = 0; i + 2 < idx.size(); i += 3)
                    add(v[static_cast<size_t>(idx[i])], v[static_cast<size_t>(idx[i + 1])],
                        v[static_cast<size_t>(idx[i + 2])]);
            } else {
                for (size_t i = 0; i + 2 < v.size(); i += 3) add(v[i], v[i + 1], v[i + 2]);
            }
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

PhysicsImpl::PhysicsImpl(World& w) : world(w) {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
    dynamics->setGravity(btVector3(0, -9.81f, 0));
    query_object.setCollisionShape(&query_sphere);
}

PhysicsImpl::~PhysicsImpl() {
    for (auto& [c, r] : colliders) {
        remove_standalone(*r);
        r->collider->record_ = nullptr;
    }
    for (auto& [b, r] : bodies) {
        remove_body_from_world(*r);
        r->rigidbody->record_ = nullptr;
    }
    dynamics.reset();
}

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
    for (auto& [b, r] : impl_->bodies) {
        if (r->body && r->rigidbody->use_gravity) r->body->setGravity(to_bt(g));
    }
}

void PhysicsSystem::sync_transforms() { impl_->sync(); }

void PhysicsSystem::add_collider(Collider& c) {
    PhysicsImpl& I = *impl_;
    if (I.colliders.count(&c)) return;
    auto r = std::make_unique<ColliderRecord>();
    r->collider = &c;
    r->sequence = I.next_sequence++;
    r->is_controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    r->tag.collider = r.get();
    c.record_ = r.get();
    c.system_ = this;
    I.colliders.emplace(&c, std::move(r));
    I.structure_dirty = true;
}

void PhysicsSystem::remove_collider(Collider& c) {
    PhysicsImpl& I = *impl_;
    auto it = I.colliders.find(&c);
    if (it == I.colliders.end()) return;
    ColliderRecord& r = *it->second;
    if (r.body) {
        // The compound points at this shape: take the body out until it is rebuilt.
        I.remove_body_from_world(*r.body);
        r.body->dirty = true;
        auto& kids = r.body->children;
        kids.erase(std::remove(kids.begin(), kids.end(), &r), kids.end());
    }
    I.remove_standalone(r);
    c.record_ = nullptr;
    I.colliders.erase(it);
    I.structure_dirty = true;
}

void PhysicsSystem::add_body(Rigidbody& b) {
    PhysicsImpl& I = *impl_;
    if (I.bodies.count(&b)) return;
    auto r = std::make_unique<BodyRecord>();
    r->rigidbody = &b;
    r->sequence = I.next_sequence++;
    r->tag.body = r.get();
    b.record_ = r.get();
    b.system_ = this;
    I.bodies.emplace(&b, std::move(r));
    I.structure_dirty = true;
}

void PhysicsSystem::remove_body(Rigidbody& b) {
    PhysicsImpl& I = *impl_;
    auto it = I.bodies.find(&b);
    if (it == I.bodies.end()) return;
    BodyRecord& r = *it->second;
    if (r.body) {
        b.velocity_ = from_bt(r.body->getLinearVelocity());
        b.angular_velocity_ = from_bt(r.body->getAngularVelocity());
    }
    I.remove_body_from_world(r);
    for (ColliderRecord* c : r.children) c->body = nullptr;
    b.record_ = nullptr;
    I.bodies.erase(it);
    I.structure_dirty = true;
}

void PhysicsImpl::remove_standalone(ColliderRecord& r) {
    if (r.object && r.in_world) dynamics->removeCollisionObject(r.object.get());
    r.in_world = false;
}

void PhysicsImpl::remove_body_from_world(BodyRecord& b) {
    if (b.body && b.in_world) dynamics->removeRigidBody(b.body.get());
    b.in_world = false;
}

void PhysicsImpl::sync_if_needed() {
    if (structure_dirty || synced_frame != world.frame_count()) sync();
}

// ---- bringing Bullet up to date -----------------------------------------------------------

void PhysicsImpl::build_collider(ColliderRecord& r) {
    Collider& c = *r.collider;
    if (r.body) {
        remove_body_from_world(*r.body);
        r.body->dirty = true;
    }
    remove_standalone(r);
    r.object.reset();
    r.built = false;
    r.key = key_of(c);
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

void PhysicsImpl::place_standalone(ColliderRecord& r) {
    Collider& c = *r.collider;
    Entity& o = c.entity();
    Vec3 p = o.position();
    Quat q = o.rotation();
    if (!r.object) {
        if (c.is_trigger) {
            r.object = std::make_unique<btGhostObject>();
            r.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        } else {
            r.object = std::make_unique<btCollisionObject>();
            r.object->setCollisionFlags(r.is_controller ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                        : btCollisionObject::CF_STATIC_OBJECT);
            if (r.is_controller) r.object->setActivationState(DISABLE_DEACTIVATION);
        }
        r.object->setCollisionShape(r.shape.get());
        r.object->setUserPointer(&r.tag);
        r.object->setFriction(0.6f);
    }
    if (!r.in_world) {
        r.object->setWorldTransform(collider_transform(c, r.key.scale));
        int g = c.is_trigger ? group::trigger : r.is_controller ? group::kinematic : group::static_;
        int m = c.is_trigger       ? group::dynamic | group::kinematic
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
    std::sort(b.children.begin(), b.children.end(),
              [](const ColliderRecord* x, const ColliderRecord* y) { return x->sequence < y->sequence; });
    Vec3 bp = o.position();
    Quat bq = o.rotation();
    btTransform body_tf = to_bt(bp, bq);
    btTransform inverse = body_tf.inverse();
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (ColliderRecord* c : b.children)
        b.compound->addChildShape(inverse * collider_transform(*c->collider, c->key.scale), c->shape.get());
    if (b.children.empty()) {
        b.placeholder = std::make_unique<btSphereShape>(0.01f);
        b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    }

    b.kinematic = rb.is_kinematic;
    b.built_mass = rb.mass;
    bool bad_mass = !b.kinematic && !(rb.mass > 0 && std::isfinite(rb.mass));
    if (bad_mass && !b.refused) {
        world.log().error("Rigidbody on \"" + o.path() + "\": mass must be greater than 0 (got " +
                          std::to_string(rb.mass) + "); the body is held where its transform puts it");
    }
    b.refused = bad_mass;
    bool held = b.kinematic || b.refused;
    float m = held ? 0.0f : rb.mass;
    btVector3 inertia(0, 0, 0);
    if (m > 0) b.compound->calculateLocalInertia(m, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, b.compound.get(), inertia);
    info.m_startWorldTransform = body_tf;
    info.m_friction = 0.6f;
    info.m_restitution = 0;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.tag);
    if (held) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setActivationState(DISABLE_DEACTIVATION);
    }
    int g = held ? group::kinematic : group::dynamic;
    int mask = held ? group::dynamic | group::trigger : group::all;
    if (b.children.empty()) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        mask = 0;
    }
    dynamics->addRigidBody(b.body.get(), g, mask);
    b.in_world = true;
    apply_settings(b);
    if (!held) {
        b.body->setLinearVelocity(to_bt(old_v));
        b.body->setAngularVelocity(to_bt(old_w));
        // Fast small bodies (grenades) sweep instead of tunnelling through walls.
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = (hi - lo) * 0.5f;
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        b.body->setCcdMotionThreshold(smallest);
        b.body->setCcdSweptSphereRadius(smallest * 0.8f);
    }
    b.position = bp;
    b.rotation = bq;
    b.dirty = false;
}

void PhysicsImpl::apply_settings(BodyRecord& b) {
    if (b.kinematic || b.refused) return;
    Rigidbody& rb = *b.rigidbody;
    b.body->setGravity(rb.use_gravity ? dynamics->getGravity() : btVector3(0, 0, 0));
    // Drag as a share of the velocity lost per second.
    float lin = 1.0f - std::exp(-std::max(rb.drag, 0.0f));
    float ang = 1.0f - std::exp(-std::max(rb.angular_drag, 0.0f));
    b.body->setDamping(lin, ang);
}

void PhysicsImpl::sync_body_pose(BodyRecord& b, float dt) {
    Rigidbody& rb = *b.rigidbody;
    Entity& o = rb.entity();
    btRigidBody& body = *b.body;
    bool held = b.kinematic || b.refused;
    apply_settings(b);
    Vec3 p = o.position();
    Quat q = o.rotation();
    if (p == b.position && q == b.rotation) return;
    // Moved by a script: a held body follows; a simulated one is put there.
    body.setWorldTransform(to_bt(p, q));
    if (!held) {
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.activate(true);
    }
    (void)dt;
    dynamics->updateSingleAabb(&body);
    b.position = p;
    b.rotation = q;
}

void PhysicsImpl::sync() {
    synced_frame = world.frame_count();
    bool structural = structure_dirty;
    structure_dirty = false;
    for (auto& [ptr, rec] : colliders) {
        ColliderRecord& r = *rec;
        Collider& c = *r.collider;
        ShapeKey k = key_of(c);
        if (!(k == r.key) || (!r.built && !r.refused)) {
            build_collider(r);
            structural = true;
        }
        if (!r.built) continue;
        if (structural) {
            BodyRecord* want = nullptr;
            if (!c.is_trigger && !r.is_controller && k.kind != ShapeDesc::Kind::mesh) {
                if (Rigidbody* rb = c.entity().find_in_parents<Rigidbody>()) {
                    auto it = bodies.find(rb);
                    if (it != bodies.end()) want = it->second.get();
                }
            }
            if (want != r.body) {
                if (r.body) {
                    remove_body_from_world(*r.body);
                    r.body->dirty = true;
                    auto& kids = r.body->children;
                    kids.erase(std::remove(kids.begin(), kids.end(), &r), kids.end());
                }
                if (want) {
                    remove_standalone(r);
                    remove_body_from_world(*want);
                    want->dirty = true;
                    want->children.push_back(&r);
                }
                r.body = want;
            }
        }
        if (!r.body) place_standalone(r);
    }
    float dt = world.delta_time();
    for (auto& [ptr, rec] : bodies) {
        BodyRecord& b = *rec;
        Rigidbody& rb = *b.rigidbody;
        if (b.body && (rb.is_kinematic != b.kinematic || rb.mass != b.built_mass)) b.dirty = true;
        if (b.dirty || !b.body) {
            rebuild_body(b);
            continue;
        }
        sync_body_pose(b, dt);
    }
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

void PhysicsImpl::write_back_bodies() {
    for (auto& [ptr, rec] : bodies) {
        BodyRecord& b = *rec;
        if (!b.body || !b.in_world || b.kinematic || b.refused) continue;
        Rigidbody& rb = *b.rigidbody;
        rb.velocity_ = from_bt(b.body->getLinearVelocity());
        rb.angular_velocity_ = from_bt(b.body->getAngularVelocity());
        if (!b.body->isActive()) continue;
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
    for (auto& [ptr, rec] : I.bodies) {
        if (rec->body && rec->in_world) I.apply_pending(*rec);
    }
    I.velocity_before_step.clear();
    for (auto& [ptr, rec] : I.bodies) {
        if (rec->body && rec->in_world) I.velocity_before_step[rec->body.get()] = rec->body->getLinearVelocity();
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
    if (child >= 0 && static_cast<size_t>(child) < kids.size()) return kids[static_cast<size_t>(child)]->collider;
    if (kids.size() == 1) return kids[0]->collider;
    return nullptr;
}

uint64_t PhysicsImpl::sequence_of(const btCollisionObject* o) const {
    auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    if (!tag) return 0;
    return tag->collider ? tag->collider->sequence : tag->body ? tag->body->sequence : 0;
}

namespace {

// Which children of the other object really touch a trigger.
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* ghost;
    std::vector<int> children;
    explicit TriggerContacts(const btCollisionObject* g) : ghost(g) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        int child = w0->getCollisionObject() == ghost ? index1 : index0;
        if (std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
        return 0;
    }
};

}  // namespace

void PhysicsImpl::deliver_triggers() {
    for (auto& [key, pair] : trigger_pairs) pair.touching = false;
    for (auto& [ptr, rec] : colliders) {
        ColliderRecord& r = *rec;
        if (!r.in_world || !r.collider->is_trigger) continue;
        auto* ghost = btGhostObject::upcast(r.object.get());
        if (!ghost) continue;
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            TriggerContacts contacts(ghost);
            dynamics->contactPairTest(ghost, other, contacts);
            for (int child : contacts.children) {
                Collider* oc = collider_of(other, child);
                if (!oc || oc->is_trigger || !oc->record_) continue;
                auto& pair = trigger_pairs[{r.sequence, oc->record_->sequence}];
                if (!pair.trigger) {
                    pair.trigger = r.collider;
                    pair.other = oc;
                }
                pair.touching = true;
            }
        }
    }
    enum class Kind { enter, stay, exit };
    struct Event {
        Kind kind;
        Ref<Collider> trigger, other;
    };
    std::vector<Event> events;
    for (auto it = trigger_pairs.begin(); it != trigger_pairs.end();) {
        TriggerPair& pair = it->second;
        Collider* t = pair.trigger.get();
        Collider* o = pair.other.get();
        // A side that left the simulation ends the contact without an event.
        if (!t || !o || !t->record_ || !o->record_) {
            it = trigger_pairs.erase(it);
            continue;
        }
        if (!pair.touching) {
            if (pair.entered) events.push_back({Kind::exit, pair.trigger, pair.other});
            it = trigger_pairs.erase(it);
            continue;
        }
        events.push_back({pair.entered ? Kind::stay : Kind::enter, pair.trigger, pair.other});
        pair.entered = true;
        ++it;
    }
    // Handlers may destroy or switch off either side: each event checks both sides again.
    for (const Event& e : events) {
        Collider* t = e.trigger.get();
        Collider* o = e.other.get();
        if (!is_live(t) || !is_live(o)) continue;
        auto send = [&](Collider& to, Collider& other) {
            for_each_component(to.entity(), [&](Component& c) {
                switch (e.kind) {
                    case Kind::enter: c.on_trigger_enter(other); break;
                    case Kind::stay: c.on_trigger_stay(other); break;
                    case Kind::exit: c.on_trigger_exit(other); break;
                }
            });
        };
        send(*t, *o);
        if (!is_live(t) || !is_live(o)) continue;
        send(*o, *t);
    }
}

void PhysicsImpl::deliver_collisions() {
    struct Event {
        Ref<Collider> a, b;
        Collision for_a, for_b;
    };
    std::vector<Event> events;
    std::map<std::pair<uint64_t, uint64_t>, bool> now;
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        if (!oa->hasContactResponse() || !ob->hasContactResponse()) continue;
        const btRigidBody* ra = btRigidBody::upcast(oa);
        const btRigidBody* rb = btRigidBody::upcast(ob);
        bool moving = (ra && !ra->isStaticOrKinematicObject()) || (rb && !rb->isStaticOrKinematicObject());
        if (!moving) continue;
        std::vector<ContactPoint> points;
        int child_a = -1, child_b = -1;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > 0.001f) continue;
            if (points.empty()) {
                child_a = p.m_index0;
                child_b = p.m_index1;
            }
            Vec3 at = from_bt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            points.push_back({at, from_bt(p.m_normalWorldOnB), p.getDistance()});
        }
        if (points.empty()) continue;
        uint64_t sa = sequence_of(oa), sb = sequence_of(ob);
        auto key = sa < sb ? std::make_pair(sa, sb) : std::make_pair(sb, sa);
        now[key] = true;
        if (touching.count(key)) continue;
        Collider* ca = collider_of(oa, child_a);
        Collider* cb = collider_of(ob, child_b);
        if (!ca || !cb) continue;
        auto struck_with = [&](const btRigidBody* r) {
            if (!r) return Vec3{};
            auto it = velocity_before_step.find(r);
            return from_bt(it != velocity_before_step.end() ? it->second : r->getLinearVelocity());
        };
        Vec3 va = struck_with(ra);
        Vec3 vb = struck_with(rb);
        Event e{ca, cb, {}, {}};
        e.for_a = {cb, cb->attached_rigidbody(), &cb->entity(), vb - va, points};
        e.for_b = {ca, ca->attached_rigidbody(), &ca->entity(), va - vb, points};
        // Normals point from B towards A: as B sees it they point the other way.
        for (ContactPoint& p : e.for_b.contacts) p.normal = -p.normal;
        events.push_back(std::move(e));
    }
    touching = std::move(now);
    for (Event& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!is_live(a) || !is_live(b)) continue;
        for_each_component(a->entity(), [&](Component& c) { c.on_collision_enter(e.for_a); });
        if (!is_live(a) || !is_live(b)) continue;
        for_each_component(b->entity(), [&](Component& c) { c.on_collision_enter(e.for_b); });
    }
}

}  // namespace engine
