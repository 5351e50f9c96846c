// The object tags the game's code looks for; scenes and templates give objects these tags.
#pragma once

#include <string_view>

namespace game::tag {

// The one player object.
inline constexpr std::string_view player = "Player";
// The body left where the player died.
inline constexpr std::string_view dead_player = "DeadPlayer";

}  // namespace game::tag
