// The scene's navigation mesh as the rest of the engine sees it: whether it is ready, where it
// came from, where its cache lives, and its shape as line segments for a debug view.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class World;

struct NavMeshInfo {
    bool ready = false;       // a mesh is in use
    bool from_cache = false;  // it was read from the cache file rather than built
    uint64_t hash = 0;        // of the geometry and the settings it was made from
    int polygons = 0;
    int source_triangles = 0;          // static geometry it was made from
    std::filesystem::path cache_file;  // empty when caching is off
    int builds = 0;                    // meshes built from geometry since the world started
    int cache_reads = 0;               // meshes read from the cache since the world started
};

NavMeshInfo nav_mesh_info(World& world);

// The folder for cached meshes; empty turns caching off. By default it is $SIXTYHUNTS_NAV_CACHE,
// else "navcache" beside the preference file, else off. It applies to the next scene load.
void set_nav_cache_folder(World& world, std::filesystem::path folder);
std::filesystem::path nav_cache_folder(World& world);

// Builds the mesh again from the static geometry as it is now, as a scene load does (in the
// background, in use by the next frame).
void rebuild_nav_mesh(World& world);

// Blocks until a mesh being built in the background is in use (it normally is by the first
// frame of the scene).
void wait_for_nav_mesh(World& world);

struct NavLine {
    Vec3 from;
    Vec3 to;
};

struct NavDebugLines {
    std::vector<NavLine> mesh_edges;   // every polygon edge once
    std::vector<NavLine> agent_paths;  // each agent's remaining path, corner to corner
};

NavDebugLines nav_debug_lines(World& world);

}  // namespace engine
