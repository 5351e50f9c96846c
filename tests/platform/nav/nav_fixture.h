// Small navigation fixtures built in code: a quiet world, static boxes, agents, and a loop that
// steps frames until a condition holds or a frame budget runs out.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_settings.h"
#include "platform/physics/physics.h"

namespace nav_test {

using engine::Entity;
using engine::NavAgent;
using engine::Vec3;
using engine::World;

inline std::unique_ptr<World> quiet_world() {
    engine::WorldOptions options;
    options.echo_log = false;
    return app::make_world(std::move(options));
}

inline Entity* static_box(World& w, const std::string& name, Vec3 centre, Vec3 size,
                          Entity* parent = nullptr) {
    Entity* o = w.create_object(name, parent);
    o->set_position(centre);
    o->add_component<engine::BoxCollider>()->size = size;
    return o;
}

// A 20 x 20 floor whose top is at height 0.
inline Entity* floor(World& w, float size = 20) {
    return static_box(w, "Floor", {0, -0.5f, 0}, {size, 1, size});
}

// A closed pen of walls from x 2 to 10, z 2.5 to 9.5 on the floor: its inside is mesh, but no
// way leads in.
inline void pen(World& w) {
    static_box(w, "North", {6, 1.5f, 9}, {8, 3, 1});
    static_box(w, "South", {6, 1.5f, 3}, {8, 3, 1});
    static_box(w, "East", {9.5f, 1.5f, 6}, {1, 3, 7});
    static_box(w, "West", {2.5f, 1.5f, 6}, {1, 3, 7});
}

inline NavAgent* agent(World& w, const std::string& name, Vec3 position, Entity* parent = nullptr) {
    Entity* o = w.create_object(name, parent);
    o->set_position(position);
    auto* a = o->add_component<NavAgent>();
    a->acceleration = 20;
    return a;
}

// The mesh for what the world holds now, as a scene load would build it.
inline void build_mesh(World& w) {
    engine::rebuild_nav_mesh(w);
    engine::wait_for_nav_mesh(w);
}

// Steps until `done` holds; false when `frames` ran out first.
inline bool step_until(World& w, int frames, const std::function<bool()>& done) {
    for (int i = 0; i < frames; ++i) {
        w.step();
        if (done()) return true;
    }
    return false;
}

inline size_t log_lines(World& w, engine::LogLevel level, const std::string& text) {
    size_t n = 0;
    for (const auto& e : w.log().entries()) {
        if (e.level == level && e.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

inline float horizontal_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A fresh folder under the system's temporary one, removed at the end of the test.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               ("sixtyhunts_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace nav_test
