// Building a world with the game's classes registered: what every front end and test starts from.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/prefs.h"
#include "platform/core/world.h"

namespace app {

void register_game_classes(engine::ClassRegistry& registry);
// What every world this process makes adds to the game's: content folders laid over content/
// and more classes. A test build fills it with its fixture folder and fixture classes before
// main; the shipped game adds nothing.
struct WorldExtras {
    std::vector<std::filesystem::path> overlay_dirs;
    std::function<void(engine::ClassRegistry&)> register_classes;
};
WorldExtras& world_extras();
// Which ad service a world runs: the scripted one (tests, `sim`, `autoplay`) or the desktop
// stand-in that shows test adverts in the window (`play`).
enum class AdsChoice { scripted, desktop };
// The engine services every world of the game runs, headless or not: physics, UI, render
// (visibility and draw lists run headless too), audio sources, animation, the weapon kit, tweens,
// the application services (with the recording address opener) and an ad service. The window's
// devices come on top, with the front end that `play` opens.
std::vector<std::function<void(engine::World&)>> game_services(AdsChoice ads = AdsChoice::scripted);
// A world over the given content folder (the source tree's content/ when empty) and the world
// extras, with the game's services unless the options name others; classes the options register
// come on top of the game's.
std::unique_ptr<engine::World> make_world(engine::WorldOptions options = {});
std::filesystem::path default_content_dir();

// The product's start on its store, before the first scene loads: the first-run and
// control-settings blocks, which leave values a player already has alone. The main menu runs the
// same blocks once it exists.
void run_start_blocks(engine::Prefs& prefs);

// What `play` does before its first scene, on the store already opened: the start blocks, the
// quality level (`quality` when 0 to 5, else the stored one), and the scene to open: `scene` when
// named, else build-list position 0, the loading screen that leads to the main menu. Empty when
// no scene is named and the build list is empty.
std::string start_product(engine::World& world, const std::string& scene = {}, int quality = -1);

}  // namespace app
