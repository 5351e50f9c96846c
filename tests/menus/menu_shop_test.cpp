// The shipped menu scene with its shop, banner and ads object, through the engine loop: the
// loadout page and the weapon carousel open from the main page and every way back (buttons,
// Escape) returns there; purchases at the coin and level boundaries; slots that refuse a weapon
// another slot carries; the keys alone reach the shop; a mission whose scene is missing or broken
// leaves the menu usable and the store as it was; the banner and the rewarded advert.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/game_setup.h"
#include "menus/ads_layer.h"
#include "menus/game_manager.h"
#include "menus/items_manager.h"
#include "menus/pref_keys.h"
#include "menus/selector_manager.h"
#include "platform/ads/scripted_ads.h"
#include "platform/app/app_services.h"
#include "platform/core/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/layout.h"
#include "platform/ui/menu_input.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigation.h"
#include "platform/ui/rect.h"

namespace fs = std::filesystem;

namespace {

using engine::Entity;
using game::GameManager;
using game::SelectorManager;

const std::string shop_page = "Menu/Shop panel";
const std::string carousel_page = "Menu/CanvasSelector";

class MenuShop : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-shop-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "overlay" / "scenes");
        open_world();
    }
    void TearDown() override {
        world.reset();
        fs::remove_all(dir);
    }
    void open_world() {
        engine::WorldOptions options;
        options.echo_log = false;
        options.overlay_dirs = {dir / "overlay"};
        world = app::make_world(options);
        world->prefs().open(dir / "prefs.json");
    }
    void write_scene(const std::string& name, const std::string& text) {
        std::ofstream(dir / "overlay" / "scenes" / (name + ".json")) << text;
    }
    // The menu on the store as it is; the first-run block fills an empty one.
    void open_menu() {
        world->load_scene_now("menu");
        world->step();
    }
    // A returning player's store with these coins and experience.
    void player(int money, float xp) {
        game::run_menu_start_blocks(world->prefs());
        world->prefs().set_int(game::pref::coins, money);
        world->prefs().set_float(game::pref::experience, xp);
    }
    GameManager& manager() { return *world->find_first<GameManager>(); }
    SelectorManager& selector() {
        return *world->find_path(carousel_page + "/Selector")->find_component<SelectorManager>();
    }
    void click(const std::string& path) {
        Entity* button = world->find(path);
        ASSERT_NE(button, nullptr) << path << " is not on screen";
        button->find_component<engine::Button>()->click();
        world->step();
    }
    void press_key(const char* key) {
        world->input().press_key(key);
        world->step_frames(2);
    }
    void press(const char* action) {
        world->input().tap_button(action);
        world->step_frames(2);
    }
    bool open(const std::string& path) { return world->find_path(path)->active_in_tree(); }
    std::string text(const std::string& label) {
        return world->find_path(carousel_page + "/" + label)->find_component<engine::Text>()->text;
    }
    // Opens the loadout page and the carousel for slot 1, 2 or 3.
    void open_slot(int slot) {
        click("Menu/Weapons");
        click(shop_page + "/Slot " + std::to_string(slot));
    }
    void go_to(int weapon) {
        for (int n = 0; n < 23 && selector().IndexSelected != weapon; ++n)
            click(carousel_page + "/Next");
        ASSERT_EQ(selector().IndexSelected, weapon);
    }
    // The main page is up, nothing covers it and the backdrop monster stands there.
    void expect_main_page() {
        EXPECT_FALSE(open(shop_page));
        EXPECT_FALSE(open(carousel_page));
        EXPECT_FALSE(open("Menu/Missions"));
        EXPECT_TRUE(open("Menu/Main buttons/Play"));
        EXPECT_TRUE(open("Menu/Weapons"));
        ASSERT_TRUE(manager().monsterr);
        EXPECT_TRUE(manager().monsterr->active_self());
    }
    int pref(std::string_view key) { return world->prefs().get_int(key); }
    std::string label(const std::string& path) {
        return world->find_path(path)->find_component<engine::Text>()->text;
    }
    std::vector<std::string> slot_labels() {
        std::vector<std::string> out;
        for (int s = 1; s <= 3; ++s)
            out.push_back(label(shop_page + "/Slot " + std::to_string(s) + " weapon"));
        return out;
    }

    fs::path dir;
    std::unique_ptr<engine::World> world;
};

TEST_F(MenuShop, TheShopOpensFromTheMainPageAndEveryWayBackLeadsThere) {
    open_menu();
    EXPECT_EQ(world->log().count(engine::LogLevel::error), 0u);
    const engine::Vec3 camera = world->first_tagged("MainCamera")->position();
    expect_main_page();
    // The 23 weapons in weapon-index order, named and priced from the weapon table.
    ASSERT_EQ(manager().zbrane.size(), 23u);
    click("Menu/Weapons");
    EXPECT_TRUE(open(shop_page));
    click(shop_page + "/Slot 2");
    EXPECT_EQ(pref(game::pref::choosing_slot), 1);
    EXPECT_FALSE(open(shop_page));
    EXPECT_TRUE(open(carousel_page));
    EXPECT_FALSE(manager().monsterr->active_self());
    ASSERT_EQ(selector().items().size(), 23u);
    for (size_t i = 0; i < 23; ++i)
        EXPECT_EQ(&selector().items()[i]->entity(), manager().zbrane[i].get()) << i;
    EXPECT_EQ(text("ItemDataVyber"), "SELECT SECOND WEAPON");
    EXPECT_EQ(text("TextItemSelected"), "Pistol");
    EXPECT_EQ(text("TotalCoins"), "$1000");
    EXPECT_EQ(text("TextLevel"), "LVL 1");
    EXPECT_EQ(text("ItemDataSelected"), "First Weapon");
    EXPECT_EQ(text("ItemPrice"), "");
    // The carousel's back leads to the loadout page, whose back leads to the main page.
    click(carousel_page + "/Back");
    EXPECT_FALSE(open(carousel_page));
    EXPECT_TRUE(open(shop_page));
    EXPECT_TRUE(manager().monsterr->active_self());
    click(shop_page + "/Back");
    expect_main_page();
    EXPECT_EQ(world->first_tagged("MainCamera")->position(), camera);

    // Escape goes back a page at a time and never quits from inside the shop.
    for (int visit = 0; visit < 2; ++visit) {
        open_slot(3);
        EXPECT_EQ(text("ItemDataVyber"), "SELECT THIRD WEAPON");
        press_key(engine::menu_input::back_key);
        EXPECT_FALSE(open(carousel_page));
        EXPECT_TRUE(open(shop_page));
        press_key(engine::menu_input::back_key);
        expect_main_page();
        EXPECT_FALSE(engine::app::quit_requested(*world));
    }
    EXPECT_EQ(world->first_tagged("MainCamera")->position(), camera);
    // A weapon chosen closes the carousel onto the loadout page too.
    open_slot(1);
    click(carousel_page + "/Select");
    EXPECT_TRUE(open(shop_page));
    EXPECT_TRUE(manager().monsterr->active_self());
    click(shop_page + "/Back");
    expect_main_page();
    EXPECT_EQ(world->log().count(engine::LogLevel::error), 0u);
}

TEST_F(MenuShop, PurchasesFollowTheCoinsAndTheLevelAndNothingIsPaidTwice) {
    // Heavy pistol (3): 400 coins from level 1. Baseball bat (5): 350 coins from level 2.
    struct Case {
        int weapon, money;
        float xp;
        const char* answer;  // null: bought
        int money_after;
    } cases[] = {
        {3, 1000, 1000, nullptr, 600},           {3, 400, 1000, nullptr, 0},
        {3, 399, 1000, "Not enough coins", 399}, {5, 1000, 1999, "Low level", 1000},
        {5, 300, 1000, "Low level", 300},        {5, 350, 2000, nullptr, 0},
        {5, 349, 2999, "Not enough coins", 349}, {0, 1000, 1000, "Already Owned", 1000},
        {2, 0, 1000, "Already Owned", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "weapon " << c.weapon << ", coins " << c.money << ", xp " << c.xp);
        player(c.money, c.xp);
        const int owned_before = pref(std::to_string(c.weapon));
        open_menu();
        open_slot(1);
        go_to(c.weapon);
        click(carousel_page + "/Buy");
        game::ItemsManager& item = *selector().items()[static_cast<size_t>(c.weapon)];
        Entity& lock = *item.entity().find_child("Lock");
        EXPECT_EQ(pref(game::pref::coins), c.money_after);
        EXPECT_EQ(manager().Coins, c.money_after);
        EXPECT_EQ(text("TotalCoins"), "$" + std::to_string(c.money_after));
        EXPECT_EQ(label("Menu/Top bar/Coins"), "$" + std::to_string(c.money_after));
        if (c.answer) {
            EXPECT_EQ(text("ItemData"), c.answer);
            EXPECT_EQ(pref(std::to_string(c.weapon)), owned_before);
            EXPECT_EQ(lock.active_self(), owned_before != 1);
            continue;
        }
        EXPECT_EQ(pref(std::to_string(c.weapon)), 1);
        EXPECT_FALSE(item.Locked);
        EXPECT_FALSE(lock.active_self());
        EXPECT_EQ(text("ItemPrice"), "");
        // The second press of buy, and one after the menu is opened again, take nothing.
        click(carousel_page + "/Buy");
        EXPECT_EQ(text("ItemData"),
                  c.money_after >= item.value ? "Already Owned" : "Not enough coins");
        EXPECT_EQ(pref(game::pref::coins), c.money_after);
        open_menu();
        open_slot(1);
        go_to(c.weapon);
        EXPECT_FALSE(selector().items()[static_cast<size_t>(c.weapon)]->Locked);
        click(carousel_page + "/Buy");
        EXPECT_EQ(pref(game::pref::coins), c.money_after);
        // Back to a weapon the player does not own.
        world->prefs().set_int(std::to_string(c.weapon), 0);
    }
}

TEST_F(MenuShop, ASlotTakesAnOwnedWeaponThatNoOtherSlotCarries) {
    open_menu();  // a fresh install: 0, 2 and 4 in the slots
    EXPECT_EQ(slot_labels(), (std::vector<std::string>{"Pistol", "Submachine gun", "PDR carbine"}));
    open_slot(1);
    go_to(2);
    click(carousel_page + "/Select");
    EXPECT_EQ(text("ItemDataError"), "Already selected as second weapon");
    EXPECT_TRUE(open(carousel_page));
    go_to(4);
    click(carousel_page + "/Select");
    EXPECT_EQ(text("ItemDataError"), "Already selected as third weapon");
    go_to(1);  // the knife, not owned
    click(carousel_page + "/Select");
    EXPECT_EQ(text("ItemData"), "Unlock first");
    EXPECT_EQ(pref(game::pref::first_weapon), 0);
    // The error clears three seconds after the last one.
    world->step_frames(181);
    EXPECT_EQ(text("ItemDataError"), "");

    // Bought and carried in slot 1; then slot 2 cannot have it as well.
    go_to(3);
    click(carousel_page + "/Buy");
    click(carousel_page + "/Select");
    EXPECT_EQ(pref(game::pref::first_weapon), 3);
    EXPECT_TRUE(open(shop_page));
    EXPECT_EQ(slot_labels(),
              (std::vector<std::string>{"Heavy pistol", "Submachine gun", "PDR carbine"}));
    click(shop_page + "/Slot 2");
    EXPECT_EQ(text("ItemDataVyber"), "SELECT SECOND WEAPON");
    go_to(3);
    click(carousel_page + "/Select");
    EXPECT_EQ(text("ItemDataError"), "Already selected as first weapon");
    go_to(0);
    click(carousel_page + "/Select");
    EXPECT_EQ(pref(game::pref::second_weapon), 0);
    EXPECT_EQ(pref(game::pref::first_weapon), 3);
    EXPECT_EQ(pref(game::pref::third_weapon), 4);
    // The next visit marks the items by the slots they now fill.
    open_menu();
    EXPECT_EQ(world->find_path(carousel_page + "/Selector/Heavy pistol")
                  ->find_component<game::ItemsManager>()
                  ->first,
              true);
}

TEST_F(MenuShop, SlotsHoldingAnIndexOutsideTheTableCanBeFilledAgain) {
    player(1000, 1000);
    world->prefs().set_int(game::pref::first_weapon, 99);
    world->prefs().set_int(game::pref::second_weapon, -3);
    open_menu();
    EXPECT_EQ(world->log().count(engine::LogLevel::error), 0u);
    EXPECT_EQ(slot_labels(), (std::vector<std::string>{"", "", "PDR carbine"}));
    open_slot(1);
    EXPECT_TRUE(world->log().contains("stored firstweapon 99 is outside the weapon table"));
    click(carousel_page + "/Select");
    EXPECT_EQ(pref(game::pref::first_weapon), 0);
    EXPECT_EQ(slot_labels(), (std::vector<std::string>{"Pistol", "", "PDR carbine"}));
}

TEST_F(MenuShop, TheKeysAloneBuyAndChooseAWeapon) {
    player(1000, 1000);
    open_menu();
    auto* navigator = world->system<engine::UiNavigator>();
    ASSERT_NE(navigator, nullptr);
    click("Menu/Weapons");
    // The first key shows the focus on the loadout page's first slot; Enter opens it.
    press(engine::menu_input::down);
    ASSERT_NE(navigator->focused(), nullptr);
    EXPECT_EQ(navigator->focused()->name(), "Slot 1");
    press(engine::menu_input::submit);
    ASSERT_TRUE(open(carousel_page));
    // The focus goes to the control nearest the slot button, the arrow beside the carousel;
    // one more step right and the arrows turn the carousel.
    auto focus = [&] { return navigator->focused() ? navigator->focused()->name() : "none"; };
    press(engine::menu_input::right);
    EXPECT_EQ(focus(), "Previous");
    press(engine::menu_input::right);
    EXPECT_EQ(focus(), "Selector");
    EXPECT_EQ(selector().IndexSelected, 0);
    for (int n = 0; n < 3; ++n) press(engine::menu_input::right);
    EXPECT_EQ(selector().IndexSelected, 3);
    EXPECT_EQ(text("TextItemSelected"), "Heavy pistol");
    // Enter on a weapon not owned asks to unlock it first; the buy button buys it.
    press(engine::menu_input::submit);
    EXPECT_EQ(text("ItemData"), "Unlock First");
    EXPECT_TRUE(open(carousel_page));
    press(engine::menu_input::down);
    EXPECT_EQ(focus(), "Select");
    press(engine::menu_input::left);
    EXPECT_EQ(focus(), "Buy");
    press(engine::menu_input::submit);
    EXPECT_EQ(pref("3"), 1);
    EXPECT_EQ(pref(game::pref::coins), 600);
    // Select puts it into slot 1 and goes back to the loadout page; Escape to the main page.
    press(engine::menu_input::right);
    EXPECT_EQ(focus(), "Select");
    press(engine::menu_input::submit);
    EXPECT_EQ(pref(game::pref::first_weapon), 3);
    EXPECT_TRUE(open(shop_page));
    press(engine::menu_input::back);
    expect_main_page();
}

TEST_F(MenuShop, AMissionThatCannotStartLeavesTheMenuAndTheStoreAsTheyWere) {
    // "Hra": cut off in the middle. "Hra 2": names a template nobody has. "Hra 3": a folder where
    // the file should be, as on an install without it. "Hra 4": a good level.
    write_scene("Hra", R"({"objects": [{"name": "Level", "children": [{"name": "Gro)");
    write_scene("Hra 2", R"({"objects": [{"name": "Level", "instance": "no_such_template"}]})");
    fs::create_directories(dir / "overlay" / "scenes" / "Hra 3.json");
    write_scene("Hra 4", R"({"objects": [{"name": "Level marker"}]})");
    player(1000, 1000);
    world->prefs().set_int(game::pref::mission, 7);
    open_menu();
    engine::Text& error =
        *world->find_path("Menu/Missions/Mission error")->find_component<engine::Text>();
    click("Menu/Main buttons/Play");
    for (int mission : {0, 1, 2, 4}) {
        SCOPED_TRACE(mission);
        world->log().clear();
        click("Menu/Missions/Pages/Page 1/Mission " + std::to_string(mission + 1));
        world->step_frames(5);
        EXPECT_EQ(world->active_scene(), "menu");
        EXPECT_EQ(pref(game::pref::mission), 7);
        EXPECT_EQ(error.text, "This mission cannot be started.");
        EXPECT_TRUE(world->log().contains("menu: mission " + std::to_string(mission) +
                                          " cannot be started"));
        // The mission page stays, its buttons work and its back leads to the main page.
        EXPECT_TRUE(open("Menu/Missions"));
    }
    world->step_frames(5 * 60);
    EXPECT_EQ(error.text, "");
    click("Menu/Missions/Back");
    expect_main_page();
    // Two quick picks, a broken one and then a good one: the good one is played.
    click("Menu/Main buttons/Play");
    manager().nacistLevel(0);
    manager().nacistLevel(3);
    world->step_frames(5);
    EXPECT_EQ(world->active_scene(), "Hra 4");
    EXPECT_EQ(pref(game::pref::mission), 3);
}

TEST_F(MenuShop, TheBannerRotatesAndATapOpensItsGamesStorePage) {
    open_menu();
    world->step_frames(15);
    Entity& banner = *world->find_path("Menu/Banner");
    ASSERT_EQ(banner.child_count(), 3u);
    EXPECT_TRUE(banner.child(0)->active_self());
    world->step_frames(6 * 60);
    EXPECT_FALSE(banner.child(0)->active_self());
    EXPECT_TRUE(banner.child(1)->active_self());
    click("Menu/Banner/" + banner.child(1)->name());
    const auto urls = engine::app::recorded_urls(*world);
    ASSERT_FALSE(urls.empty());
    EXPECT_EQ(urls.back(), "market://details?id=com.orvel.dinohunts");
    EXPECT_EQ(pref("vypnout1"), 1);
    world->step_frames(61);
    EXPECT_FALSE(banner.active_in_tree());
    // The menu goes on without it.
    expect_main_page();
}

TEST_F(MenuShop, TheAdsObjectOutlivesTheMenuAndTheRewardedButtonPaysPerWatchedAdvert) {
    open_menu();
    world->step_frames(30);
    Entity* ads = world->first_tagged(game::ads_tag);
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->persistent());
    auto& scripted = *engine::ads::scripted_ads(*world);
    const float xp = world->prefs().get_float(game::pref::experience);
    scripted.script("Rewarded_Android", engine::ads::Outcome::completed);
    click("Menu/Main/Advert");
    world->step_frames(5);
    const float paid = world->prefs().get_float(game::pref::experience) - xp;
    EXPECT_GE(paid, game::reward_min);
    EXPECT_LE(paid, game::reward_max);
    // A show that never answers, then one skipped: nothing more is paid and the menu goes on.
    scripted.script("Rewarded_Android", engine::ads::Outcome::show_never);
    click("Menu/Main/Advert");
    world->step_frames(60);
    scripted.script("Rewarded_Android", engine::ads::Outcome::skipped);
    click("Menu/Main/Advert");
    world->step_frames(60);
    EXPECT_FLOAT_EQ(world->prefs().get_float(game::pref::experience) - xp, paid);
    expect_main_page();
    // The menu again, and a level: still the one ads object.
    open_menu();
    EXPECT_EQ(world->all_tagged(game::ads_tag).size(), 1u);
    EXPECT_EQ(world->first_tagged(game::ads_tag), ads);
    write_scene("Hra", R"({"objects": [{"name": "Level marker"}]})");
    world->load_scene_now("Hra");
    world->step();
    EXPECT_EQ(world->first_tagged(game::ads_tag), ads);
    // Without an ad service on the device the button says so and nothing changes.
    scripted.set_supported(false);
    open_menu();
    const float before = world->prefs().get_float(game::pref::experience);
    click("Menu/Main/Advert");
    world->step_frames(5);
    EXPECT_EQ(world->prefs().get_float(game::pref::experience), before);
    expect_main_page();
}

}  // namespace
