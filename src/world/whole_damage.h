// The shared "Damage" message carries a float; buildings and vehicles count their life in whole
// numbers and take the amount through this one conversion.
#pragma once

#include "platform/core/math.h"

namespace world {

// Truncated toward zero (40.7 is 40, -0.5 is 0), held to the int range so that a huge amount
// cannot wrap, and NaN as no damage.
inline int whole_damage(float amount) { return engine::saturate_to_int(amount); }

}  // namespace world
