// `demo`: a short headless run on the vitals scene that prints what happens, for machines
// without a display.
#include <cstdio>
#include <sstream>

#include "app/commands.h"
#include "app/game_setup.h"
#include "app/scenario.h"
#include "menus/pref_keys.h"
#include "platform/core/world.h"
#include "platform/ui/labels.h"
#include "player/input_names.h"
#include "player/messages.h"
#include "player/tags.h"

namespace app {

namespace {

// Puts the player of a small fixture level through hits, recovery and a killing blow, printing a
// status line after each stage. run_demo builds a runner and passes its world to run_on, which
// sends damage as messages and steps frames in between. The health and armor shown come from the
// HUD's labels, not from the player's state, so a frame must pass before each print.
void run_on(engine::World& world) {
    world.random().seed(7);
    // The demo's store is fresh: the product's start fills it before the first scene.
    run_start_blocks(world.prefs());
    world.load_scene_now("vitals_fixture");
    world.step_frames(2);
    auto* player = world.first_tagged(game::tag::player);
    // Gives "?" when the path or its Text is missing, so the demo still prints its line.
    auto line = [&](const char* path) {
        engine::Entity* o = world.find_path(path);
        auto* t = o ? o->find_component<engine::Text>() : nullptr;
        return t ? t->text : std::string("?");
    };
    auto status = [&](const char* what) {
        std::printf("t=%5.2fs  %-34s | %s | %s\n", world.time(), what, line("HUD/Health").c_str(),
                    line("HUD/Armor").c_str());
    };
    status("level starts");
    engine::Prefs& prefs = world.prefs();
    std::printf(
        "settings the level read: volume %.2f, look sensitivity %g x %g, loadout %d %d %d\n",
        static_cast<double>(world.listener_volume()),
        static_cast<double>(world.touch().sensitivity(game::touch::free_look_x)),
        static_cast<double>(world.touch().sensitivity(game::touch::free_look_y)),
        prefs.get_int(game::pref::first_weapon), prefs.get_int(game::pref::second_weapon),
        prefs.get_int(game::pref::third_weapon));
    const float hits[] = {400, 700, 300};
    for (float hit : hits) {
        if (player) player->send_message(game::message::damage, hit);
        // Without this step the labels would still show the values from before the hit.
        world.step();
        char what[64];
        std::snprintf(what, sizeof what, "a monster hits for %.0f", static_cast<double>(hit));
        status(what);
    }
    // 120 frames match the two seconds in the label as long as a frame is 1/60 second.
    world.step_frames(120);
    status("two seconds of regeneration");
    // Looked up again, since the earlier pointer may no longer be valid after the frames in
    // between.
    if ((player = world.first_tagged(game::tag::player)))
        player->send_message(game::message::damage, 2000.0f);
    world.step();
    status("a killing blow");
    std::printf("player object %s; dead-player copies: %zu\n",
                world.first_tagged(game::tag::player) ? "still there" : "destroyed",
                world.all_tagged(game::tag::dead_player).size());
}

}  // namespace

int run_demo(const std::vector<std::string>&) {
    std::printf("Sixty Hunts: headless demo on the vitals fixture scene (no window here).\n");
    try {
        // Takes the runner's output and is declared first, so it outlives the runner that refers
        // to it.
        std::ostringstream sink;
        ScenarioRunner runner(ScenarioOptions{}, sink);
        run_on(runner.world());
    } catch (const std::exception& e) {
        // Unwinding removed the runner's temporary folder.
        std::fprintf(stderr, "demo: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace app
