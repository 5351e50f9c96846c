// screenshots: the F key saves a numbered screenshot ("screen1.png", "screen2.png", ...) into the
// player's pictures folder; the count starts again at every run. Holding space logs "space".
#pragma once

#include <filesystem>
#include <optional>

#include "platform/core/class_info.h"

namespace world {

class screenshots : public engine::Component {
public:
    static constexpr const char* class_label = "screenshots";
    static void describe(engine::ClassBuilder<screenshots>& b);

    int counter = 0;  // own

    void update() override;
};

// Where screenshots go: the folder in $SIXTYHUNTS_SCREENSHOTS, else $XDG_PICTURES_DIR, else
// ~/Pictures; only absolute folders count. None when there is no such place (no home folder).
std::optional<std::filesystem::path> screenshot_folder();

}  // namespace world
