// The weapon shop through the engine loop on the shop fixture: the labels of a fresh install,
// purchases at the level and coin boundaries, a weapon never sold twice nor given away, loadout
// slots that refuse duplicates, the error label cleared three seconds after the last error, and
// undoing this visit's purchases.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "menus/items_manager.h"
#include "menus/pref_keys.h"
#include "menus/selector_manager.h"
#include "menus/shop_host.h"
#include "platform/core/json_text.h"
#include "platform/core/world.h"
#include "platform/ui/carousel.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "support/fixture_setup.h"
#include "support/test_world.h"

namespace {

using game::ItemsManager;
using game::SelectorManager;

// The menu controller's part the shop uses: coins from "money", the level from "xp", purchases
// that keep "money" equal to the coins, and the refund of this visit's spending, with the items'
// lock flags and slot marks set from the store before the first frame.
class ShopHostFixture : public engine::Component, public game::ShopHost {
public:
    static void describe(engine::ClassBuilder<ShopHostFixture>&) {}
    // Runs in open()'s first step, before the carousel is switched on, so the shop finds coins,
    // level, locks and slot marks already set. The store is read once here; a test that wants
    // other values must write them before open().
    void start() override {
        engine::Prefs& prefs = world().prefs();
        Coins = prefs.get_int(game::pref::coins);
        Level = game::player_level(prefs.get_float(game::pref::experience));
        engine::Entity* selector = world().find_path("CanvasSelector/Selector");
        // A child's position under the selector is its weapon number, so the children must stay in
        // the order of the stored numbers. Without a selector the loop does not run.
        for (size_t p = 0; selector && p < selector->child_count(); ++p) {
            auto* item = selector->child(p)->find_component<ItemsManager>();
            const int w = static_cast<int>(p);
            // Any stored value other than 1 counts as not owned.
            item->Locked = prefs.get_int(game::weapon_owned_key(w)) != 1;
            // The marks are only switched on here, never off, and a stored number beyond the last
            // child, such as 57, marks no item.
            if (prefs.get_int(game::pref::first_weapon) == w) item->first = true;
            if (prefs.get_int(game::pref::second_weapon) == w) item->second = true;
            if (prefs.get_int(game::pref::third_weapon) == w) item->third = true;
        }
    }
    int shop_coins() const override { return Coins; }
    int shop_level() const override { return Level; }
    // Paying the exact balance is allowed: 500 coins less 500 leaves 0, which is not below zero.
    // CoinsSpent adds up what this visit cost so that a reset can return it.
    void shop_purchase(int amount) override {
        if (Coins - amount < 0) return;
        Coins -= amount;
        CoinsSpent += amount;
        world().prefs().set_int(game::pref::coins, Coins);
    }
    // Zeroing CoinsSpent makes a second call add nothing. Only the fields change here; the reset
    // test also expects the stored coins back at 1000, so the shop has to write that amount
    // itself.
    void shop_reset_purchases() override {
        Coins += CoinsSpent;
        CoinsSpent = 0;
    }
    void shop_toggle_backdrop() override { ++backdrop_toggles; }
    void shop_selected(engine::Entity* item) override { selected = item; }

    int Coins = 0, CoinsSpent = 0, Level = 0, backdrop_toggles = 0;
    // Stays null until the shop reports a chosen item, which is how the Back test tells that
    // nothing was chosen.
    engine::Entity* selected = nullptr;
};

class Shop : public ::testing::Test {
protected:
    // Table tests call this again for each row to get a new world and store. From then until the
    // next open(), host and selector still refer to the previous world.
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<ShopHostFixture>("ShopHostFixture");
        // Has to come before a test's own writes to the store, so that the values a test sets are
        // the ones start() reads.
        game::run_menu_start_blocks(world->prefs());
    }
    // Loads the fixture (with its carousel reading `catalog`), lets the controller start, then
    // opens the carousel as the menu does.
    void open(const std::string& catalog = "weapons.json") {
        std::ifstream in(testing_support::fixture_content_dir() / "scenes" / "shop_fixture.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::Json scene = engine::parse_json_text(text);
        // The path is tied to the fixture's layout: the last child of the fourth root object must
        // hold the SelectorManager. If no component matches, the scene's own catalog value stays
        // in force.
        for (auto& c : scene["objects"][3]["children"].back()["components"]) {
            if (c["class"] == "SelectorManager") c["fields"]["catalog"] = catalog;
        }
        world->load_scene_json_now(scene, "shop_fixture.json", "shop_fixture");
        host = world->find_path("Controller")->add_component<ShopHostFixture>();
        // This step runs the controller's start() while the carousel has yet to open.
        world->step();
        for (const char* hidden : hidden_labels) {
            // Done before the carousel is switched on, so that it starts up with these labels
            // already inactive.
            world->find_path(std::string("CanvasSelector/") + hidden)->set_active(false);
        }
        world->find_path("CanvasSelector")->set_active(true);
        world->step();
        selector = world->find_path("CanvasSelector/Selector")->find_component<SelectorManager>();
        ASSERT_TRUE(selector);
    }
    std::string text(const std::string& label) {
        return world->find_path("CanvasSelector/" + label)->find_component<engine::Text>()->text;
    }
    // The step after the click gives the shop a frame to act and refresh its labels before the
    // test reads them.
    void click(const std::string& button) {
        world->find_path("CanvasSelector/" + button)->find_component<engine::Button>()->click();
        world->step();
    }
    // Only moves forward and relies on the wrap at the end: from 2 to 0 it presses Next three
    // times, by way of 3 and 4. The index must be from 0 to 4, or the loop never ends. Each press
    // also costs a frame.
    void go_to(int index) {
        while (selector->IndexSelected != index) click("Next");
    }
    // at() throws on an index outside the item list instead of reading past it.
    ItemsManager& item(int index) { return *selector->items().at(index); }
    int pref(std::string_view key) { return world->prefs().get_int(key); }
    // Matches a part of an entry's text, so callers need not spell out the whole message.
    bool logged(const std::string& part) {
        for (const auto& e : world->log().entries()) {
            if (e.text.find(part) != std::string::npos) return true;
        }
        return false;
    }
    bool carousel_open() { return world->find_path("CanvasSelector")->active_in_tree(); }

    std::unique_ptr<engine::World> world;
    ShopHostFixture* host = nullptr;
    SelectorManager* selector = nullptr;
    // Names below CanvasSelector that open() switches off; fill it before calling open().
    std::vector<const char*> hidden_labels;
};

TEST_F(Shop, FreshInstallShowsTheFirstRunLoadoutAndTheWeaponTable) {
    open();
    EXPECT_EQ(text("TextItemSelected"), "Pistol");
    EXPECT_EQ(text("TextLevel"), "LVL 1");
    EXPECT_EQ(text("TotalCoins"), "$1000");
    EXPECT_EQ(text("ItemDataVyber"), "SELECT FIRST WEAPON");
    EXPECT_EQ(text("ItemDataSelected"), "First Weapon");
    // The pistol is already owned, so no price shows; the locked weapon 3 further down shows one.
    EXPECT_EQ(text("ItemPrice"), "");
    EXPECT_EQ(text("ItemData"), "A light sidearm: twelve rounds, quick to reload.");
    // Weapons 0, 2 and 4 fill the three loadout slots and start unlocked; 1 and 3 start locked.
    for (int w = 0; w < 5; ++w) EXPECT_EQ(item(w).Locked, w % 2 == 1) << w;
    // The item names, prices and gates come from the weapon table.
    EXPECT_EQ(item(3).entity().name(), "Heavy pistol");
    EXPECT_EQ(item(3).value, 400);
    EXPECT_EQ(item(3).AvailableAtLvl, 1);
    go_to(2);
    EXPECT_EQ(text("ItemDataSelected"), "Second Weapon");
    go_to(3);
    EXPECT_EQ(text("ItemPrice"), "Price $400");
    EXPECT_EQ(text("ItemDataSelected"), "");
}

TEST_F(Shop, StepsWrapRoundBothEnds) {
    open();
    click("Prev");
    EXPECT_EQ(selector->IndexSelected, 4);
    EXPECT_EQ(text("TextItemSelected"), "PDR carbine");
    click("Next");
    EXPECT_EQ(selector->IndexSelected, 0);
    // The manager keeps its own index beside the carousel's selection, and the two must agree
    // after a wrap.
    EXPECT_EQ(
        world->find_path("CanvasSelector/Selector")->find_component<engine::Carousel>()->selected(),
        0);
}

struct BuyCase {
    float xp;
    int coins;
    const char* answer;  // empty: bought
};

// With the gate at level 3, 2999.99 xp is still too low and 3000 is enough. The level is checked
// before the coins: 2999.99 xp with 400 coins fails both tests and answers "Low level". At a price
// of 500, 499 coins are refused and exactly 500 buy.
TEST_F(Shop, BuyAnswersAtTheLevelAndCoinBoundaries) {
    const BuyCase cases[] = {
        {2999.99f, 1000, "Low level"},
        {2999.99f, 400, "Low level"},
        {3000, 499, "Not enough coins"},
        {3000, 400, "Not enough coins"},
        {3000, 500, ""},
        {3000, 1000, ""},
        {2999.99f, 500, "Low level"},
    };
    for (const BuyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.xp) + " xp, " + std::to_string(c.coins) + " coins");
        SetUp();
        // Written between SetUp() and open(), because start() reads the store only once.
        world->prefs().set_float(game::pref::experience, c.xp);
        world->prefs().set_int(game::pref::coins, c.coins);
        open();
        go_to(3);
        // Set after open(), since opening fills the item from the weapon table with a price of 400
        // and level 1, which would replace these numbers.
        item(3).value = 500;
        item(3).AvailableAtLvl = 3;
        click("Buy");
        if (*c.answer) {
            EXPECT_EQ(text("ItemData"), c.answer);
            EXPECT_TRUE(item(3).Locked);
            // A weapon's owned key is its number as text, so "3" must still read 0 after a
            // refusal.
            EXPECT_EQ(pref("3"), 0);
            EXPECT_EQ(pref(game::pref::coins), c.coins);
            EXPECT_EQ(host->Coins, c.coins);
        } else {
            EXPECT_FALSE(item(3).Locked);
            EXPECT_EQ(pref("3"), 1);
            // The host's coins and the stored coins must drop together: 1000 becomes 500 and 500
            // becomes 0, which the label shows as "$0".
            EXPECT_EQ(host->Coins, c.coins - 500);
            EXPECT_EQ(pref(game::pref::coins), c.coins - 500);
            EXPECT_EQ(text("ItemPrice"), "");
            EXPECT_EQ(text("TotalCoins"), "$" + std::to_string(c.coins - 500));
        }
    }
}

TEST_F(Shop, AWeaponIsNeverSoldTwice) {
    open();
    go_to(3);
    click("Buy");
    // 1000 coins less the table price of 400.
    ASSERT_EQ(host->Coins, 600);
    click("Buy");
    EXPECT_EQ(text("ItemData"), "Already Owned");
    EXPECT_EQ(host->Coins, 600);
    // Owned and dearer than the balance: the coins answer first.
    item(3).value = 700;
    click("Buy");
    EXPECT_EQ(text("ItemData"), "Not enough coins");
    // The store holds weapon 1 as bought though its item still shows it locked: no second sale.
    world->prefs().set_int("1", 1);
    // Weapon 1 costs 150 and the balance is 600, so the coins cannot be the reason for the
    // refusal; only the stored ownership can.
    go_to(1);
    click("Buy");
    EXPECT_EQ(text("ItemData"), "Already Owned");
    EXPECT_EQ(host->Coins, 600);
    EXPECT_EQ(pref(game::pref::coins), 600);
}

// The host's own guard would let such a sale through: 1000 - (-150) is 1150, not below zero, so
// the buyer would gain coins. The shop therefore has to refuse before it calls shop_purchase().
TEST_F(Shop, ANegativePriceIsNotForSale) {
    open("shop_negative_catalog.json");
    EXPECT_TRUE(logged("weapon 1 \"Gift knife\" has a negative price (-150)"));
    go_to(1);
    click("Buy");
    EXPECT_EQ(text("ItemData"), "Not for sale");
    EXPECT_TRUE(item(1).Locked);
    EXPECT_EQ(pref("1"), 0);
    EXPECT_EQ(host->Coins, 1000);
    EXPECT_EQ(pref(game::pref::coins), 1000);
    // The table has three rows; the other items keep the scene's values.
    EXPECT_TRUE(logged("has 3 weapons for 5 items"));
    // Three rows cover items 0 to 2, so item 4 is past the end of the table.
    EXPECT_EQ(item(4).ItemData, "scene text 4");
}

TEST_F(Shop, ACatalogNameCannotLeaveTheContentFolder) {
    open("../content/weapons.json");
    EXPECT_TRUE(logged("is not a file name in the content folder"));
    // The scene's own text shows that no row of the refused table was applied.
    EXPECT_EQ(item(3).ItemData, "scene text 3");
}

// The slot being chosen is the first one, and weapon 2 already sits in the second. The refusal
// must leave both the stored slot and the open carousel alone.
TEST_F(Shop, FreshInstallSelectRefusesTheSecondSlotsWeaponAndTakesTheFirst) {
    open();
    go_to(2);
    click("Select");
    EXPECT_EQ(text("ItemDataError"), "Already selected as second weapon");
    EXPECT_EQ(pref(game::pref::first_weapon), 0);
    EXPECT_TRUE(carousel_open());
    go_to(0);
    // Weapon 0 already holds the first slot; choosing it again for that same slot is no duplicate
    // and closes the carousel.
    click("Select");
    EXPECT_EQ(pref(game::pref::first_weapon), 0);
    EXPECT_FALSE(carousel_open());
    EXPECT_TRUE(world->find_path("MainMenu")->active_self());
    // One toggle in total: closing switches the backdrop, while the refused Select before it did
    // not.
    EXPECT_EQ(host->backdrop_toggles, 1);
    EXPECT_EQ(host->selected, &item(0).entity());
}

TEST_F(Shop, BackClosesTheCarouselAndReturnsTheCamera) {
    open();
    click("Back");
    EXPECT_FALSE(carousel_open());
    // The selector is switched off along with its canvas, so opening the carousel again means
    // switching on both, as the reset test does.
    EXPECT_FALSE(world->find_path("CanvasSelector/Selector")->active_self());
    EXPECT_TRUE(world->find_path("MainMenu")->active_self());
    EXPECT_EQ(host->backdrop_toggles, 1);
    EXPECT_EQ(host->selected, nullptr);
    engine::Vec3 camera = world->find_path("Camera")->position();
    EXPECT_FLOAT_EQ(camera.x, 3.56f);
    EXPECT_FLOAT_EQ(camera.y, 0);
    EXPECT_FLOAT_EQ(camera.z, 0);
}

struct SlotCase {
    int slot;
    int weapon;
    const char* error;  // empty: written and closed
};

// The stored loadout is weapons 0, 2 and 4 in slots 0, 1 and 2. A weapon held by another slot is
// refused with that slot's name; the last two rows put a slot's own weapon back, which is
// accepted.
TEST_F(Shop, SlotDuplicatesAreRefused) {
    const SlotCase cases[] = {
        {0, 2, "Already selected as second weapon"},
        {0, 4, "Already selected as third weapon"},
        {1, 0, "Already selected as first weapon"},
        {1, 4, "Already selected as third weapon"},
        {2, 0, "Already selected as first weapon"},
        {2, 2, "Already selected as second weapon"},
        {1, 2, ""},
        {2, 4, ""},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + ", weapon " + std::to_string(c.weapon));
        SetUp();
        world->prefs().set_int(game::pref::choosing_slot, c.slot);
        open();
        go_to(c.weapon);
        click("Select");
        // Indexed by the slot number, so the order must be first, second, third.
        static constexpr std::string_view keys[] = {
            game::pref::first_weapon, game::pref::second_weapon, game::pref::third_weapon};
        if (*c.error) {
            EXPECT_EQ(text("ItemDataError"), c.error);
            EXPECT_TRUE(carousel_open());
            EXPECT_EQ(pref(keys[0]), 0);
            EXPECT_EQ(pref(keys[1]), 2);
            EXPECT_EQ(pref(keys[2]), 4);
        } else {
            // The accepted rows store the number the slot already held, so it is the closed
            // carousel that tells acceptance from refusal.
            EXPECT_FALSE(carousel_open());
            EXPECT_EQ(pref(keys[c.slot]), c.weapon);
        }
    }
}

TEST_F(Shop, ALockedWeaponCannotBeSelected) {
    open();
    go_to(1);
    click("Select");
    EXPECT_EQ(text("ItemData"), "Unlock first");
    // A tap on the selected locked item goes through the carousel's submit.
    world->find_path("CanvasSelector/Selector")->find_component<engine::Carousel>()->submit();
    world->step();
    // The capital F tells the two routes apart: the Select button answers "Unlock first", the
    // carousel's submit "Unlock First".
    EXPECT_EQ(text("ItemData"), "Unlock First");
    EXPECT_TRUE(carousel_open());
    EXPECT_EQ(pref(game::pref::first_weapon), 0);
}

TEST_F(Shop, TheErrorClearsThreeSecondsAfterTheLastOne) {
    open();
    go_to(2);
    click("Select");
    ASSERT_EQ(text("ItemDataError"), "Already selected as second weapon");
    world->step_frames(20, 0.1f);  // 2 s
    go_to(4);
    click("Select");
    EXPECT_EQ(text("ItemDataError"), "Already selected as third weapon");
    // Had the second error not restarted the countdown, the first one's three seconds would have
    // run out about a second after the second error, and the label would be empty by now.
    world->step_frames(15, 0.1f);  // 3.5 s after the first, 1.5 s after the second
    EXPECT_EQ(text("ItemDataError"), "Already selected as third weapon");
    world->step_frames(13, 0.1f);  // 2.8 s after the second
    EXPECT_EQ(text("ItemDataError"), "Already selected as third weapon");
    // Brings the time since the second error to 3.1 s, just past the limit.
    world->step_frames(3, 0.1f);
    EXPECT_EQ(text("ItemDataError"), "");
}

TEST_F(Shop, ResetHandsBackTheCoinsAndTheWeaponsTheyBought) {
    world->prefs().set_int(game::pref::choosing_slot, 1);
    open();
    engine::Material locked_look, owned_look;
    // Index 0 is the look of a locked item and index 1 that of an owned one.
    item(1).Materials = {&locked_look, &owned_look};
    go_to(1);
    click("Buy");
    EXPECT_EQ(item(1).displayed_material(), &owned_look);
    go_to(3);
    click("Buy");
    // 1000 less 150 for weapon 1 and 400 for weapon 3.
    ASSERT_EQ(host->Coins, 450);
    go_to(1);
    click("Select");
    ASSERT_EQ(pref(game::pref::second_weapon), 1);
    // The menu opens the carousel again.
    world->find_path("CanvasSelector")->set_active(true);
    // Select closed the carousel, which switched off the selector as well as the canvas.
    world->find_path("CanvasSelector/Selector")->set_active(true);
    world->step();
    click("Reset");
    EXPECT_EQ(host->Coins, 1000);
    EXPECT_EQ(pref(game::pref::coins), 1000);
    EXPECT_EQ(text("TotalCoins"), "$1000");
    EXPECT_EQ(pref("1"), 0);
    EXPECT_EQ(pref("3"), 0);
    EXPECT_TRUE(item(1).Locked);
    EXPECT_TRUE(item(3).Locked);
    EXPECT_EQ(item(1).displayed_material(), &locked_look);
    // The second slot held weapon 1, which the reset took back, so the slot returns to weapon 2
    // and does not keep a weapon the player no longer owns.
    EXPECT_EQ(pref(game::pref::second_weapon), 2);
    // A second reset has nothing left to hand back; buying again pays once.
    click("Reset");
    EXPECT_EQ(host->Coins, 1000);
    // Weapon 1 is still the selected item, so 1000 less its price of 150 leaves 850.
    click("Buy");
    EXPECT_EQ(host->Coins, 850);
    EXPECT_EQ(pref(game::pref::coins), 850);
}

TEST_F(Shop, BadStoredSlotsAndMissingLabelsAreLogged) {
    world->prefs().set_int(game::pref::first_weapon, 57);
    hidden_labels = {"TextItemSelected"};
    open();
    EXPECT_TRUE(logged("stored firstweapon 57 is outside the weapon table (0 to 4)"));
    EXPECT_TRUE(logged("TextGUI not found"));
    // Only the name label was hidden, yet the description label stays empty too.
    EXPECT_EQ(text("ItemData"), "");
    // Without labels the shop still sells.
    go_to(1);
    click("Buy");
    EXPECT_EQ(pref("1"), 1);
    EXPECT_EQ(host->Coins, 850);
}

}  // namespace
