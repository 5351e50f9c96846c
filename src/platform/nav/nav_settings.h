// How a scene's navigation mesh is built: the walker it is made for and how fine the grid is.
// A scene sets them with one NavMeshSettings object; without one it gets the defaults.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

struct NavBuildSettings {
    float agent_radius = 0.5f;  // the mesh keeps this far from walls
    float agent_height = 2;     // headroom the walker needs
    float max_climb = 0.4f;     // step height it climbs
    float max_slope = 45;       // steepest walkable slope, degrees
    float cell_size = 0.25f;    // horizontal grid step; smaller is finer and slower to build
    float cell_height = 0.1f;   // vertical grid step; the mesh lies up to this far above the ground
};

// Checks each value against the range the builder works with; a value outside it is replaced
// by the default and named in `problems` ("cell_size 0 is outside 0.05 to 2").
NavBuildSettings checked_settings(const NavBuildSettings& wanted, std::string& problems);

class NavMeshSettings : public Component {
public:
    static constexpr const char* class_label = "NavMeshSettings";
    static void describe(ClassBuilder<NavMeshSettings>& b);

    float agent_radius = NavBuildSettings{}.agent_radius;
    float agent_height = NavBuildSettings{}.agent_height;
    float max_climb = NavBuildSettings{}.max_climb;
    float max_slope = NavBuildSettings{}.max_slope;
    float cell_size = NavBuildSettings{}.cell_size;
    float cell_height = NavBuildSettings{}.cell_height;

    NavBuildSettings values() const;
};

}  // namespace engine
