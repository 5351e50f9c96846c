// The game's classes, subsystem by subsystem, and the world the front ends run.
#include "app/game_setup.h"

#include <cstdlib>

#include "enemies/difficulty_table.h"
#include "enemies/enemy_classes.h"
#include "menus/menu_classes.h"
#include "menus/pref_keys.h"
#include "platform/ads/install.h"
#include "platform/ai/install.h"
#include "platform/anim/install.h"
#include "platform/app/install.h"
#include "platform/audio/install.h"
#include "platform/kit/install.h"
#include "platform/nav/install.h"
#include "platform/physics/install.h"
#include "platform/render/install.h"
#include "platform/resources/install.h"
#include "platform/tween/install.h"
#include "platform/ui/install.h"
#include "player/content_tables.h"
#include "player/messages.h"
#include "player/player_classes.h"
#include "player/weapon_holder.h"
#include "weapons/weapon_classes.h"
#include "world/world_classes.h"

namespace app {

void register_game_classes(engine::ClassRegistry& registry) {
    game::message::declare_messages(registry.messages());
    player::register_player_classes(registry);
    enemies::register_enemy_classes(registry);
    weapons::register_weapon_classes(registry);
    world::register_world_classes(registry);
    game::register_menu_classes(registry);
}

WorldExtras& world_extras() {
    static WorldExtras extras;
    return extras;
}

std::filesystem::path default_content_dir() {
    if (const char* dir = std::getenv("SIXTYHUNTS_CONTENT"); dir && *dir) return dir;
    return SIXTYHUNTS_SOURCE_CONTENT;
}

std::vector<std::function<void(engine::World&)>> game_services(AdsChoice ads) {
    std::vector<std::function<void(engine::World&)>> services{
        engine::physics::install, engine::nav::install,   engine::ui::install,
        engine::render::install,  engine::audio::install, engine::anim::install,
        engine::kit::install,     engine::ai::install,    engine::resources::install,
        engine::tween::install,   engine::app::install};
    services.push_back(ads == AdsChoice::desktop ? engine::ads::install_desktop
                                                 : engine::ads::install);
    return services;
}

std::unique_ptr<engine::World> make_world(engine::WorldOptions options) {
    const WorldExtras& extras = world_extras();
    // The extra folders lie over the game's own content/, not over a folder a caller chose.
    if (options.content_dir.empty()) {
        options.content_dir = default_content_dir();
        options.overlay_dirs.insert(options.overlay_dirs.end(), extras.overlay_dirs.begin(),
                                    extras.overlay_dirs.end());
    }
    if (options.services.empty()) options.services = game_services();
    // The game's content tables (missions, ammunition gains), read once for the world.
    options.services.push_back(player::install_content_tables);
    // The monsters' difficulty tables (content/difficulty.json).
    options.services.push_back(enemies::install_difficulty_tables);
    // The kit's weapons report to the player through the game's weapon holder.
    options.services.push_back(player::install_weapon_host);
    // The game's states and triggers join the AI package's registry.
    options.services.push_back(enemies::install_ai_classes);
    // Classes must be known before the world reads any content: the services' first, then the
    // game's through the hook.
    options.register_classes =
        [extras, own = std::move(options.register_classes)](engine::ClassRegistry& registry) {
            register_game_classes(registry);
            if (extras.register_classes) extras.register_classes(registry);
            if (own) own(registry);
        };
    return std::make_unique<engine::World>(std::move(options));
}

void run_start_blocks(engine::Prefs& prefs) { game::run_menu_start_blocks(prefs); }

std::string start_product(engine::World& world, const std::string& scene, int quality) {
    run_start_blocks(world.prefs());
    world.set_quality_level(
        quality >= 0 && quality <= 5 ? quality : world.prefs().get_int(game::pref::quality_level));
    if (!scene.empty()) return scene;
    return world.build_list().empty() ? std::string() : world.build_list().front();
}

}  // namespace app
