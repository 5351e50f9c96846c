// Building a world with the game's classes registered: what every front end and test starts from.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/prefs.h"
#include "platform/world.h"

namespace app {

void register_game_classes(engine::ClassRegistry& registry);
// A world over the given content folder (the source tree's content/ when empty).
std::unique_ptr<engine::World> make_world(engine::WorldOptions options = {});
std::filesystem::path default_content_dir();

// The product's start on its store, before the first scene loads: the first-run and
// control-settings blocks, which leave values a player already has alone. The main menu runs the
// same blocks once it exists.
void run_start_blocks(engine::Prefs& prefs);

}  // namespace app
