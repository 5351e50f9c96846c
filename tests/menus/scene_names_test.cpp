// The level that follows another: the build list's order decides, wrapping to its first level.
#include "menus/scene_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(SceneNames, TheNextLevelFollowsTheBuildListAndWrapsToTheFirstLevel) {
    const std::vector<std::string> list = {"loading", "menu",  "Hra",   "Hra 2",     "Hra 3",
                                           "Hra 4",   "Hra 5", "Hra 6", "test_range"};
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Hra", "Hra 2"},         {"Hra 2", "Hra 3"},     {"Hra 5", "Hra 6"},
        {"Hra 6", "Hra"},         {"menu", std::nullopt}, {"test_range", std::nullopt},
        {"loading", std::nullopt}};
    for (const auto& [from, to] : cases) {
        EXPECT_EQ(game::scene::next_level(list, from), to) << from;
    }
    // The build list's order decides, not the scenes' numbers.
    const std::vector<std::string> shuffled = {"menu", "Hra 3", "Hra", "Hra 2"};
    EXPECT_EQ(game::scene::next_level(shuffled, "Hra 3"), "Hra");
    EXPECT_EQ(game::scene::next_level(shuffled, "Hra 2"), "Hra 3");
    EXPECT_EQ(game::scene::next_level({"menu", "Hra 4"}, "Hra 4"), "Hra 4");
    EXPECT_EQ(game::scene::next_level(list, "Hra 7"), std::nullopt);
}

}  // namespace
