// The messages the kit's components receive or send, with the argument their senders pass, and
// the inputs the kit's weapons read.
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
// To a weapon object and its children: it is being put away / has just been drawn; no argument.
inline constexpr std::string_view retract = "doRetract";
inline constexpr std::string_view draw = "doNormal";
// Down the grenade thrower object at the start of a throw; no argument.
inline constexpr std::string_view throw_grenade = "throwstuff";

void declare(MessageTable& table);

}  // namespace engine::kit::message

namespace engine::kit::input {

// The touch-controls button and the engine buttons a kit weapon reads.
inline constexpr std::string_view shoot = "Shoot";
inline constexpr std::string_view jump = "Jump";
inline constexpr std::string_view throw_grenade = "ThrowGrenade";

}  // namespace engine::kit::input
