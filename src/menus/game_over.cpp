// The level's game-over sequence after the player's death, and the loss panel's two buttons.
#include "menus/game_over.h"

#include <string>

#include "menus/pref_keys.h"
#include "menus/scene_names.h"
#include "platform/core/world.h"
#include "player/messages.h"

namespace game {

void GameOver::describe(engine::ClassBuilder<GameOver>& b) {
    b.field("prohra", &GameOver::prohra)
        .field("joystick", &GameOver::joystick)
        .own("Reklama", &GameOver::Reklama)
        .handler(game::message::death, &GameOver::smrt)
        .handler("waitMenu", &GameOver::waitMenu)
        .handler("reklama", &GameOver::reklama)
        .handler("restart", &GameOver::restart)
        .handler("menu", &GameOver::menu);
}

void GameOver::smrt() {
    world().prefs().set_int(game::pref::advert_at_start, 0);
    call_later("reklama", advert_delay);
    call_later("waitMenu", panel_delay);
}

void GameOver::waitMenu() {
    if (engine::Entity* panel = prohra.get()) panel->set_active(true);
    else
        world().log().warning("GameOver on \"" + entity().path() +
                              "\": no loss panel (field \"prohra\") to show");
    if (engine::Entity* stick = joystick.get()) stick->set_active(false);
}

void GameOver::reklama() {
    engine::World& w = world();
    // No ads object (the ad layer was never created): no advert, the panel still follows.
    engine::Entity* ads = w.first_tagged(ads_tag);
    if (!ads) return;
    engine::Component* placement = ads->find_component(interstitial_class);
    if (!placement) {
        w.log().warning("GameOver: the ads object \"" + ads->path() + "\" has no " +
                        std::string(interstitial_class) + "; no advert");
        return;
    }
    w.call_handler(*placement, interstitial_show, {});
}

void GameOver::restart() {
    engine::World& w = world();
    // The same scene again; "level" is untouched, so the same mission.
    int index = w.active_scene_index();
    if (index >= 0) w.load_scene_async(index);
    else w.load_scene_async(w.active_scene());
}

void GameOver::menu() { world().load_scene_async(std::string(game::scene::menu)); }

}  // namespace game
