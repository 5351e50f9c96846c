// The campaign: the bot plays mission after mission in one game, shopping in the main menu
// between them with what it earned, through the menu's, the shop's and the level's own buttons.
#include "app/campaign.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>

#include "app/scenario.h"
#include "menus/game_manager.h"
#include "menus/game_over.h"
#include "menus/items_manager.h"
#include "menus/pref_keys.h"
#include "menus/scene_names.h"
#include "menus/selector_manager.h"
#include "platform/app/app_services.h"
#include "platform/core/json_text.h"
#include "platform/resources/resources.h"
#include "platform/ui/controls.h"
#include "player/content_tables.h"
#include "player/player_controller.h"
#include "player/tags.h"

namespace app {

namespace {

// Plays a range of missions with a bot in one running world, printing a table row after each and a
// summary at the end. run_campaign checks the range and the menu scene, rates the weapon table and
// hands over to Campaign::run, which shops, starts a mission, plays it within its tries and picks
// the way on. Waiting is done by stepping frames until a condition holds, with a cap. Coins,
// experience and the loadout are read from the world's preferences. Weapons are known by index, so
// ratings, shop items and stored slots must keep one order.
constexpr float frame_time = autoplay_frame_time;
// Frames a scene switch may take before the campaign gives up on it.
constexpr int load_frames = 600;
// Frames from a death to the loss panel and its buttons (the panel shows at three seconds).
constexpr int loss_panel_frames = 400;
// Largest weapon table the campaign reads.
constexpr std::streamsize max_table_bytes = 1 << 20;
// The weapon classes the bot fights with: hit-scan firearms that fire from the hip (the minigun
// spins up only while aimed, which the bot never does).
constexpr std::string_view fighting_classes[] = {"genericShooter", "machinegun", "revolver",
                                                 "shotgun"};
const std::string menu_scene(game::scene::menu);
// Indexed by the zero-based slot used throughout the code; buttons and notes count from one, so
// slot_keys[0] belongs to "Slot 1".
constexpr std::string_view slot_keys[3] = {game::pref::first_weapon, game::pref::second_weapon,
                                           game::pref::third_weapon};

// Event lines of the missions are not part of the campaign's table.
class NullBuffer : public std::streambuf {
protected:
    // Returning the character instead of end-of-file reports a successful write, which keeps the
    // stream on this buffer from turning bad. No put area is set, so characters arrive here and
    // are dropped.
    int overflow(int c) override { return c; }
};

// Falls back to `otherwise` for a missing key, a value that is not a number, and a NaN or
// infinity, which would otherwise spread into the scores and upset the sorting by them.
float number_at(const engine::Json& row, const char* key, float otherwise) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_number()) return otherwise;
    float v = it->get<float>();
    return std::isfinite(v) ? v : otherwise;
}

// Empty for a missing or non-string value; as a class, an empty text matches no fighting class, so
// the row scores 0.
std::string text_at(const engine::Json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every component of the class in the scene, shown or hidden.
template <class T>
T* find_any(engine::World& world) {
    for (const auto& root : world.roots()) {
        auto found = root->find_all_in_children<T>(true);
        if (!found.empty()) return found.front();
    }
    // Null also tells which scene is up: the code takes a missing GameManager to mean that the
    // menu is not loaded.
    return nullptr;
}

// Depth first, the object itself before its children, so the first of several equal names wins.
// Hidden objects match as well; press checks visibility afterwards.
engine::Entity* find_named(engine::Entity& object, std::string_view name) {
    if (object.name() == name) return &object;
    for (const auto& child : object.children()) {
        if (engine::Entity* found = find_named(*child, name)) return found;
    }
    return nullptr;
}

engine::Entity* find_named(engine::World& world, std::string_view name) {
    for (const auto& root : world.roots()) {
        if (engine::Entity* found = find_named(*root, name)) return found;
    }
    return nullptr;
}

// Uses the error_code overload, so a path that cannot be examined counts as a missing scene
// instead of throwing.
bool scene_exists(engine::World& world, const std::string& scene) {
    std::error_code ec;
    return std::filesystem::is_regular_file(
        world.content_file(std::filesystem::path("scenes") / (scene + ".json")), ec);
}

// A remark on the row, once however often it happens.
void add_note(CampaignRow& row, const std::string& text) {
    // A substring search: three time-outs leave one "time-out", and a remark contained in a longer
    // one is dropped too.
    if (row.note.find(text) != std::string::npos) return;
    if (!row.note.empty()) row.note += "; ";
    row.note += text;
}

// Fixed-point text for the summary: fixed(3.14159, 1) gives "3.1". snprintf cuts anything beyond
// the buffer.
std::string fixed(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

}  // namespace

// Gives one rating per table row, in table order, so that the index of a rating is the weapon's
// index in the shop. Text that does not parse, or has no "weapons" array, gives an empty list;
// callers then count each weapon as 0.
std::vector<WeaponRating> rate_weapons(std::string_view weapons_json) {
    std::vector<WeaponRating> out;
    engine::Json table;
    try {
        table = engine::parse_json_text(weapons_json);
    } catch (const std::exception&) {
        return out;
    }
    if (!table.is_object() || !table.contains("weapons") || !table["weapons"].is_array())
        return out;
    for (const engine::Json& row : table["weapons"]) {
        WeaponRating r;
        if (!row.is_object()) {
            // An unusable row still takes its place; skipping it would shift the ratings of all
            // later weapons by one.
            out.push_back(r);
            continue;
        }
        r.object = text_at(row, "object");
        r.name = text_at(row, "display");
        std::string kind = text_at(row, "class");
        bool fights = std::find(std::begin(fighting_classes), std::end(fighting_classes), kind) !=
                      std::end(fighting_classes);
        const engine::Json* clips =
            row.contains("clips") && row["clips"].is_object() ? &row["clips"] : nullptr;
        float between = clips ? number_at(*clips, "fire", 0) : 0;
        // Zero here, stored or missing, means the time is worked out from the single strokes
        // below: 0.5 for each of 8 rounds gives 4 seconds.
        float reload = clips ? number_at(*clips, "reload", 0) : 0;
        // A shell-by-shell weapon loads one round per stroke.
        if (clips && reload <= 0)
            reload = number_at(*clips, "reloadonce", 0.5f) * number_at(row, "magazine", 1);
        // Damage of one shot with all its rays: 12 with 8 rays is 96. The lower bound of 1 keeps a
        // stored 0 from wiping out the damage.
        float damage = number_at(row, "damage", 0) * std::max(1.0f, number_at(row, "rays", 1));
        float magazine = number_at(row, "magazine", 0);
        float range = number_at(row, "range", 0);
        // A missing fire time or magazine reads as 0 and stops here, before it can reach the
        // division; the score then stays 0.
        if (fights && between > 0 && magazine > 0 && damage > 0) {
            // Damage of a whole magazine over the time to empty and reload it: 20 damage, 10
            // rounds, 0.1 between shots and 1 to reload give 200 / (1 + 1) = 100. With range 30
            // the next step halves that to 50; beyond 60 range adds nothing.
            float sustained = damage * magazine / (magazine * between + reload);
            // A short reach means walking up to the monster first and taking its blows.
            r.score = sustained * std::min(range, 60.0f) / 60.0f;
        }
        out.push_back(r);
    }
    return out;
}

// Ranks the owned weapons, keeps the best three, then changes only the slots that hold none of
// them. With slots {2, 5, 7} and best {9, 2, 4}, slot 0 keeps 2 and the others take 9 and 4,
// giving {2, 9, 4}.
std::vector<int> wanted_loadout(const std::vector<WeaponRating>& ratings,
                                const std::vector<bool>& owned, const int (&slots)[3]) {
    std::vector<int> best;
    for (size_t i = 0; i < owned.size(); ++i)
        if (owned[i]) best.push_back(static_cast<int>(i));
    // `owned` may be longer than `ratings`, as when the table could not be read; a weapon without
    // a rating counts as 0.
    auto score = [&](int w) {
        return static_cast<size_t>(w) < ratings.size() ? ratings[static_cast<size_t>(w)].score
                                                       : 0.0f;
    };
    // Stable, so weapons of equal score stay in index order and the same state gives the same
    // loadout.
    std::stable_sort(best.begin(), best.end(), [&](int a, int b) { return score(a) > score(b); });
    if (best.size() > 3) best.resize(3);
    std::vector<int> want(slots, slots + 3);
    // Fewer than three owned weapons cannot fill the slots, so the stored loadout stands. Past
    // this point `best` holds exactly three.
    if (best.size() < 3) return want;
    std::vector<bool> kept(3, false);
    for (int s = 0; s < 3; ++s) {
        auto it = std::find(best.begin(), best.end(), slots[s]);
        if (it != best.end()) kept[s] = true;
    }
    // Best weapons that sit in no slot yet, still in falling order of score. When the stored slots
    // differ from each other, there are as many of them as slots to refill.
    std::vector<int> rest;
    for (int w : best)
        if (std::find(slots, slots + 3, w) == slots + 3) rest.push_back(w);
    size_t next = 0;
    for (int s = 0; s < 3; ++s)
        if (!kept[s] && next < rest.size()) want[static_cast<size_t>(s)] = rest[next++];
    return want;
}

// The tests run from cheap exclusion to play counts, and any failure means the menu. A tie also
// goes to the menu, and so to the shop: with both maps played once the answer is none, with 0
// plays against 1 it is the next level. When the mission has no map of its own, an existing next
// level is taken without counting.
std::optional<std::string> next_level_route(const std::vector<std::string>& build_list,
                                            std::string_view current, int next_mission,
                                            const std::function<bool(const std::string&)>& exists,
                                            const std::function<int(const std::string&)>& plays) {
    std::optional<std::string> next = game::scene::next_level(build_list, current);
    if (!next || !exists(*next)) return std::nullopt;
    std::optional<std::string_view> menu_map = game::mission_scene(next_mission);
    if (menu_map && *next == *menu_map) return std::nullopt;
    if (menu_map && plays(*next) >= plays(std::string(*menu_map))) return std::nullopt;
    return next;
}

namespace {

// State of one campaign run. It keeps references to the world, the options and the output stream,
// so all three must outlive it.
class Campaign {
public:
    Campaign(engine::World& world, const AutoplayOptions& options, std::ostream& out,
             std::vector<WeaponRating> ratings)
        : world_(world),
          options_(options),
          out_(out),
          quiet_(&nothing_),
          ratings_(std::move(ratings)),
          player_(world) {}

    // Expects the menu scene to be loaded, since the first mission begins with shop(). Totals
    // build up in result_, which is not reset, so an object serves one run.
    CampaignResult run();

private:
    // How the mission was reached. With next_level the win panel has already loaded the level, so
    // the shop visit and the start from the menu are skipped.
    enum class Start { menu, next_level };

    // One frame of the game, with the bot at the controls when given.
    void frame(Bot* bot = nullptr) {
        // The bot thinks before the step, so the frame runs on what it has just decided.
        if (bot) bot->think(frame_time);
        world_.step(frame_time);
    }
    // Runs frames until `ready` holds; false when it never did.
    bool frames_until(const std::function<bool()>& ready, int most) {
        // The condition is tested before the first frame, so one that already holds costs no game
        // time, and once more after the last.
        for (int f = 0; f < most; ++f) {
            if (ready()) return true;
            frame();
        }
        return ready();
    }
    // Waits for a scene switch: the object of the old scene gone and the new one's `ready`.
    bool switched(const engine::Ref<engine::Entity>& old, const std::function<bool()>& ready) {
        // The test on `old` matters because a restarted level has a player both before and after
        // the switch; `ready` alone would hold at once in the level being left. A null `old` skips
        // that half of the test.
        return frames_until([&] { return !old && ready(); }, load_frames);
    }
    engine::Entity* player() { return player_.get(); }
    // Searched anew on each call, because a scene switch replaces the object and a kept pointer
    // would dangle.
    game::GameManager* menu() const { return find_any<game::GameManager>(world_); }

    bool to_menu(const engine::Ref<engine::Entity>& old, const std::function<void()>& press);
    std::string shop();
    // Clicks the button of that name (inside `within` when given); false when none is shown.
    bool press(engine::Entity* within, std::string_view name);
    bool open_shop(game::SelectorManager& shop, int slot);
    bool turn_to(game::SelectorManager& shop, int weapon);
    bool buy(game::SelectorManager& shop, int weapon);
    bool put_in_slot(game::SelectorManager& shop, int slot, int weapon);
    bool start_from_menu(int mission, CampaignRow& row);
    void play(int mission, CampaignRow& row, Start how);
    void print_header();
    void print_row(const CampaignRow& row);

    engine::World& world_;
    const AutoplayOptions& options_;
    std::ostream& out_;
    // Must stay declared before quiet_, which is constructed on its address.
    NullBuffer nothing_;
    std::ostream quiet_;
    std::vector<WeaponRating> ratings_;
    PlayerLookup player_;
    CampaignResult result_;
    std::vector<int> row_bought_;  // weapons the last shop visit bought
};

// Refuses a button that is hidden or lies under a hidden parent, as a player could not click it
// either. An object of that name without a Button fails the same way.
bool Campaign::press(engine::Entity* within, std::string_view name) {
    engine::Entity* object = nullptr;
    if (within) object = find_named(*within, name);
    else object = find_named(world_, name);
    auto* button = object ? object->find_component<engine::Button>() : nullptr;
    if (!button || !object->active_in_tree()) return false;
    button->click();
    // One frame lets the click take effect before the caller looks at the result.
    frame();
    return true;
}

// Clicks nothing when the carousel is already open, and then succeeds only if it was opened for
// this slot; put_in_slot therefore closes it first when the slot differs.
bool Campaign::open_shop(game::SelectorManager& shop, int slot) {
    // The menu's weapons button brings up the loadout page; a slot's button there opens the
    // carousel for that slot.
    if (!shop.entity().active_in_tree()) {
        if (!press(nullptr, "Weapons")) return false;
        if (!press(nullptr, "Slot " + std::to_string(slot + 1))) return false;
    }
    return shop.entity().active_in_tree() &&
           world_.prefs().get_int(game::pref::choosing_slot) == slot;
}

// Steps forward only, and at most once per item, so a weapon the carousel does not reach ends in
// false instead of an endless loop.
bool Campaign::turn_to(game::SelectorManager& shop, int weapon) {
    engine::Entity* canvas = find_named(world_, "CanvasSelector");
    const int count = static_cast<int>(shop.items().size());
    for (int n = 0; n < count && shop.IndexSelected != weapon; ++n) press(canvas, "Next");
    return shop.IndexSelected == weapon;
}

// A purchase is not tied to a slot; slot 0 is used because shop() opened the carousel for it, so
// no page has to change. Success is read from the item's lock, since a click on "Buy" can be
// refused. `weapon` must be a valid index into the items.
bool Campaign::buy(game::SelectorManager& shop, int weapon) {
    if (!open_shop(shop, 0) || !turn_to(shop, weapon)) return false;
    press(find_named(world_, "CanvasSelector"), "Buy");
    return !shop.items()[static_cast<size_t>(weapon)]->Locked;
}

// Success is read back from the stored slot rather than taken from the click, so a refused
// selection gives false. `slot` must be 0 to 2.
bool Campaign::put_in_slot(game::SelectorManager& shop, int slot, int weapon) {
    // The carousel opens for one slot: it is closed first when open for another.
    if (shop.entity().active_in_tree() && world_.prefs().get_int(game::pref::choosing_slot) != slot)
        press(find_named(world_, "CanvasSelector"), "Back");
    if (!open_shop(shop, slot) || !turn_to(shop, weapon)) return false;
    press(find_named(world_, "CanvasSelector"), "Select");
    return world_.prefs().get_int(slot_keys[slot]) == weapon;
}

// Buys first and sets the loadout afterwards, so new weapons count when the three best are chosen.
// The returned text becomes the row's note: purchases, refusals and the loadout in the end. Bought
// indices go to row_bought_, which run() clears before each visit.
std::string Campaign::shop() {
    game::GameManager* menu = this->menu();
    game::SelectorManager* shop = find_any<game::SelectorManager>(world_);
    if (!menu || !shop) return "no shop in the menu";
    // The carousel takes its items when it first wakes: it is opened before they are read.
    if (!open_shop(*shop, 0)) return "the menu's shop buttons do not open the shop";
    std::string note;
    auto score = [&](size_t w) { return w < ratings_.size() ? ratings_[w].score : 0.0f; };
    const auto& items = shop->items();
    // The best weapon it can afford at its level, again while the coins last, as long as it
    // beats the third best it has.
    for (size_t round = 0; round < items.size(); ++round) {
        // Worked out again each round, because a purchase can raise the bar. With 50, 40 and 30
        // owned, a weapon of 35 qualifies; once bought, the third best is 35 and another 35 no
        // longer does.
        std::vector<float> owned_scores;
        for (size_t w = 0; w < items.size(); ++w)
            if (!items[w]->Locked) owned_scores.push_back(score(w));
        std::sort(owned_scores.rbegin(), owned_scores.rend());
        // With fewer than three weapons the bar is 0, so any positive score qualifies, while
        // weapons the bot does not fight with stay out at 0.
        float third = owned_scores.size() >= 3 ? owned_scores[2] : 0.0f;
        int pick = -1;
        for (size_t w = 0; w < items.size(); ++w) {
            const game::ItemsManager& item = *items[w];
            if (!item.Locked || item.value < 0 || item.value > menu->Coins ||
                item.AvailableAtLvl > menu->Level || score(w) <= third)
                continue;
            // The strict comparison leaves a tie with the lower index.
            if (pick < 0 || score(w) > score(static_cast<size_t>(pick))) pick = static_cast<int>(w);
        }
        if (pick < 0) break;
        if (buy(*shop, pick)) row_bought_.push_back(pick);
        else {
            note += "shop refused " + items[static_cast<size_t>(pick)]->entity().name() + " (" +
                    (shop->ItemData ? shop->ItemData->text : std::string()) + "); ";
            // Another round would pick the same refused weapon again, so buying ends here.
            break;
        }
        ++result_.bought;
        note += "bought " + items[static_cast<size_t>(pick)]->entity().name() + "; ";
    }
    // The lock flags are read after the purchases, so that what was just bought can enter the
    // loadout.
    std::vector<bool> owned;
    for (const game::ItemsManager* item : items) owned.push_back(!item->Locked);
    int slots[3];
    for (int s = 0; s < 3; ++s) slots[s] = world_.prefs().get_int(slot_keys[s]);
    std::vector<int> want = wanted_loadout(ratings_, owned, slots);
    for (int s = 0; s < 3; ++s) {
        // Slots that already hold the wanted weapon are left alone and do not count as changes.
        if (want[static_cast<size_t>(s)] == slots[s]) continue;
        if (put_in_slot(*shop, s, want[static_cast<size_t>(s)])) {
            ++result_.loadout_changes;
        } else {
            note += "slot " + std::to_string(s + 1) + " refused; ";
        }
    }
    // Leaves the carousel, so that the mission is started from the menu and not with the shop
    // still open.
    if (shop->entity().active_in_tree()) press(find_named(world_, "CanvasSelector"), "Back");
    std::string loadout = "loadout";
    for (int s = 0; s < 3; ++s) {
        // Read back from the store, so the note shows what was kept even where a slot was refused.
        // An index beyond the items is printed as a number.
        size_t w = static_cast<size_t>(world_.prefs().get_int(slot_keys[s]));
        loadout += " " + (w < items.size() ? items[w]->entity().name() : std::to_string(w));
    }
    return note + loadout;
}

// Here `press` is the action passed in, not the member that clicks by name. `old` must be taken
// before the action runs, since the switch destroys that object.
bool Campaign::to_menu(const engine::Ref<engine::Entity>& old, const std::function<void()>& press) {
    press();
    return switched(old, [&] { return menu() != nullptr; });
}

// Leaves the menu for the mission's level and returns true once a player exists there. False means
// that no level scene was found or that the switch did not finish in time; run() then notes the
// mission as not started.
bool Campaign::start_from_menu(int mission, CampaignRow& row) {
    game::GameManager* menu = this->menu();
    std::optional<std::string_view> planned = game::mission_scene(mission);
    std::string scene = planned ? std::string(*planned) : std::string(game::scene::level_1);
    // The menu's own object serves as the mark of the old scene: its disappearance shows that the
    // switch took place.
    engine::Ref<engine::Entity> old = menu ? &menu->entity() : nullptr;
    if (menu && planned && scene_exists(world_, scene)) {
        // The mission button of the menu's mission pages.
        menu->nacistLevel(mission);
    } else {
        // The map the menu would open is not there: the mission is played on the first level
        // scene that is, with the mission index the menu would have stored.
        std::string stand_in;
        for (std::string_view name : game::scene::levels) {
            if (scene_exists(world_, std::string(name))) {
                stand_in = name;
                break;
            }
        }
        if (stand_in.empty()) return false;
        add_note(row, scene + " missing, played on " + stand_in);
        world_.prefs().set_int(game::pref::mission, mission);
        world_.load_scene(stand_in);
    }
    return switched(old, [&] { return player() != nullptr; });
}

// Expects the level to be loaded with a player in it. Each try ends in a win, a death or a
// time-out; a win returns at once, and a restart that fails ends the mission as lost with the
// tries made so far.
void Campaign::play(int mission, CampaignRow& row, Start how) {
    if (how == Start::next_level) add_note(row, "by next level");
    for (int attempt = 1; attempt <= options_.tries; ++attempt) {
        row.tries = attempt;
        row.map = world_.active_scene();
        // Each try gets its own seed, whatever random numbers earlier missions used up: seed 1,
        // mission 2, try 3 gives 1 + 15838 + 3 = 15842.
        world_.random().seed(options_.seed + static_cast<uint32_t>(mission * 7919 + attempt));
        // The watch and the bot are made anew for each try, so nothing they remember of the
        // previous level carries over.
        MissionWatch watch(world_, quiet_, mission);
        Bot bot(world_);
        const double start = world_.time();
        // Rounded up, so a limit of 2.4 frames allows 3.
        const long long frames =
            static_cast<long long>(std::ceil(options_.max_seconds / frame_time));
        MissionWatch::End end = MissionWatch::End::none;
        for (long long f = 0; f < frames && end == MissionWatch::End::none; ++f) {
            frame(&bot);
            end = watch.look();
        }
        // The frames that follow run without the bot, so it lets go of the controls here instead
        // of holding them through the loss panel and the scene switch.
        bot.let_go();
        row.game_seconds += world_.time() - start;
        row.kills = watch.kills();
        if (end == MissionWatch::End::win) {
            row.won = true;
            return;
        }
        if (end == MissionWatch::End::death) ++row.deaths;
        else add_note(row, "time-out");
        // After the last try the level is left as it ended; run() finds the way back to the menu
        // from there.
        if (attempt == options_.tries) return;
        // Again: the loss panel's restart after a death, the pause menu's after a time-out.
        if (end == MissionWatch::End::death) {
            auto* over = find_any<game::GameOver>(world_);
            // An empty object of the level's own: gone once the level has been switched out.
            engine::Ref<engine::Entity> old =
                over ? &over->entity() : world_.create_object("Campaign: level in play");
            if (over) {
                // The panel comes up some time after the death, so frames are run until it shows,
                // up to the cap.
                frames_until([&] { return over->prohra && over->prohra->active_in_tree(); },
                             loss_panel_frames);
                over->restart();
            } else {
                // A level without the loss panel: the same scene again, as its restart does.
                add_note(row, "no loss panel, level reloaded");
                world_.load_scene(world_.active_scene());
            }
            if (!switched(old, [&] { return player() != nullptr; })) return;
        } else {
            // After a time-out the restart goes through the player's controller; without one there
            // is no way to try again.
            engine::Entity* p = player();
            auto* pc = p ? p->find_component<player::playercontroller>() : nullptr;
            if (!pc) return;
            engine::Ref<engine::Entity> old = p;
            pc->restart();
            if (!switched(old, [&] { return player() != nullptr; })) return;
        }
    }
}

void Campaign::print_header() {
    char line[200];
    std::snprintf(line, sizeof line, "%7s  %-6s  %5s  %-6s  %8s  %5s  %7s  %9s  %6s  %s\n",
                  "mission", "map", "tries", "result", "time", "kills", "money", "xp", "deaths",
                  "note");
    out_ << line << std::flush;
}

// The column widths repeat those of print_header and must change together with them. The note is
// streamed on its own because its length is open, while snprintf would cut it at the buffer's end.
// The flush shows each row as soon as its mission is over.
void Campaign::print_row(const CampaignRow& row) {
    char line[200];
    std::snprintf(line, sizeof line, "%7d  %-6s  %5d  %-6s  %8.2f  %5d  %7d  %9.1f  %6d  ",
                  row.mission, row.map.c_str(), row.tries, row.won ? "won" : "lost",
                  row.game_seconds, row.kills, row.money, static_cast<double>(row.xp), row.deaths);
    out_ << line << row.note << "\n" << std::flush;
}

CampaignResult Campaign::run() {
    const auto real_start = std::chrono::steady_clock::now();
    print_header();
    engine::Prefs& prefs = world_.prefs();
    Start how = Start::menu;
    for (int mission = options_.from; mission <= options_.to; ++mission) {
        CampaignRow row;
        row.mission = mission;
        // Stays true for a mission reached by the next level, as that switch was confirmed before
        // the previous round ended.
        bool started = true;
        if (how == Start::menu) {
            row_bought_.clear();
            add_note(row, shop());
            row.bought = row_bought_;
            started = start_from_menu(mission, row);
        }
        if (started && player()) {
            play(mission, row, how);
        } else {
            add_note(row, "could not be started");
            row.map = world_.active_scene();
        }
        // Read after the mission, so the row shows what it left in the store and the next shop
        // visit can spend.
        row.money = prefs.get_int(game::pref::coins);
        row.xp = prefs.get_float(game::pref::experience);
        result_.game_seconds += row.game_seconds;
        (row.won ? result_.won : result_.lost) += 1;
        print_row(row);
        result_.rows.push_back(row);
        // Nothing follows the last mission, so no time goes into a return to the menu.
        if (mission == options_.to) break;
        // On from a won mission by the win panel's next level when it leads to a map played
        // less than the one the menu would open; otherwise back to the menu and its shop.
        engine::Entity* p = player();
        auto* pc = p ? p->find_component<player::playercontroller>() : nullptr;
        how = Start::menu;
        if (row.won && pc) {
            // Counts finished rows, the one just pushed included, so the map of this win already
            // has at least one play.
            auto plays = [&](const std::string& map) {
                return static_cast<int>(
                    std::count_if(result_.rows.begin(), result_.rows.end(),
                                  [&](const CampaignRow& r) { return r.map == map; }));
            };
            std::optional<std::string> next = next_level_route(
                world_.build_list(), world_.active_scene(), mission + 1,
                [&](const std::string& scene) { return scene_exists(world_, scene); }, plays);
            if (next) {
                engine::Ref<engine::Entity> old = p;
                pc->nextLevel();
                if (switched(old, [&] { return player() != nullptr; })) {
                    how = Start::next_level;
                    // The next level is loaded, so the way back to the menu below is skipped and
                    // the next round plays straight on.
                    continue;
                }
            }
        }
        bool back = false;
        // The player's controller leads to the menu when there is one; otherwise the loss panel's
        // button does.
        if (pc) {
            engine::Ref<engine::Entity> old = p;
            back = to_menu(old, [&] { pc->menu(); });
        } else if (auto* over = find_any<game::GameOver>(world_)) {
            engine::Ref<engine::Entity> old = &over->entity();
            back = to_menu(old, [&] { over->menu(); });
        }
        if (!back && !menu()) {
            // Nothing on screen leads back: the menu is opened as the game's start opens it.
            world_.load_scene(menu_scene);
            // No old object is needed here: the menu was just found to be absent, so any that
            // appears is the new one.
            frames_until([&] { return menu() != nullptr; }, load_frames);
        }
    }
    result_.real_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
    int tries = 0;
    for (const CampaignRow& row : result_.rows) tries += row.tries;
    // Game seconds per real second, 0 when no real time was measured: 300 in 12 gives 25.
    double speed = result_.real_seconds > 0 ? result_.game_seconds / result_.real_seconds : 0;
    out_ << "summary  won=" << result_.won << "/" << result_.rows.size()
         << "  lost=" << result_.lost << "  tries=" << tries
         << "  game-time=" << fixed(result_.game_seconds, 1)
         << "s  real-time=" << fixed(result_.real_seconds, 1) << "s  speed-up=" << fixed(speed, 1)
         << "x  bought=" << result_.bought << "  loadout-changes=" << result_.loadout_changes
         << "\n"
         << std::flush;
    return result_;
}

}  // namespace

// Checks all that would keep the run from starting before the menu is loaded; in those cases
// `result` is left untouched. The sink takes the runner's own output, so that only the table and
// the summary reach `out`.
int run_campaign(const AutoplayOptions& options, std::ostream& out, std::ostream& err,
                 CampaignResult* result) {
    std::ostringstream sink;
    ScenarioOptions so;
    so.prefs_file = options.prefs_file;
    ScenarioRunner runner(so, sink);
    engine::World& world = runner.world();
    const int missions = static_cast<int>(player::content_tables(world).missions.size());
    if (options.to >= missions || options.from >= missions || options.from > options.to) {
        err << "autoplay: there is no mission " << std::max(options.from, options.to)
            << " (missions run from 0 to " << (missions == 0 ? 0 : missions - 1) << ")\n";
        return 2;
    }
    if (!scene_exists(world, menu_scene)) {
        err << "autoplay: there is no menu scene \"" << menu_scene << "\"\n";
        return 2;
    }
    std::string table, error;
    // An unreadable table does not stop the run: cleared text gives no ratings, each weapon counts
    // as 0 and the shop buys nothing.
    if (!engine::read_file_bounded(world.content_file("weapons.json"),
                                   static_cast<size_t>(max_table_bytes), table, error)) {
        err << "autoplay: weapons.json: " << error << "; the bot rates no weapon\n";
        table.clear();
    }
    world.random().seed(options.seed);
    // Loaded at once and not by a later switch, because shop() looks for the menu before any frame
    // has run.
    world.load_scene_now(menu_scene);
    Campaign campaign(world, options, out, rate_weapons(table));
    CampaignResult r = campaign.run();
    const int planned = options.to - options.from + 1;
    // Missions 0 to 4 are 5 planned: a min_wins of -1 asks for 5 wins, 3 asks for 3, and 8 is
    // lowered to 5.
    const int needed = options.min_wins < 0 ? planned : std::min(options.min_wins, planned);
    if (result) *result = r;
    return r.won >= needed ? 0 : 1;
}

}  // namespace app
