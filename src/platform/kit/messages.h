// The messages the kit's components receive, with the argument their senders pass.
#pragma once

#include <string_view>

namespace engine {
class MessageTable;
}

namespace engine::kit::message {

// Sent by the hit-scan firer to what its ray hits and upwards: the damage as a float. Receivers
// may take a whole number instead (the amount truncated toward zero).
inline constexpr std::string_view damage = "Damage";
// To the hit-scan firer: one shot of its configured rays; no argument.
inline constexpr std::string_view fire = "fire";
// To the hit-scan firer: one short melee ray; no argument.
inline constexpr std::string_view fire_melee = "fireMelee";

void declare(MessageTable& table);

}  // namespace engine::kit::message
