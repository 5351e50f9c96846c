// The named inputs the screen UI's keyboard and gamepad navigation reads (declared with their
// default bindings in content/input.json).
#pragma once

namespace engine::menu_input {

inline constexpr const char* up = "UiUp";
inline constexpr const char* down = "UiDown";
inline constexpr const char* left = "UiLeft";
inline constexpr const char* right = "UiRight";
inline constexpr const char* submit = "UiSubmit";
inline constexpr const char* back = "UiBack";
inline constexpr const char* next_page = "UiNextPage";
inline constexpr const char* previous_page = "UiPreviousPage";
inline constexpr const char* scroll = "UiScroll";  // an axis: the wheel, up is positive
// The key the game itself reads as "back"; a back the UI uses up is taken from it too.
inline constexpr const char* back_key = "Escape";

}  // namespace engine::menu_input
