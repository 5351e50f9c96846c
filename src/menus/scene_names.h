// The scenes the game switches to by name: the main menu and the six level scenes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::scene {

inline constexpr std::string_view menu = "menu";
inline constexpr std::string_view level_1 = "Hra";
inline constexpr std::string_view level_2 = "Hra 2";
inline constexpr std::string_view level_3 = "Hra 3";
inline constexpr std::string_view level_4 = "Hra 4";
inline constexpr std::string_view level_5 = "Hra 5";
inline constexpr std::string_view level_6 = "Hra 6";

inline constexpr std::array<std::string_view, 6> levels = {level_1, level_2, level_3,
                                                           level_4, level_5, level_6};

bool is_level(std::string_view name);

// The level scene that follows `current` in the build list, wrapping round to the list's first
// level scene; none when `current` is not a level scene.
std::optional<std::string> next_level(const std::vector<std::string>& build_list,
                                      std::string_view current);

}  // namespace game::scene
