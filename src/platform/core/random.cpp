// The world's random generator. Distributions are written out by hand so that sequences are the
// same with every standard library.
#include "platform/core/random.h"

namespace engine {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do {
        r = engine_();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

float Random::range(float lo, float hi) {
    // 24 random bits over [0, 2^24] inclusive give a uniform value with both ends reachable.
    uint32_t bits = engine_() % ((1u << 24) + 1u);
    float t = static_cast<float>(bits) / static_cast<float>(1u << 24);
    return lo + (hi - lo) * t;
}

Vec3 Random::inside_unit_sphere() {
    for (;;) {
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.length_squared() <= 1.0f) return p;
    }
}

Vec3 Random::on_unit_sphere() {
    for (;;) {
        Vec3 p = inside_unit_sphere();
        float len = p.length();
        if (len > 1e-3f) return p / len;
    }
}

}  // namespace engine
