// The static geometry a navigation mesh is built from, gathered from the scene's colliders on
// the main thread so that the builder can work on its own copy, and the hash that names it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/nav/nav_settings.h"

namespace engine {

class World;

struct NavGeometry {
    std::vector<float> vertices;  // x, y, z per vertex, world space
    std::vector<int> triangles;   // three vertex indices per triangle
    // Runs of triangles that close a convex solid (boxes, spheres, capsules): the builder fills
    // them, so that nothing counts as walkable inside one. Triangle meshes are surfaces only.
    struct Solid {
        int first_triangle = 0;
        int triangle_count = 0;
    };
    std::vector<Solid> solids;
    int triangle_count() const { return static_cast<int>(triangles.size() / 3); }
    bool empty() const { return triangles.empty(); }
};

// Triangles of every live, solid collider that no rigid body moves: boxes, spheres, capsules
// and triangle meshes, posed by their objects' world transforms. Triggers, character
// controllers and colliders whose shape cannot be built are left out.
NavGeometry collect_static_geometry(World& world);

// Changes with any vertex, triangle, setting or the stored format, so a cache file named by it
// is never used for other geometry.
uint64_t nav_geometry_hash(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace engine
