// `demo`: a short headless run on the vitals fixture that prints what happens, for machines
// without a display.
#include <cstdio>
#include <sstream>

#include "app/commands.h"
#include "app/scenario.h"
#include "platform/presentation.h"
#include "platform/world.h"

namespace app {

int run_demo(const std::vector<std::string>&) {
    std::printf("Sixty Hunts: headless demo on the vitals fixture scene (no window here).\n");
    ScenarioOptions options;
    std::ostringstream sink;
    ScenarioRunner runner(options, sink);
    engine::World& world = runner.world();
    world.random().seed(7);
    world.prefs().set_float("Yosa", 60);
    world.prefs().set_float("Xosa", 60);
    world.prefs().set_float("audio", 1);
    world.load_scene_now("vitals_fixture");
    world.step_frames(2);
    auto* player = world.find_with_tag("Player");
    auto line = [&](const char* path) {
        engine::GameObject* o = world.find_path(path);
        auto* t = o ? o->get_component<engine::Text>() : nullptr;
        return t ? t->text : std::string("?");
    };
    auto status = [&](const char* what) {
        std::printf("t=%5.2fs  %-34s | %s | %s\n", world.time(), what, line("HUD/Health").c_str(),
                    line("HUD/Armor").c_str());
    };
    status("level starts");
    const float hits[] = {400, 700, 300};
    for (float hit : hits) {
        if (player) player->send_message("Damage", hit);
        world.step();
        char what[64];
        std::snprintf(what, sizeof what, "a monster hits for %.0f", static_cast<double>(hit));
        status(what);
    }
    world.step_frames(120);
    status("two seconds of regeneration");
    if ((player = world.find_with_tag("Player"))) player->send_message("Damage", 2000.0f);
    world.step();
    status("a killing blow");
    std::printf("player object %s; dead-player copies: %zu\n",
                world.find_with_tag("Player") ? "still there" : "destroyed",
                world.find_all_with_tag("DeadPlayer").size());
    return 0;
}

}  // namespace app
