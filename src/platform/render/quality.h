// The graphics quality levels 0 to 5 and what each changes in the cost of a frame. The view
// distance is the game's own (it sets the camera's far plane from the level).
#pragma once

namespace engine {

struct QualitySettings {
    float render_scale = 1;          // share of the window's resolution the 3D view is drawn at
    float particle_share = 1;        // share of each emitter's rate and particle budget
    bool per_pixel_lighting = true;  // otherwise lighting and fog are worked out per vertex
};

// Levels outside 0..5 are clamped.
QualitySettings quality_settings(int level);

}  // namespace engine
