// Builds a navigation mesh from static geometry with Recast: one Detour tile covering the whole
// scene, as bytes that can be cached and handed to Detour. Safe to run on a worker thread: it
// touches nothing but its arguments.
#pragma once

#include <string>
#include <vector>

#include "platform/nav/nav_geometry.h"

namespace engine {

struct NavBuildResult {
    std::vector<unsigned char> tile;  // empty when nothing walkable came out
    std::string problem;              // why not, when the builder failed
    int polygons = 0;
};

NavBuildResult build_nav_tile(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace engine
