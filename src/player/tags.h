// The object tags the game's code looks for; scenes and templates give objects these tags.
#pragma once

#include <string_view>

namespace game::tag {

// The one player object.
inline constexpr std::string_view player = "Player";
// The body left where the player died.
inline constexpr std::string_view dead_player = "DeadPlayer";
// A level's patrol route: a group whose children are the patrol points.
inline constexpr std::string_view patrol_route = "PatrolRoute";

}  // namespace game::tag
