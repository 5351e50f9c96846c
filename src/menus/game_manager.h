// GameManager: the main menu's controller. It writes the first-run values, applies the quality
// setting, offers the rate request that pays 1000 coins, opens the store and the maker's pages,
// shows a still backdrop monster, switches the menu's panels and mission pages, starts the chosen
// mission and quits on the back key while the main panel is up. It also keeps the coin balance
// and player level the weapon carousel buys with, and marks the owned and carried weapon items.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menus/shop_host.h"
#include "platform/core/class_info.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace engine {
struct AsyncOperation;
class Slider;
class Text;
}  // namespace engine

namespace game {

using engine::Entity;
using engine::Ref;

// The missions the mission buttons start: 0 to 59, one row each in the level tables.
inline constexpr int mission_count = 60;

// The level scene mission `mission` is played in ("Hra" … "Hra 4" by the index mod 4); none for an
// index with no mission row (negative, or 60 and above).
std::optional<std::string_view> mission_scene(int mission);

// The quality label: the level times 20 as a whole percentage ("60%" for 3).
std::string quality_percent(float level);

// The store links the menu opens.
std::string store_page_url(std::string_view application_id);
std::string publisher_search_url(std::string_view publisher);

// The panels of `canvasy` by the part each plays.
namespace panel {
inline constexpr size_t main = 0;           // the back key quits only while it is shown
inline constexpr size_t rate_backdrop = 1;  // shown with the rate window
inline constexpr size_t main_buttons = 2;
inline constexpr size_t rate_window = 3;
inline constexpr size_t flying_coin = 4;  // flies to the coin counter with the reward
inline constexpr size_t rate_frame = 6;   // shown with the rate window
}  // namespace panel

class GameManager : public engine::Component, public ShopHost {
public:
    static constexpr const char* class_label = "GameManager";
    static void describe(engine::ClassBuilder<GameManager>& b);

    // What the weapon carousel asks of the menu.
    int shop_coins() const override { return Coins; }
    int shop_level() const override { return Level; }
    void shop_purchase(int amount) override { Purchase(amount); }
    void shop_reset_purchases() override { ResetPurshase(); }
    void shop_toggle_backdrop() override { vypniDino(); }
    void shop_selected(engine::Entity* item) override;

    // Scene fields.
    int Level = 0;  // player level, worked out before the first frame
    Ref<Entity> PosInMainScreen;
    int Coins = 0;
    int CoinsSpent = 0;
    Ref<Entity> ItemSelected;
    bool TurnTable = false;
    float Speed = 10;
    // The 23 weapon items in weapon-index order; each carries a component with the flags
    // `Locked`, `first`, `second` and `third`.
    std::vector<Ref<Entity>> zbrane;
    bool amazon = false;
    std::vector<Ref<Entity>> canvasy;
    std::vector<Ref<Entity>> dino;
    std::vector<Ref<Entity>> dino2;  // the backdrop monster templates
    Ref<Entity> dinoParent;
    Ref<Entity> tlacitka;  // the mission-selection panel
    Ref<Entity> weapontlacitko;
    Ref<engine::Slider> QualitySlider;
    Ref<engine::Text> percentLabel;
    std::vector<Ref<Entity>> itemy;  // the four mission pages
    Ref<engine::Text> CoinsText;
    // The loadout page's three labels: the weapon each slot carries.
    std::vector<Ref<engine::Text>> SlotLabels;
    // Says so when a chosen mission's scene cannot be loaded; empty otherwise.
    Ref<engine::Text> MissionError;
    // The maker's pages and the alternative store's listing: settings of the menu scene.
    std::string facebook_url;
    std::string youtube_url;
    std::string google_url;
    std::string publisher;
    std::string amazon_url;

    // Own state.
    bool dinoVyply = false;
    Ref<Entity> monsterr;
    int index = 0;

    void awake() override;
    void start() override;
    void update() override;

    void rateGame();
    void oknoRate(bool akce);
    void exit();
    void Purchase(int amount);
    void ResetPurshase();
    void SelectedCharacter(Ref<Entity> item);
    void Children(bool state);
    void ChangeToScene(std::string scene_name);
    void facebook();
    void youtube();
    void google();
    void moregames();
    void Play();
    void back();
    void next();
    void prev();
    void vypniDino();
    void jedna();
    void dva();
    void tri();
    void nacistLevel(int a);
    void OnQualitySliderChange(float val);
    void ShowToast();
    // The mission pages were turned by a swipe or the page keys: `next` and `prev` go on from
    // the page shown.
    void PageShown(int page);

    // The rewarded advert button: asks the game's ads object (tagged "orvelads") to show one.
    void ShowRewardedAd();
    // Clears the mission error text.
    void ClearMissionError();

    // True while the rate reward is on its way.
    bool rewarding() const { return rewarding_; }

private:
    engine::Routine RateReward();
    void show(size_t panel, bool visible);
    bool shown(size_t panel) const;
    void show_page();
    void make_backdrop_monster();
    void mark_weapon_items();

    void mission_not_started(int mission, std::string_view scene);
    void show_coins_and_slots();

    bool rewarding_ = false;
    // The mission load in flight and the "level" stored before it, put back if it fails.
    std::shared_ptr<engine::AsyncOperation> mission_load_;
    int mission_load_for_ = -1;
    int level_before_load_ = 0;
};

// On a mission button: a click starts its mission through the menu's `nacistLevel`.
class MissionButton : public engine::Component {
public:
    static constexpr const char* class_label = "MissionButton";
    static void describe(engine::ClassBuilder<MissionButton>& b);

    Ref<GameManager> manager;
    int mission = 0;

    void pick();
};

// On the rate window's yes and no buttons: a click gives the menu's `oknoRate` its answer.
class RateAnswer : public engine::Component {
public:
    static constexpr const char* class_label = "RateAnswer";
    static void describe(engine::ClassBuilder<RateAnswer>& b);

    Ref<GameManager> manager;
    bool yes = false;

    void answer();
};

}  // namespace game
