// Light, atmosphere and camera layer components.
#include "platform/render/render_settings.h"

#include <algorithm>

#include "platform/core/class_info.h"

namespace engine {

// Lists the fields of the light, atmosphere and camera layer components by name for the class
// builder, and decides whether a camera draws a layer.
void Light::describe(ClassBuilder<Light>& b) {
    b.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient);
}

void Atmosphere::describe(ClassBuilder<Atmosphere>& b) {
    b.field("sky", &Atmosphere::sky)
        .field("fog", &Atmosphere::fog)
        .field("fog_start", &Atmosphere::fog_start)
        .field("fog_end", &Atmosphere::fog_end);
}

void CameraLayers::describe(ClassBuilder<CameraLayers>& b) {
    b.field("layers", &CameraLayers::layers);
}

bool CameraLayers::draws(int layer) const {
    // The search works for any number, including those outside 0 to 31 that RenderScene has no bit
    // for.
    return layers.empty() || std::find(layers.begin(), layers.end(), layer) != layers.end();
}

}  // namespace engine
