// The one random generator of a world, seedable so that a run with the same seed repeats exactly.
#pragma once

#include <cstdint>
#include <random>

#include "platform/core/math.h"

namespace engine {

class Random {
public:
    explicit Random(uint32_t seed = 1) : engine_(seed) {}
    void seed(uint32_t seed) { engine_.seed(seed); }

    // Whole number in [lo, hi); lo when the range is empty.
    int range(int lo, int hi);
    // Float in [lo, hi], both ends included.
    float range(float lo, float hi);
    // Float in [0, 1].
    float value() { return range(0.0f, 1.0f); }
    Vec3 inside_unit_sphere();
    Vec3 on_unit_sphere();

private:
    std::mt19937 engine_;
};

}  // namespace engine
