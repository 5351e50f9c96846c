// What a scene sets for drawing besides its renderers: the directional light with the ambient
// level, and which object layers a camera draws (the weapon camera draws only the weapon layer).
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

class Light : public Component {
public:
    static constexpr const char* class_label = "Light";
    static void describe(ClassBuilder<Light>& b);

    // The light shines along its object's forward axis.
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.38f, 0.42f, 1};
};

class CameraLayers : public Component {
public:
    static constexpr const char* class_label = "CameraLayers";
    static void describe(ClassBuilder<CameraLayers>& b);

    // Layers this camera draws; empty draws every layer.
    std::vector<int> layers;
    bool draws(int layer) const;
};

}  // namespace engine
