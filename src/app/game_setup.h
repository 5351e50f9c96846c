// Building a world with the game's classes registered: what every front end and test starts from.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/world.h"

namespace app {

void register_game_classes(engine::ClassRegistry& registry);
// A world over the given content folder (the source tree's content/ when empty).
std::unique_ptr<engine::World> make_world(engine::WorldOptions options = {});
std::filesystem::path default_content_dir();

}  // namespace app
