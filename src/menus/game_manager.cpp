// The main menu's controller.
#include "menus/game_manager.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "menus/ads_layer.h"
#include "menus/pref_keys.h"
#include "menus/scene_names.h"
#include "platform/app/app_services.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/labels.h"
#include "platform/ui/rect.h"
#include "player/input_names.h"

namespace game {

namespace {

// The top quality level, which quality_percent shows as 100%.
constexpr int highest_quality = 5;
constexpr int rate_threshold_xp = 3000;
constexpr int rate_reward_coins = 1000;
constexpr float mission_error_seconds = 5;
constexpr const char* mission_error_text = "This mission cannot be started.";

// Writes bool fields by name: the weapon items' class belongs to the shop, so the menu reaches
// its flags through the class table rather than its header.
struct NoReferences : engine::FieldReader {
    // A bool value refers to no object, template or asset, so these lookups have nothing to find
    // and answer null.
    Entity* object_at(const std::string&) override { return nullptr; }
    Entity* template_named(const std::string&) override { return nullptr; }
    const engine::Asset* asset_named(engine::AssetKind, const std::string&) override {
        return nullptr;
    }
};

// Writes to the first component that has a field of this name and stops there. If none has it, the
// item stays as it is and nothing is reported.
void set_item_flag(Entity& item, std::string_view flag, bool value) {
    NoReferences reader;
    for (const auto& c : item.components()) {
        if (const engine::FieldInfo* f = c->class_info().find_field(flag)) {
            f->read(*c, engine::Json(value), reader);
            return;
        }
    }
}

}  // namespace

// Mission 5 gives the scene at index 1, and 59, the last one accepted, the scene at index 3. The
// range check comes first because a negative remainder, cast to size_t, would index far outside
// the table.
std::optional<std::string_view> mission_scene(int mission) {
    // 60 is refused with the negative indices: no level table has a row for it.
    if (mission < 0 || mission >= mission_count) return std::nullopt;
    // The menu spreads the missions over the first four maps.
    return game::scene::levels[static_cast<size_t>(mission % 4)];
}

std::string quality_percent(float level) {
    // Rounding NaN or an infinity to an integer has no defined result, so both are shown as 0%.
    if (!std::isfinite(level)) level = 0;
    return std::to_string(std::lround(static_cast<double>(level) * 20.0)) + "%";
}

std::string store_page_url(std::string_view application_id) {
    return "market://details?id=" + std::string(application_id);
}

std::string publisher_search_url(std::string_view publisher) {
    return "market://search?q=pub:" + std::string(publisher);
}

// ShowToast and ClearMissionError are also called by name through call_later, so their handler
// strings must match the ones used there.
void GameManager::describe(engine::ClassBuilder<GameManager>& b) {
    b.field("Level", &GameManager::Level)
        .field("PosInMainScreen", &GameManager::PosInMainScreen)
        .field("Coins", &GameManager::Coins)
        .field("CoinsSpent", &GameManager::CoinsSpent)
        .field("ItemSelected", &GameManager::ItemSelected)
        .field("TurnTable", &GameManager::TurnTable)
        .field("Speed", &GameManager::Speed)
        .field("zbrane", &GameManager::zbrane)
        .field("amazon", &GameManager::amazon)
        .field("canvasy", &GameManager::canvasy)
        .field("dino", &GameManager::dino)
        .field("dino2", &GameManager::dino2)
        .field("dinoParent", &GameManager::dinoParent)
        .field("tlacitka", &GameManager::tlacitka)
        .field("weapontlacitko", &GameManager::weapontlacitko)
        .field("QualitySlider", &GameManager::QualitySlider)
        .field("percentLabel", &GameManager::percentLabel)
        .field("itemy", &GameManager::itemy)
        .field("CoinsText", &GameManager::CoinsText)
        .field("SlotLabels", &GameManager::SlotLabels)
        .field("MissionError", &GameManager::MissionError)
        .field("facebook_url", &GameManager::facebook_url)
        .field("youtube_url", &GameManager::youtube_url)
        .field("google_url", &GameManager::google_url)
        .field("publisher", &GameManager::publisher)
        .field("amazon_url", &GameManager::amazon_url)
        .own("dinoVyply", &GameManager::dinoVyply)
        .own("monsterr", &GameManager::monsterr)
        .own("index", &GameManager::index)
        .handler("rateGame", &GameManager::rateGame)
        .handler("oknoRate", &GameManager::oknoRate)
        .handler("exit", &GameManager::exit)
        .handler("Purchase", &GameManager::Purchase)
        .handler("ResetPurshase", &GameManager::ResetPurshase)
        .handler("SelectedCharacter", &GameManager::SelectedCharacter)
        .handler("Children", &GameManager::Children)
        .handler("ChangeToScene", &GameManager::ChangeToScene)
        .handler("facebook", &GameManager::facebook)
        .handler("youtube", &GameManager::youtube)
        .handler("google", &GameManager::google)
        .handler("moregames", &GameManager::moregames)
        .handler("Play", &GameManager::Play)
        .handler("back", &GameManager::back)
        .handler("next", &GameManager::next)
        .handler("prev", &GameManager::prev)
        .handler("vypniDino", &GameManager::vypniDino)
        .handler("jedna", &GameManager::jedna)
        .handler("dva", &GameManager::dva)
        .handler("tri", &GameManager::tri)
        .handler("nacistLevel", &GameManager::nacistLevel)
        .handler("OnQualitySliderChange", &GameManager::OnQualitySliderChange)
        .handler("ShowToast", &GameManager::ShowToast)
        .handler("PageShown", &GameManager::PageShown)
        .handler("ClearMissionError", &GameManager::ClearMissionError)
        .handler("ShowRewardedAd", &GameManager::ShowRewardedAd);
}

void GameManager::awake() {
    engine::Prefs& prefs = world().prefs();
    // Runs before the quality level is read, so a level written here is the one applied below.
    game::run_menu_start_blocks(prefs);
    int stored = prefs.get_int(game::pref::quality_level);
    // The slider is set before OnQualitySliderChange is called, because that method prefers the
    // slider's own value to its argument.
    if (QualitySlider) QualitySlider->set_value_quietly(static_cast<float>(stored));
    OnQualitySliderChange(static_cast<float>(stored));
    // Delayed because start shows the main panel and hides the rate backdrop, which would undo
    // part of the rate request if it came first.
    call_later("ShowToast", 0.2f);
}

void GameManager::start() {
    engine::World& w = world();
    engine::Prefs& prefs = w.prefs();
    // Puts time back to normal speed in case the scene before this one changed it.
    w.set_time_scale(1);
    Level = game::player_level(prefs.get_float(game::pref::experience));
    make_backdrop_monster();
    // The balance has to be read before show_coins_and_slots, which prints the field and not the
    // stored value.
    Coins = prefs.get_int(game::pref::coins);
    mark_weapon_items();
    show_coins_and_slots();
    show(panel::main, true);
    show(panel::rate_backdrop, false);
}

// Called after each change to Coins in the shop methods. The balance comes from the field, while
// the carried weapons are read afresh from the preference store.
void GameManager::show_coins_and_slots() {
    engine::Prefs& prefs = world().prefs();
    if (CoinsText) CoinsText->text = "$" + std::to_string(Coins);
    constexpr std::string_view slots[3] = {game::pref::first_weapon, game::pref::second_weapon,
                                           game::pref::third_weapon};
    for (size_t s = 0; s < 3 && s < SlotLabels.size(); ++s) {
        if (!SlotLabels[s]) continue;
        int weapon = prefs.get_int(slots[s]);
        // A stored weapon index that is negative, past the list or on an empty entry leaves the
        // label blank.
        bool known = weapon >= 0 && static_cast<size_t>(weapon) < zbrane.size() && zbrane[weapon];
        SlotLabels[s]->text = known ? zbrane[weapon]->name() : "";
    }
}

void GameManager::update() {
    // A mission scene that is missing or broken leaves the menu in play: say so, and put back the
    // mission index the choice wrote, so the store stays as it was.
    if (mission_load_ && mission_load_->done) {
        // Moving the handle out leaves mission_load_ empty, so the outcome is handled once and a
        // later choice counts as a new load. A load that succeeded is simply dropped.
        std::shared_ptr<engine::AsyncOperation> op = std::move(mission_load_);
        if (op->failed) {
            std::optional<std::string_view> scene = mission_scene(mission_load_for_);
            mission_not_started(mission_load_for_, scene ? *scene : "");
        }
    }
    // The back key quits only from the plain main panel. With the mission selection open, or the
    // rate window up and the main panel hidden, the press is ignored here.
    if (!shown(panel::main) || (tlacitka && tlacitka->active_self())) return;
    if (world().input().key_down(game::key::escape)) exit();
}

void GameManager::make_backdrop_monster() {
    // Empty entries are left out before the draw, so the random index cannot pick a missing
    // template.
    std::vector<Entity*> templates;
    for (const Ref<Entity>& t : dino2)
        if (t) templates.push_back(t.get());
    if (templates.empty()) return;
    engine::World& w = world();
    const Entity& chosen =
        *templates[static_cast<size_t>(w.random().range(0, static_cast<int>(templates.size())))];
    // Built under a switched-off holder so that nothing of the monster wakes: the backdrop is
    // the model alone, standing still, with no AI, physics or sound.
    Entity* holder = w.create_object("Backdrop monster");
    holder->set_active(false);
    Entity* copy = w.copy_object(chosen, chosen.position(), chosen.rotation(), holder);
    // An explicit stack walks the copy and all its descendants, so parts deep in the model are
    // switched off too.
    std::vector<Entity*> pending{copy};
    while (!pending.empty()) {
        Entity* e = pending.back();
        pending.pop_back();
        for (const auto& c : e->components())
            if (c->class_info().name != "MeshRenderer") c->set_enabled(false);
        for (const auto& child : e->children()) pending.push_back(child.get());
    }
    // Comes after the walk: switched on earlier, the components would wake before they were
    // disabled.
    holder->set_active(true);
    // Keeps the holder, not the copy, so vypniDino switches the whole model through one object.
    monsterr = holder;
}

void GameManager::mark_weapon_items() {
    engine::Prefs& prefs = world().prefs();
    int first = prefs.get_int(game::pref::first_weapon);
    int second = prefs.get_int(game::pref::second_weapon);
    int third = prefs.get_int(game::pref::third_weapon);
    // Items beyond weapon_count are left alone, and a shorter list is not overrun.
    size_t count = std::min(zbrane.size(), static_cast<size_t>(game::weapon_count));
    for (size_t i = 0; i < count; ++i) {
        Entity* item = zbrane[i].get();
        if (!item) continue;
        int p = static_cast<int>(i);
        // Locked is written either way, and any stored value other than 1 counts as not owned. The
        // slot flags below are only ever set to true; an item that matches no slot keeps the flags
        // it had.
        set_item_flag(*item, "Locked", prefs.get_int(game::weapon_owned_key(p)) != 1);
        if (first == p) set_item_flag(*item, "first", true);
        if (second == p) set_item_flag(*item, "second", true);
        if (third == p) set_item_flag(*item, "third", true);
    }
}

// A panel index past the list, or an empty entry, is ignored, so callers need not check what the
// scene provides.
void GameManager::show(size_t index_, bool visible) {
    if (index_ < canvasy.size() && canvasy[index_]) canvasy[index_]->set_active(visible);
}

bool GameManager::shown(size_t index_) const {
    return index_ < canvasy.size() && canvasy[index_] && canvasy[index_]->active_self();
}

void GameManager::rateGame() {
    engine::app::open_url(world(), store_page_url(engine::app::application_id(world())));
}

// A "no" puts the menu's panels back. A "yes" opens the store page and starts RateReward, which
// closes the window itself when it is done.
void GameManager::oknoRate(bool akce) {
    if (!akce) {
        // Once the player has said yes, the window stays until the reward is paid.
        if (rewarding_) return;
        // The menu comes back as it was, so a "no" never leaves the player without buttons.
        show(panel::rate_window, false);
        show(panel::rate_backdrop, false);
        show(panel::rate_frame, false);
        show(panel::main, true);
        show(panel::main_buttons, true);
        return;
    }
    // A second "yes" while the reward is on its way pays nothing more.
    if (rewarding_) return;
    rateGame();
    // Stored at once, not when the coins arrive, so ShowToast does not ask again on a later visit.
    world().prefs().set_int(game::pref::rated, 1);
    // Set before the routine starts, so that a further answer of either kind is ignored while the
    // reward is pending.
    rewarding_ = true;
    start_routine(RateReward());
}

// Runs on a timeline: the coin starts to fly after 2 seconds, the reward is paid after 3, and
// after 4 the window closes and the scene is loaded again.
engine::Routine GameManager::RateReward() {
    co_await engine::wait_seconds(2);
    Entity* coin =
        panel::flying_coin < canvasy.size() ? canvasy[panel::flying_coin].get() : nullptr;
    // Without the coin panel, its rect or the counter only the flight is left out; the reward is
    // still paid.
    if (coin && CoinsText) {
        if (auto* rect = coin->find_component<engine::UiRect>()) {
            engine::tween::TweenOptions options;
            options.ease = "easeInOutExpo";
            engine::tween::move_rect_over(*rect, CoinsText->entity(), 1, options);
        }
    }
    // As long as the flight above, so the balance changes when the coin arrives.
    co_await engine::wait_seconds(1);
    engine::Prefs& prefs = world().prefs();
    // Adds to the stored balance, not to the Coins field: a stored 500 becomes 1500.
    int money = prefs.get_int(game::pref::coins) + rate_reward_coins;
    prefs.set_int(game::pref::coins, money);
    if (CoinsText) CoinsText->text = "$" + std::to_string(money);
    if (auto* sound = entity().find_component<engine::AudioSource>()) sound->play();
    show(panel::flying_coin, false);
    co_await engine::wait_seconds(1);
    show(panel::main, true);
    show(panel::rate_backdrop, false);
    show(panel::main_buttons, true);
    show(panel::rate_frame, false);
    show(panel::rate_window, false);
    // Loading the active scene again lets start read the new balance into Coins; until then only
    // the store and the label have it.
    world().load_scene_async(world().active_scene());
}

// Asks from 3000 experience on, so 2999 is still too little, and only while the stored answer is
// 0. A "no" stores nothing, so the next visit to the menu asks again. The main panel is hidden
// meanwhile, which also stops the back key from quitting.
void GameManager::ShowToast() {
    engine::Prefs& prefs = world().prefs();
    if (prefs.get_float(game::pref::experience) < static_cast<float>(rate_threshold_xp)) return;
    if (prefs.get_int(game::pref::rated) != 0) return;
    show(panel::main_buttons, false);
    show(panel::main, false);
    show(panel::rate_backdrop, true);
    show(panel::rate_frame, true);
    show(panel::rate_window, true);
}

void GameManager::exit() {
    world().log().info("exit");
    engine::app::quit(world());
}

// With 500 coins a price of 500 goes through and leaves 0, while 501 is refused without a message.
// CoinsSpent adds up what was paid so that ResetPurshase can return it.
void GameManager::Purchase(int amount) {
    // Refused without coins enough; a negative price would hand coins out, so it is refused too.
    if (amount < 0 || Coins - amount < 0) return;
    Coins -= amount;
    CoinsSpent += amount;
    world().prefs().set_int(game::pref::coins, Coins);
    show_coins_and_slots();
}

void GameManager::ResetPurshase() {
    Coins += CoinsSpent;
    // Cleared so that a second call returns nothing more: 200 coins with 300 spent become 500 and
    // then stay there.
    CoinsSpent = 0;
    show_coins_and_slots();
}

void GameManager::SelectedCharacter(Ref<Entity>) {}

// The labels are redrawn because the choice may have changed which weapon a slot carries.
void GameManager::shop_selected(engine::Entity* item) {
    SelectedCharacter(Ref<Entity>(item));
    show_coins_and_slots();
}

// Only the first child is switched, however many there are; with none, nothing happens.
void GameManager::Children(bool state) {
    if (entity().children().empty()) return;
    entity().children().front()->set_active(state);
}

// The load's handle is not kept, so unlike in nacistLevel a failure is not followed up here.
void GameManager::ChangeToScene(std::string scene_name) { world().load_scene_async(scene_name); }

void GameManager::facebook() { engine::app::open_url(world(), facebook_url); }
void GameManager::youtube() { engine::app::open_url(world(), youtube_url); }
void GameManager::google() { engine::app::open_url(world(), google_url); }

void GameManager::moregames() {
    if (amazon) engine::app::open_url(world(), amazon_url);
    else engine::app::open_url(world(), publisher_search_url(publisher));
}

// The main panel itself stays shown, but once tlacitka is active, update no longer quits on the
// back key. The method back reverses these three switches.
void GameManager::Play() {
    if (weapontlacitko) weapontlacitko->set_active(false);
    show(panel::main_buttons, false);
    if (tlacitka) tlacitka->set_active(true);
}

void GameManager::back() {
    if (weapontlacitko) weapontlacitko->set_active(true);
    show(panel::main_buttons, true);
    if (tlacitka) tlacitka->set_active(false);
}

// There are four pages, 0 to 3: from 3 this goes to 0, and prev goes from 0 to 3.
void GameManager::next() {
    index = index >= 3 ? 0 : index + 1;
    show_page();
}

void GameManager::prev() {
    index = index <= 0 ? 3 : index - 1;
    show_page();
}

// Hides every page before showing one, so two are never left on together. If the current page is
// missing from the list, none is shown.
void GameManager::show_page() {
    for (const Ref<Entity>& page : itemy)
        if (page) page->set_active(false);
    if (index >= 0 && static_cast<size_t>(index) < itemy.size() && itemy[index])
        itemy[index]->set_active(true);
}

// Only takes over the number and does not call show_page, as the page is already on screen.
// Numbers outside 0 to 3 are ignored.
void GameManager::PageShown(int page) {
    if (page >= 0 && page <= 3) index = page;
}

// dinoVyply holds the state to apply next. It starts as false, so the first call hides the monster
// and the second shows it again. It flips even when there is no monster.
void GameManager::vypniDino() {
    if (monsterr) monsterr->set_active(dinoVyply);
    dinoVyply = !dinoVyply;
}

// The three slot handlers store the slot counted from 0, so jedna writes 0, dva 1 and tri 2.
void GameManager::jedna() { world().prefs().set_int(game::pref::choosing_slot, 0); }
void GameManager::dva() { world().prefs().set_int(game::pref::choosing_slot, 1); }
void GameManager::tri() { world().prefs().set_int(game::pref::choosing_slot, 2); }

void GameManager::nacistLevel(int a) {
    std::optional<std::string_view> scene = mission_scene(a);
    // An unknown mission changes nothing: the stored index, the error text and a load already
    // running stay as they are.
    if (!scene) return;
    engine::Prefs& prefs = world().prefs();
    // A second choice while the first still loads replaces it; the index to put back stays the
    // one stored before either.
    if (!mission_load_) level_before_load_ = prefs.get_int(game::pref::mission);
    ClearMissionError();
    // The level reads "level" as it is built, so the index is stored before the load starts.
    prefs.set_int(game::pref::mission, a);
    mission_load_for_ = a;
    // Replacing the handle also means that update no longer looks at how an earlier load ended.
    mission_load_ = world().load_scene_async(std::string(*scene));
    // With no handle update would have nothing to watch, so the failure is handled on the spot.
    if (!mission_load_) mission_not_started(a, *scene);
}

void GameManager::mission_not_started(int mission, std::string_view scene) {
    world().prefs().set_int(game::pref::mission, level_before_load_);
    world().log().error("menu: mission " + std::to_string(mission) + " cannot be started: its " +
                        "scene \"" + std::string(scene) +
                        "\" is missing or damaged; the menu stays and \"level\" keeps " +
                        std::to_string(level_before_load_));
    if (MissionError) MissionError->text = mission_error_text;
    // A timer left from an earlier error would wipe this text too soon; cancelling it gives each
    // message its full 5 seconds.
    cancel_calls("ClearMissionError");
    call_later("ClearMissionError", mission_error_seconds);
}

void GameManager::ShowRewardedAd() {
    // The ads object outlives the scene that made it, so it is found when the button is pressed.
    for (engine::Entity* ads : world().all_tagged(ads_tag)) {
        // An object about to be destroyed can still carry the tag, so it is passed over, as is one
        // without the button component. The first that has it takes the request and ends the
        // search.
        if (ads->destroy_pending()) continue;
        if (auto* rewarded = ads->find_component<RewardedAdsButton>()) {
            rewarded->ShowAd(true);
            return;
        }
    }
    world().log().warning("menu: no ads object (tag \"" + std::string(ads_tag) +
                          "\"); the rewarded advert is not shown");
}

// Called by the timer, and by nacistLevel so that an old message does not stand beside a new
// choice.
void GameManager::ClearMissionError() {
    if (MissionError) MissionError->text.clear();
}

void GameManager::OnQualitySliderChange(float val) {
    // The slider's own value wins over the argument, which counts only when the scene has no
    // slider.
    float value = QualitySlider ? QualitySlider->value() : val;
    // Converting NaN or an infinity to int is undefined, so such a value becomes 0 before the
    // cast.
    if (!std::isfinite(value)) value = 0;
    // The cast drops the fraction before the limits apply: 3.9 gives 3, 7 gives 5 and -2 gives 0.
    // The level applied, the stored one and the label all use this result.
    int level = std::clamp(static_cast<int>(value), 0, highest_quality);
    world().set_quality_level(level);
    world().prefs().set_int(game::pref::quality_level, level);
    if (percentLabel) percentLabel->text = quality_percent(static_cast<float>(level));
}

void MissionButton::describe(engine::ClassBuilder<MissionButton>& b) {
    b.field("manager", &MissionButton::manager)
        .field("mission", &MissionButton::mission)
        .handler("pick", &MissionButton::pick);
}

// The mission number is not checked here; nacistLevel refuses one out of range. Without a manager
// the click does nothing.
void MissionButton::pick() {
    if (manager) manager->nacistLevel(mission);
}

void RateAnswer::describe(engine::ClassBuilder<RateAnswer>& b) {
    b.field("manager", &RateAnswer::manager)
        .field("yes", &RateAnswer::yes)
        .handler("answer", &RateAnswer::answer);
}

// Repeated clicks need no guard here, because oknoRate ignores answers while a reward is pending.
void RateAnswer::answer() {
    if (manager) manager->oknoRate(yes);
}

}  // namespace game
