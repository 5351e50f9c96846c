// The named inputs the game reads: the engine's axes and buttons, and the touch controls'
// buttons, pads and axes. The devices and scenario files map onto these names.
#pragma once

#include <string_view>

namespace game::input {

// Axes.
inline constexpr std::string_view horizontal = "Horizontal";
inline constexpr std::string_view vertical = "Vertical";
inline constexpr std::string_view mouse_x = "Mouse X";
inline constexpr std::string_view mouse_y = "Mouse Y";
inline constexpr std::string_view cycle_weapons = "CycleWeapons";
// "Aim" is both an axis (a trigger) and a button.
inline constexpr std::string_view aim = "Aim";
// Buttons.
inline constexpr std::string_view run = "Fire2";
inline constexpr std::string_view jump = "Jump";
inline constexpr std::string_view throw_grenade = "ThrowGrenade";

}  // namespace game::input

namespace game::touch {

inline constexpr std::string_view shoot = "Shoot";
inline constexpr std::string_view free_look_pad = "FreeLookTouchPad";
inline constexpr std::string_view free_look_x = "HorizontalFreeLook";
inline constexpr std::string_view free_look_y = "VerticalFreeLook";

}  // namespace game::touch

namespace game::key {

inline constexpr std::string_view escape = "Escape";
inline constexpr std::string_view screenshot = "F";
inline constexpr std::string_view space = "space";

}  // namespace game::key
