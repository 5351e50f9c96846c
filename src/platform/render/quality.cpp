// The quality table.
#include "platform/render/quality.h"

#include "platform/core/math.h"

namespace engine {

// Looks up a level's rendering costs in a fixed table; a level of 9, say, reads the last row.
QualitySettings quality_settings(int level) {
    static constexpr QualitySettings table[6] = {
        {0.5f, 0.25f, false}, {0.6f, 0.4f, false}, {0.75f, 0.6f, true},
        {0.85f, 0.8f, true},  {1.0f, 1.0f, true},  {1.0f, 1.0f, true},
    };
    return table[clamp(level, 0, 5)];
}

}  // namespace engine
