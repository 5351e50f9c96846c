// The scene's navigation settings component and the ranges its values must lie in.
#include "platform/nav/nav_settings.h"

#include <cmath>
#include <cstdio>

namespace engine {

// The names registered here also stand in the range table of checked_settings, so its messages
// name a field as it is registered.
void NavMeshSettings::describe(ClassBuilder<NavMeshSettings>& b) {
    b.field("agent_radius", &NavMeshSettings::agent_radius)
        .field("agent_height", &NavMeshSettings::agent_height)
        .field("max_climb", &NavMeshSettings::max_climb)
        .field("max_slope", &NavMeshSettings::max_slope)
        .field("cell_size", &NavMeshSettings::cell_size)
        .field("cell_height", &NavMeshSettings::cell_height);
}

// The initialiser goes by position, so its order must follow the declaration order in
// NavBuildSettings; they are all floats, and a swapped pair would still compile.
NavBuildSettings NavMeshSettings::values() const {
    return {agent_radius, agent_height, max_climb, max_slope, cell_size, cell_height};
}

NavBuildSettings checked_settings(const NavBuildSettings& wanted, std::string& problems) {
    NavBuildSettings out = wanted;
    const NavBuildSettings defaults;
    struct Range {
        const char* name;
        float NavBuildSettings::*value;
        float low, high;
    };
    // Both ends of a range are allowed. Radius, climb and slope may be zero; height and the cell
    // sizes may not.
    const Range ranges[] = {
        {"agent_radius", &NavBuildSettings::agent_radius, 0, 10},
        {"agent_height", &NavBuildSettings::agent_height, 0.1f, 20},
        {"max_climb", &NavBuildSettings::max_climb, 0, 10},
        {"max_slope", &NavBuildSettings::max_slope, 0, 89},
        {"cell_size", &NavBuildSettings::cell_size, 0.05f, 2},
        {"cell_height", &NavBuildSettings::cell_height, 0.05f, 2},
    };
    for (const Range& r : ranges) {
        float v = out.*r.value;
        // NaN and infinity fail this test too, so they are replaced like a number out of range.
        if (std::isfinite(v) && v >= r.low && v <= r.high) continue;
        char text[160];
        // A cell_size of 0 gives "cell_size 0 is outside 0.05 to 2, 0.25 is used"; later entries
        // are joined with "; ".
        std::snprintf(text, sizeof text, "%s%s %g is outside %g to %g, %g is used",
                      problems.empty() ? "" : "; ", r.name, static_cast<double>(v),
                      static_cast<double>(r.low), static_cast<double>(r.high),
                      static_cast<double>(defaults.*r.value));
        problems += text;
        out.*r.value = defaults.*r.value;
    }
    return out;
}

}  // namespace engine
