// The emission pulse.
#include "world/emission_change.h"

#include <cmath>

#include "platform/core/required_refs.h"
#include "platform/core/world.h"

namespace world {

// Makes a surface's emission follow game time. Each frame update() asks level_at() for a linear
// level, puts it through linear_to_gamma() and writes the result to all four channels, alpha
// included. start() has to find the renderer first; without one, update() does nothing.
float ping_pong(double t, float length) {
    if (!(length > 0)) return 0;
    double period = 2.0 * length;
    // Floor, unlike truncation, keeps r within one period for a negative t too. With length 0.85
    // and t 2, the period is 1.7, r is 0.3 and the result is 0.3.
    double r = t - std::floor(t / period) * period;
    return static_cast<float>(length - std::fabs(r - length));
}

float linear_to_gamma(float value) {
    if (value <= 0) return 0;
    if (value <= 0.0031308f) return value * 12.92f;
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

void EmissionChange::describe(engine::ClassBuilder<EmissionChange>& b) {
    b.field("mini", &EmissionChange::mini)
        .field("maxi", &EmissionChange::maxi)
        .field("TimeMultiplier", &EmissionChange::TimeMultiplier);
}

void EmissionChange::start() {
    renderer_ = entity().find_component<engine::MeshRenderer>();
    engine::RequiredRefs(*this)
        .need(renderer_.get() != nullptr, "a MeshRenderer on its object")
        .report("nothing glows");
}

float EmissionChange::level_at(double time) const {
    float span = maxi - mini;
    float swing = ping_pong(time * TimeMultiplier, std::fabs(span));
    return span < 0 ? mini - swing : mini + swing;
}

void EmissionChange::update() {
    engine::MeshRenderer* r = renderer_.get();
    if (!r) return;
    float g = linear_to_gamma(level_at(world().time()));
    r->material().colors[engine::emission_color_property] = engine::Color{g, g, g, g};
}

}  // namespace world
