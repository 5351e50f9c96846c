// Where the level frame (content/templates/level_frame.json) puts its parts in a level scene:
// the frame is the player's parent, "Player Root", under the level's "Level" object.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

inline constexpr const char* frame_root = "Level/Player Root";
inline constexpr const char* frame_hud = "Level/Player Root/HUD";

// An object of the frame's HUD by its path inside the HUD ("Kill", "Win panel/Payout").
inline std::string in_hud(std::string_view path) {
    return std::string(frame_hud) + "/" + std::string(path);
}

}  // namespace testing_support
