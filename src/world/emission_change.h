// EmissionChange: makes a glowing surface pulse by writing a white emission colour, rising and
// falling between two levels, to its object's own copy of its material.
#pragma once

#include "platform/core/class_info.h"
#include "platform/render/mesh_renderer.h"

namespace world {

class EmissionChange : public engine::Component {
public:
    static constexpr const char* class_label = "EmissionChange";
    static void describe(engine::ClassBuilder<EmissionChange>& b);

    float mini = 0.15f;
    float maxi = 1;
    float TimeMultiplier = 0.5f;

    void start() override;
    void update() override;

    // The glow level at engine time `time`: from `mini` to `maxi` and back, with a period of
    // 2 |maxi - mini| / TimeMultiplier (a `maxi` below `mini` swings downwards from `mini`).
    float level_at(double time) const;

private:
    engine::Ref<engine::MeshRenderer> renderer_;
};

// 0 up to `length` and back down to 0, over a period of 2 `length`; 0 for a length of 0 or less.
float ping_pong(double t, float length);
// One channel from linear to gamma (sRGB) colour space.
float linear_to_gamma(float value);

}  // namespace world
