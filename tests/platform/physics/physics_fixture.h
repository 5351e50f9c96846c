// Small physics fixtures built in code: a quiet world, boxes, spheres, bodies and a component
// that counts the contact events it receives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "platform/physics/physics_system.h"

namespace physics_test {

using engine::BoxCollider;
using engine::Collider;
using engine::Entity;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vec3;

// Builds a fresh world that does not echo its log. The caller owns it through the returned pointer
// and must keep it alive for as long as it uses the raw pointers the helpers below hand out.
inline std::unique_ptr<engine::World> quiet_world() {
    engine::WorldOptions options;
    options.echo_log = false;
    return app::make_world(std::move(options));
}

// The size is the full edge length on each axis, so size 6 at z = 10 spans z 7 to 13. No body is
// added here: pass the result to body() when the box should be simulated as one.
inline Entity* box(engine::World& w, const std::string& name, Vec3 position, Vec3 size,
                       int layer = 0, bool trigger = false) {
    Entity* o = w.create_object(name);
    o->set_position(position);
    o->set_layer(layer);
    auto* c = o->add_component<BoxCollider>();
    c->size = size;
    c->is_trigger = trigger;
    return o;
}

inline Entity* sphere(engine::World& w, const std::string& name, Vec3 position, float radius) {
    Entity* o = w.create_object(name);
    o->set_position(position);
    o->add_component<SphereCollider>()->radius = radius;
    return o;
}

// The defaults give a body that falls. A kinematic body without gravity moves only when a test
// sets its position, which keeps step counts predictable.
inline Rigidbody* body(Entity* o, float mass = 1, bool gravity = true, bool kinematic = false) {
    auto* rb = o->add_component<Rigidbody>();
    rb->mass = mass;
    rb->use_gravity = gravity;
    rb->is_kinematic = kinematic;
    return rb;
}

// Counts every contact event its object receives, with the other side's object name.
class ContactCounter : public engine::Component {
public:
    static void describe(engine::ClassBuilder<ContactCounter>&) {}
    int enters = 0, stays = 0, exits = 0, collisions = 0;
    std::vector<std::string> log;
    // Optional reaction on enter, to test events around destruction.
    std::function<void(Collider&)> on_enter;

    // The reaction runs last, so the count and the log line are already written if it destroys an
    // object.
    void on_trigger_enter(Collider& other) override {
        ++enters;
        log.push_back("enter " + other.entity().name());
        if (on_enter) on_enter(other);
    }
    void on_trigger_stay(Collider& other) override {
        ++stays;
        log.push_back("stay " + other.entity().name());
    }
    void on_trigger_exit(Collider& other) override {
        ++exits;
        log.push_back("exit " + other.entity().name());
    }
    void on_collision_enter(const engine::Collision& c) override {
        ++collisions;
        log.push_back("collision " + c.entity->name());
    }
};

// A component type must be in the world's registry only once, so the lookup lets a test put
// counters on several objects of one world.
inline ContactCounter* counter(Entity* o) {
    auto& reg = o->world().registry();
    if (!reg.find(typeid(ContactCounter))) reg.add<ContactCounter>("ContactCounter");
    return o->add_component<ContactCounter>();
}

// Counts log entries, not occurrences, and matches any part of the text. Pass the name with its
// quotes to tell objects apart: "Crate" in quotes does not match an error about "Crate/Lid".
inline size_t errors_mentioning(engine::World& w, const std::string& text) {
    size_t n = 0;
    for (const auto& e : w.log().entries()) {
        if (e.level == engine::LogLevel::error && e.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace physics_test
