// Finding the next level scene from the build list.
#include "menus/scene_names.h"

#include <algorithm>

namespace game::scene {

bool is_level(std::string_view name) {
    return std::find(levels.begin(), levels.end(), name) != levels.end();
}

std::optional<std::string> next_level(const std::vector<std::string>& build_list,
                                      std::string_view current) {
    if (!is_level(current)) return std::nullopt;
    auto here = std::find(build_list.begin(), build_list.end(), current);
    if (here == build_list.end()) return std::nullopt;
    auto after = std::find_if(std::next(here), build_list.end(),
                              [](const std::string& s) { return is_level(s); });
    if (after != build_list.end()) return *after;
    auto first =
        std::find_if(build_list.begin(), here, [](const std::string& s) { return is_level(s); });
    // The only level scene in the list follows itself.
    return first != here ? *first : *here;
}

}  // namespace game::scene
