// What a scene sets for drawing besides its renderers: the directional light with the ambient
// level, the sky and fog, and which object layers a camera draws (the weapon camera draws only
// the weapon layer).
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

// The scene's sky and fog. While a scene has one, every camera that clears its colour clears to
// `sky` instead of its own background, and the fog blends towards `fog` from `fog_start` to
// `fog_end` of the camera's view distance (fractions of the far plane).
class Atmosphere : public Component {
public:
    static constexpr const char* class_label = "Atmosphere";
    static void describe(ClassBuilder<Atmosphere>& b);

    Color sky{0.45f, 0.6f, 0.8f, 1};
    // A fog colour with alpha 0 (the default) is the sky colour.
    Color fog{0, 0, 0, 0};
    float fog_start = 0.4f;
    float fog_end = 1;

    Color fog_color() const { return fog.a > 0 ? Color{fog.r, fog.g, fog.b, 1} : sky; }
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
