// playercontroller's mission flow: kill goal and counter, monsters and boxes at the start, the
// blinking hint, win, pause, the pause-menu pages and leaving the level.
#include <limits>

#include "enemies/patrol_setup.h"
#include "menus/pref_keys.h"
#include "menus/scene_names.h"
#include "platform/core/world.h"
#include "player/input_names.h"
#include "player/player_controller.h"
#include "player/tags.h"

namespace player {

void playercontroller::describe_level_flow(engine::ClassBuilder<playercontroller>& b) {
    b.handler("odpocetKonce", &playercontroller::odpocetKonce)
        .handler("konec", &playercontroller::konec)
        .handler("pause", &playercontroller::pause)
        .handler("OnApplicationFocus", &playercontroller::OnApplicationFocus)
        .handler("options", &playercontroller::options)
        .handler("optionsBack", &playercontroller::optionsBack)
        .handler("menu", &playercontroller::menu)
        .handler("restart", &playercontroller::restart)
        .handler("nextLevel", &playercontroller::nextLevel)
        .handler("PropsBoxEvent", &playercontroller::PropsBoxEvent);
}

std::optional<size_t> playercontroller::mission_row() const {
    int level = world().prefs().get_int(game::pref::mission);
    // The menu keeps the index within the tables; anything else is reported and ignored rather
    // than read past the tables' end.
    if (level < 0 || static_cast<size_t>(level) >= pole.size() ||
        static_cast<size_t>(level) >= dinostringy.size()) {
        world().log().warning("stored level " + std::to_string(level) + " has no mission row");
        return std::nullopt;
    }
    return static_cast<size_t>(level);
}

namespace {

// Shows or hides one element of a scene-supplied list; a missing entry changes nothing.
void set_shown(const std::vector<Ref<Entity>>& list, size_t index, bool visible) {
    if (index < list.size() && list[index]) list[index]->set_active(visible);
}

// The level's patrol route whose nearest point lies closest to `place`; null without routes.
Entity* nearest_route(engine::World& world, Vec3 place) {
    Entity* best = nullptr;
    float best_distance = std::numeric_limits<float>::infinity();
    for (Entity* route : world.all_tagged(game::tag::patrol_route)) {
        for (const auto& point : route->children()) {
            float d = engine::distance(point->position(), place);
            if (d < best_distance) {
                best_distance = d;
                best = route;
            }
        }
    }
    return best;
}

}  // namespace

void playercontroller::show(size_t pauze_index, bool visible) {
    set_shown(pauzeObj, pauze_index, visible);
}

void playercontroller::hide_next_level_on_last_mission() {
    if (world().prefs().get_int(game::pref::mission) >= 59) show(4, false);
}

void playercontroller::write_kill_counter() {
    std::optional<size_t> row = mission_row();
    if (!row || !dinoTokill) return;
    dinoTokill->text = "Kill: " + std::to_string(pole[*row]) + dinostringy[*row];
}

void playercontroller::create_monsters() {
    std::optional<size_t> row = mission_row();
    if (!row || *row >= dinoo.size()) return;
    size_t kind = static_cast<size_t>(dinoo[*row]);
    Entity* monster = kind < dinoNaInst.size() ? dinoNaInst[kind].get() : nullptr;
    if (!monster) return;
    engine::World& w = world();
    for (int i = 0; i < pole[*row] && static_cast<size_t>(i) < poleMist.size(); ++i) {
        Entity* place = poleMist[static_cast<size_t>(i)].get();
        if (!place) continue;
        // A template cannot name the level's routes, so a copy whose route setter has none is
        // given the route nearest its spawn place before it wakes and hands it to its agent.
        w.begin_staging();
        Entity* copy = w.copy_object(*monster, place->position(), engine::Quat::identity());
        // The route setter sits on the monster's body, which may lie below a holder.
        auto* route = copy->find_in_children<enemies::SetPatrolPoints>(true);
        if (route && !route->patrolPoints)
            route->patrolPoints = nearest_route(w, place->position());
        w.end_staging({copy});
    }
}

void playercontroller::odpocetKonce() {
    std::optional<size_t> row = mission_row();
    if (!row) return;
    pole[*row] -= 1;
    write_kill_counter();
    if (pole[*row] <= 0) call_later("konec", 2.0f);
}

void playercontroller::konec() {
    engine::World& w = world();
    w.set_time_scale(0.0f);
    int m = w.random().range(300, 900);
    int x = w.random().range(300, 1000);
    if (zvuk) zvuk->play();
    if (prachy) prachy->text = "You gained " + std::to_string(m) + "$";
    engine::Prefs& prefs = w.prefs();
    prefs.set_float(game::pref::experience,
                    prefs.get_float(game::pref::experience) + static_cast<float>(x));
    // An exact sum, held at the int limit: a float sum would drop coins past 2^24 and wrap
    // negative near the limit.
    prefs.set_int(game::pref::coins, engine::saturating_add(prefs.get_int(game::pref::coins), m));
    show(0, false);
    show(1, false);
    show(2, false);
    show(3, true);
    prefs.checkpoint();
}

void playercontroller::pause() {
    engine::World& w = world();
    w.prefs().set_int(game::pref::advert_at_start, 0);
    bool was_paused = pauza;
    pauza = !pauza;
    w.set_time_scale(was_paused ? 1.0f : 0.0f);
    show(0, !was_paused);
    show(1, was_paused);
    show(2, was_paused);
    w.prefs().checkpoint();
}

// A player who leaves the window mid-fight comes back to the pause panel, not to a lost fight.
// Only a running game pauses: a paused or won level stays as it is, and coming back resumes
// nothing by itself.
void playercontroller::OnApplicationFocus(bool focused) {
    if (!focused && !pauza && world().time_scale() > 0) pause();
}

// Escape (and whatever the bindings add to it, a gamepad's Start) pauses and resumes, as the HUD's
// pause control does; a won level has no pause.
void playercontroller::pause_on_key() {
    if (!world().input().key_down(game::key::escape)) return;
    if (pauza || world().time_scale() > 0) pause();
}

void playercontroller::options() {
    set_shown(pauseObj, 0, false);
    set_shown(pauseObj, 1, true);
}

void playercontroller::optionsBack() {
    set_shown(pauseObj, 0, true);
    set_shown(pauseObj, 1, false);
}

void playercontroller::menu() { world().load_scene(std::string(game::scene::menu)); }

void playercontroller::restart() {
    engine::World& w = world();
    int index = w.active_scene_index();
    if (index >= 0) w.load_scene(index);
    else w.reload_scene();
}

void playercontroller::nextLevel() {
    engine::World& w = world();
    w.prefs().set_int(game::pref::advert_at_start, 0);
    w.prefs().set_int(game::pref::mission, w.prefs().get_int(game::pref::mission) + 1);
    // The next level scene in build-list order; outside the level scenes nothing loads.
    if (std::optional<std::string> next = game::scene::next_level(w.build_list(), w.active_scene()))
        w.load_scene_async(*next);
}

void playercontroller::PropsBoxEvent() {
    engine::World& w = world();
    Spawn.clear();
    if (Entity* parent = GrandChild.get()) {
        for (const auto& child : parent->children()) Spawn.emplace_back(child.get());
    }
    if (Spawn.empty()) return;
    struct Batch {
        Ref<Entity> box;
        int count;
    };
    const Batch batches[] = {{AmmoBoxTemplate, 20}, {HPBoxTemplate, 10}, {ARBoxTemplate, 5}};
    for (const Batch& batch : batches) {
        for (int i = 0; i < batch.count; ++i) {
            // Draws in this order: spawn point, a, b.
            Entity* point =
                Spawn[static_cast<size_t>(w.random().range(0, static_cast<int>(Spawn.size())))]
                    .get();
            float a = static_cast<float>(w.random().range(-4, 4));
            float b = static_cast<float>(w.random().range(-4, 4));
            Entity* box = batch.box.get();
            if (!box || !point) continue;
            w.copy_object(*box, point->position() + Vec3{a, 1, b}, engine::Quat::identity());
        }
    }
}

engine::Routine playercontroller::FindTextEvent() {
    for (int i = 0; i < 7; ++i) {
        co_await engine::wait_seconds(0.25f);
        show(5, true);
        co_await engine::wait_seconds(1.0f);
        show(5, false);
    }
}

}  // namespace player
