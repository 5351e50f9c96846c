// The agent state names the game compares, exactly and case-sensitively; scenes give the
// states these display names.
#pragma once

#include <string_view>

namespace enemies::state_name {

inline constexpr std::string_view dead = "Dead";
inline constexpr std::string_view patrol = "Patrol";
inline constexpr std::string_view idle = "Idle";
inline constexpr std::string_view seek = "Seek";
inline constexpr std::string_view attack = "Attack";

}  // namespace enemies::state_name
