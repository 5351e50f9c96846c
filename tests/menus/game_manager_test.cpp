// The main menu's controller through the engine loop on a small menu scene: the first and second
// start against the store, the rate request and its reward, the back key, the mission table, the
// quality label, the mission pages, purchases, the weapon items' flags and the backdrop monster.
#include "menus/game_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "app/game_setup.h"
#include "menus/pref_keys.h"
#include "platform/ai/ai_agent.h"
#include "platform/app/app_services.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/layout.h"
#include "platform/ui/paged_list.h"
#include "platform/ui/rect.h"

namespace fs = std::filesystem;

namespace {

using engine::Entity;
using engine::World;
using game::GameManager;

// Stands in for the shop's weapon item: the four flags the menu writes.
class ItemFlags : public engine::Component {
public:
    static constexpr const char* class_label = "ItemFlags";
    // The type is local to this test, so the game code cannot name it. The menu can reach the
    // flags only through these registered names, which therefore have to match the ones it writes.
    static void describe(engine::ClassBuilder<ItemFlags>& b) {
        b.field("Locked", &ItemFlags::Locked)
            .field("first", &ItemFlags::first)
            .field("second", &ItemFlags::second)
            .field("third", &ItemFlags::third);
    }
    bool Locked = false;
    bool first = false;
    bool second = false;
    bool third = false;
};

constexpr const char* menu_scene = "menu_fixture";

// The fixture keeps one folder for each test, holding the overlay scenes and the store file.
// Opening a second world on that folder plays the part of starting the game again.
class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-menu-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and so needs a writable buffer, which
        // data() on a non-const string gives.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Empty level scenes, so that a started mission's switch can be seen without a level.
        fs::create_directories(dir / "overlay" / "scenes");
        for (const char* name : {"Hra", "Hra 2", "Hra 3", "Hra 4"})
            std::ofstream(dir / "overlay" / "scenes" / (std::string(name) + ".json"))
                << R"({"objects": [{"name": "Level marker"}]})";
        world = open_world();
    }
    void TearDown() override {
        // The world has its store file in this folder, so it is closed before the folder is
        // deleted.
        world.reset();
        fs::remove_all(dir);
    }

    // A run of the game on the store file in the test's folder.
    std::unique_ptr<World> open_world() {
        engine::WorldOptions options;
        options.echo_log = false;
        options.overlay_dirs = {dir / "overlay"};
        options.register_classes = [](engine::ClassRegistry& r) { r.add<ItemFlags>("ItemFlags"); };
        auto w = app::make_world(options);
        // The file name is the same for each world of a test, so a later world reads what an
        // earlier one saved.
        w->prefs().open(dir / "prefs.json");
        return w;
    }

    void open_menu() {
        world->load_scene_now(menu_scene);
        // One step lets the menu's start code run, so the values and panels it sets can be checked
        // at once.
        world->step();
    }
    // Looked up anew each time, because loading a scene replaces the manager. A reference kept
    // from before a load must not be used after it.
    GameManager& manager() { return *world->find_first<GameManager>(); }
    Entity& panel(size_t i) { return *manager().canvasy.at(i); }
    bool shown(size_t i) { return panel(i).active_self(); }
    // Adding a half before the cast rounds to the nearest frame: 2.8 seconds become 168 frames and
    // 0.25 become 15.
    void run_seconds(float seconds) { world->step_frames(static_cast<int>(seconds * 60 + 0.5f)); }
    void click(const std::string& path) {
        Entity* button = world->find(path);
        // A fatal assertion leaves only this helper. The test itself goes on, with the failure
        // recorded and nothing clicked.
        ASSERT_NE(button, nullptr) << path;
        button->find_component<engine::Button>()->click();
        world->step();
    }
    engine::Prefs& prefs() { return world->prefs(); }
    // Writes the first-run marker so that the menu keeps the values a test sets.
    void returning_player() { game::run_menu_start_blocks(prefs()); }

    fs::path dir;
    std::unique_ptr<World> world;
};

TEST_F(GameManagerTest, AFreshInstallStartsWithTheFirstValuesAndASecondStartKeepsTheStore) {
    open_menu();
    GameManager& gm = manager();
    // The first-run values reach both the manager and the store: 1000 coins here, and the settings
    // read below.
    EXPECT_EQ(gm.Coins, 1000);
    EXPECT_EQ(gm.Level, 1);
    EXPECT_EQ(prefs().get_int("level"), 0);
    EXPECT_FLOAT_EQ(prefs().get_float("Yosa"), 60);
    EXPECT_FLOAT_EQ(prefs().get_float("Xosa"), 60);
    EXPECT_FLOAT_EQ(prefs().get_float("audio"), 1);
    EXPECT_EQ(world->quality_level(), 0);
    EXPECT_EQ(gm.percentLabel->text, "0%");
    EXPECT_TRUE(shown(game::panel::main));
    EXPECT_FALSE(shown(game::panel::rate_backdrop));
    run_seconds(1);
    EXPECT_FALSE(shown(game::panel::rate_window)) << "xp 1000 asks for no rating";

    // The player plays on; the store is saved and the game started again.
    prefs().set_int("money", 2350);
    // Half a point under the 3000 at which the rate request appears, so the second start tests the
    // threshold from just below.
    prefs().set_float("xp", 2999.5f);
    prefs().set_int("level", 23);
    prefs().set_float("Yosa", 31);
    prefs().set_int("SetQualityLevel", 4);
    prefs().set_int("ReklamaZacatek", 7);
    // A key that is a bare number marks the weapon with that number as owned when its value is 1.
    prefs().set_int("7", 1);
    // The store must be written out before the world goes, since the next world starts from the
    // file.
    ASSERT_TRUE(prefs().checkpoint());
    world.reset();
    world = open_world();
    open_menu();
    EXPECT_EQ(manager().Coins, 2350);
    // The stored level is 23 while the manager's Level is 2, so the field is no copy of the
    // preference with the similar name.
    EXPECT_EQ(manager().Level, 2);
    EXPECT_EQ(prefs().get_int("level"), 23);
    EXPECT_EQ(prefs().get_int("7"), 1);
    EXPECT_FLOAT_EQ(prefs().get_float("Yosa"), 31);
    // This value belongs to one run of the menu: the 7 that was saved is put back to 0 at the
    // start, unlike the other values here.
    EXPECT_EQ(prefs().get_int("ReklamaZacatek"), 0);
    EXPECT_EQ(world->quality_level(), 4);
    EXPECT_FLOAT_EQ(manager().QualitySlider->value(), 4);
    // The quality levels run from 0 to 5, so level 4 is four fifths, or 80%.
    EXPECT_EQ(manager().percentLabel->text, "80%");
    run_seconds(1);
    EXPECT_FALSE(shown(game::panel::rate_window)) << "xp below 3000 asks for no rating";
}

TEST_F(GameManagerTest, TheRateRequestPaysItsThousandCoinsOnceAndThenNeverReturns) {
    returning_player();
    // Exactly the threshold, which already counts as enough to ask.
    prefs().set_float("xp", 3000);
    prefs().set_int("money", 500);
    // A won mission leaves time frozen; the menu runs it again.
    world->set_time_scale(0);
    open_menu();
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_TRUE(shown(game::panel::main));
    // The main panel comes up first and the request replaces it within this quarter second, so
    // checking the window right after open_menu() would be too early.
    run_seconds(0.25f);
    EXPECT_FALSE(shown(game::panel::main));
    EXPECT_FALSE(shown(game::panel::main_buttons));
    EXPECT_TRUE(shown(game::panel::rate_backdrop));
    EXPECT_TRUE(shown(game::panel::rate_frame));
    EXPECT_TRUE(shown(game::panel::rate_window));

    // The pointer belongs to the menu scene and is good until the menu loads itself again after
    // the payment.
    Entity* coin = manager().canvasy[game::panel::flying_coin].get();
    engine::Vec2 coin_start = coin->find_component<engine::UiRect>()->position;
    click("Menu/Rate window/Yes");
    // The answer is stored at the tap, about three seconds before the coins are paid.
    EXPECT_EQ(prefs().get_int("showToast"), 1);
    EXPECT_EQ(engine::app::recorded_urls(*world),
              std::vector<std::string>{"market://details?id=com.orvel.sixtyhunts"});
    // A second tap on yes while the reward is on its way pays nothing more, and a late no
    // (the back key on the window) neither closes it nor lets the back key quit before the pay.
    click("Menu/Rate window/Yes");
    click("Menu/Rate window/No");
    EXPECT_TRUE(shown(game::panel::rate_window));
    EXPECT_FALSE(shown(game::panel::main));
    // The looks at about 2.8 and 3.2 seconds enclose the payment. The balance goes from 500 to
    // 1500 once, although yes was tapped twice.
    run_seconds(2.8f);
    EXPECT_EQ(prefs().get_int("money"), 500);
    EXPECT_NE(coin->find_component<engine::UiRect>()->position.x, coin_start.x)
        << "the coin flies to the counter";
    run_seconds(0.4f);
    EXPECT_EQ(prefs().get_int("money"), 1500);
    EXPECT_EQ(manager().CoinsText->text, "$1500");
    EXPECT_FALSE(coin->active_self());

    // About a second later the menu is read afresh, and the request is gone for good.
    GameManager* before = &manager();
    run_seconds(1.2f);
    ASSERT_NE(world->find_first<GameManager>(), before);
    EXPECT_EQ(manager().Coins, 1500);
    EXPECT_TRUE(shown(game::panel::main));
    run_seconds(1);
    EXPECT_FALSE(shown(game::panel::rate_window));
    EXPECT_EQ(prefs().get_int("money"), 1500);
    EXPECT_EQ(engine::app::recorded_urls(*world).size(), 1u);
}

TEST_F(GameManagerTest, NoClosesTheRateWindowAndTheRequestComesBackAtTheNextStart) {
    returning_player();
    prefs().set_float("xp", 4200);
    open_menu();
    run_seconds(0.25f);
    click("Menu/Rate window/No");
    EXPECT_FALSE(shown(game::panel::rate_window));
    EXPECT_TRUE(shown(game::panel::main));
    EXPECT_TRUE(shown(game::panel::main_buttons));
    // The refusal is not stored. With showToast still 0 the next start finds the same conditions
    // and asks again.
    EXPECT_EQ(prefs().get_int("showToast"), 0);
    // Longer than the three seconds a yes needs to pay out, so a reward still on its way would
    // arrive within this wait.
    run_seconds(5);
    EXPECT_EQ(prefs().get_int("money"), 1000);
    EXPECT_TRUE(engine::app::recorded_urls(*world).empty());
    open_menu();
    run_seconds(0.25f);
    EXPECT_TRUE(shown(game::panel::rate_window));
}

TEST_F(GameManagerTest, TheBackKeyQuitsOnlyFromTheMainPanel) {
    struct Case {
        const char* name;
        float xp;              // 3000 brings the rate window up
        bool open_missions;    // the mission panel is open
        bool closed_missions;  // ... and closed again
        bool quits;
    } cases[] = {{"main panel", 1000, false, false, true},
                 {"rate window up", 3000, false, false, false},
                 {"mission panel open", 1000, true, false, false},
                 {"mission panel closed again", 1000, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps the quit request and the log of one case out of the
        // next.
        world = open_world();
        returning_player();
        prefs().set_float("xp", c.xp);
        open_menu();
        // Gives the rate window time to appear in the case that has enough experience for it.
        run_seconds(0.25f);
        if (c.open_missions) click("Menu/Main buttons/Play");
        if (c.closed_missions) {
            manager().back();
            EXPECT_TRUE(shown(game::panel::main_buttons));
            EXPECT_TRUE(manager().weapontlacitko->active_self());
        }
        // The object tlacitka is active exactly while the mission panel is open, and so follows
        // the two flags of the case.
        EXPECT_EQ(manager().tlacitka->active_self(), c.open_missions && !c.closed_missions);
        world->input().press_key("Escape");
        world->step();
        EXPECT_EQ(engine::app::quit_requested(*world), c.quits);
        size_t exits = 0;
        // The exit lines are counted so that one key press asking to quit twice would be noticed.
        for (const auto& e : world->log().entries()) exits += e.text == "exit";
        EXPECT_EQ(exits, c.quits ? 1u : 0u);
    }
}

TEST_F(GameManagerTest, AMissionLoadsItsLevelSceneAndIndicesWithoutARowAreRefused) {
    // The remainder of the mission index by 4 picks the scene: 57 leaves 1 and gives the second
    // level, 59 leaves 3 and gives the fourth. The range has to be checked apart from that,
    // because -4 and INT_MIN also leave 0 and would otherwise load the first level.
    struct Case {
        int mission;
        const char* scene;  // null: refused
    } cases[] = {{0, "Hra"},    {1, "Hra 2"},  {2, "Hra 3"},       {3, "Hra 4"},      {4, "Hra"},
                 {57, "Hra 2"}, {58, "Hra 3"}, {59, "Hra 4"},      {60, nullptr},     {61, nullptr},
                 {-1, nullptr}, {-4, nullptr}, {INT_MIN, nullptr}, {INT_MAX, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        returning_player();
        // A value that no case uses as its mission, so a refused call that still wrote to the
        // store would show.
        prefs().set_int("level", 11);
        // The case before may have left a level scene active, so the menu is opened again each
        // time.
        open_menu();
        manager().nacistLevel(c.mission);
        run_seconds(0.1f);
        if (c.scene) {
            EXPECT_EQ(world->active_scene(), c.scene);
            EXPECT_NE(world->find("Level marker"), nullptr);
            EXPECT_EQ(prefs().get_int("level"), c.mission);
        } else {
            EXPECT_EQ(world->active_scene(), menu_scene);
            EXPECT_EQ(prefs().get_int("level"), 11);
        }
    }
    // The mission buttons pass their own index.
    open_menu();
    click("Menu/Main buttons/Play");
    // One step back from the first page goes round to the fourth, where mission 59 is.
    manager().prev();
    click("Menu/Missions/Page 4/Mission 59");
    run_seconds(0.1f);
    EXPECT_EQ(world->active_scene(), "Hra 4");
    EXPECT_EQ(prefs().get_int("level"), 59);
}

TEST_F(GameManagerTest, TheQualitySliderSetsTheLevelTheStoreAndTheLabel) {
    open_menu();
    engine::Slider& slider = *manager().QualitySlider;
    const char* labels[] = {"0%", "20%", "40%", "60%", "80%", "100%"};
    // The order jumps up and down and repeats no value, so each setting is a real change of the
    // slider.
    for (int level : {3, 5, 0, 1, 4, 2}) {
        slider.set_value(static_cast<float>(level));
        world->step();
        EXPECT_EQ(world->quality_level(), level);
        EXPECT_EQ(prefs().get_int("SetQualityLevel"), level);
        EXPECT_EQ(manager().percentLabel->text, labels[level]);
    }
    // A damaged stored value starts the menu on the nearest level there is.
    prefs().set_int("SetQualityLevel", 40);
    open_menu();
    // The stored 40 is brought down to 5, the highest level, before it reaches the label.
    EXPECT_EQ(world->quality_level(), 5);
    EXPECT_EQ(manager().percentLabel->text, "100%");
    // Values between two levels are accepted as well: 2.6 of 5 is 0.52.
    EXPECT_EQ(game::quality_percent(2.6f), "52%");
}

TEST_F(GameManagerTest, MissionPagesGoRoundBothWays) {
    open_menu();
    GameManager& gm = manager();
    // Returns the index of the active page and also checks that exactly one is active, so a page
    // left on after a turn fails here.
    auto page_shown = [&] {
        int shown_page = -1, count = 0;
        for (size_t i = 0; i < gm.itemy.size(); ++i) {
            if (gm.itemy[i]->active_self()) {
                shown_page = static_cast<int>(i);
                ++count;
            }
        }
        EXPECT_EQ(count, 1);
        return shown_page;
    };
    // The menu opens on page 0, so the fourth step forward goes from the last page back to the
    // first.
    int expected_next[] = {1, 2, 3, 0};
    for (int expected : expected_next) {
        gm.next();
        EXPECT_EQ(page_shown(), expected);
    }
    gm.prev();
    EXPECT_EQ(page_shown(), 3);
    gm.prev();
    EXPECT_EQ(page_shown(), 2);
}

TEST_F(GameManagerTest, PurchasesKeepTheStoreAndTheBalanceInStep) {
    open_menu();
    GameManager& gm = manager();
    gm.Purchase(400);
    EXPECT_EQ(gm.Coins, 600);
    EXPECT_EQ(prefs().get_int("money"), 600);
    // One coin more than the balance, the smallest price that has to be refused.
    gm.Purchase(601);  // too dear
    gm.Purchase(-50);  // a negative price hands out nothing
    EXPECT_EQ(gm.Coins, 600);
    // Refused purchases leave the sum spent alone, so it holds the first 400 and nothing else.
    EXPECT_EQ(gm.CoinsSpent, 400);
    // A price equal to the whole balance is allowed and takes it to exactly 0.
    gm.Purchase(600);
    EXPECT_EQ(prefs().get_int("money"), 0);
    gm.ResetPurshase();
    EXPECT_EQ(gm.Coins, 1000);
    EXPECT_EQ(gm.CoinsSpent, 0);
    // The reset touches the manager's two fields and not the store: the balance in memory is 1000
    // again while the saved money stays at 0.
    EXPECT_EQ(prefs().get_int("money"), 0);
    // The loadout slot being chosen.
    gm.tri();
    // Slots are stored counting from zero, so the third button writes 2 and the first writes 0.
    EXPECT_EQ(prefs().get_int("zmacklytlacitko"), 2);
    gm.jedna();
    EXPECT_EQ(prefs().get_int("zmacklytlacitko"), 0);
}

TEST_F(GameManagerTest, WeaponItemsShowOwnershipAndTheirLoadoutSlots) {
    returning_player();
    prefs().set_int("3", 2);  // any value but 1 is not owned
    prefs().set_int("9", 1);
    prefs().set_int("secondweapon", 9);
    prefs().set_int("thirdweapon", 9);
    // Loaded without the step that open_menu() adds. The items must be in the manager's list
    // before its first frame, when their flags are written.
    world->load_scene_now(menu_scene);
    std::vector<ItemFlags*> items;
    for (int i = 0; i < game::weapon_count; ++i) {
        Entity* item = world->create_object("Item " + std::to_string(i));
        // The world owns the components; these pointers only let the test read the flags
        // afterwards.
        items.push_back(item->add_component<ItemFlags>());
        manager().zbrane.emplace_back(item);
    }
    world->step();
    for (int i = 0; i < game::weapon_count; ++i) {
        SCOPED_TRACE(i);
        // Weapons 0, 2 and 4 come with the first-run values and 9 was set above. Weapon 3 holds a
        // 2 and stays locked.
        bool owned = i == 0 || i == 2 || i == 4 || i == 9;
        EXPECT_EQ(items[i]->Locked, !owned);
        EXPECT_EQ(items[i]->first, i == 0);
        EXPECT_EQ(items[i]->second, i == 9);
        // Weapon 9 was put in two slots, so it carries both flags: each slot is compared by
        // itself.
        EXPECT_EQ(items[i]->third, i == 9);
    }
}

TEST_F(GameManagerTest, TheBackdropMonsterStandsStillAndTogglesOff) {
    open_menu();
    GameManager& gm = manager();
    ASSERT_TRUE(gm.monsterr);
    Entity& monster = *gm.monsterr;
    EXPECT_TRUE(monster.active_in_tree());
    // Either there is no agent on the monster or it is switched off. Both keep it standing where
    // it is.
    EXPECT_TRUE(monster.find_in_children<engine::ai::AIAgent>() == nullptr ||
                !monster.find_in_children<engine::ai::AIAgent>()->live());
    bool any_model = false;
    // One live renderer is enough, since a model may carry others that are switched off.
    for (auto* r : monster.find_all_in_children<engine::MeshRenderer>()) any_model |= r->live();
    EXPECT_TRUE(any_model);
    int agents = 0;
    // Counts over the whole world, so an agent that the menu placed outside the monster would be
    // found too.
    world->for_each_live<engine::ai::AIAgent>([&](auto&) { ++agents; });
    EXPECT_EQ(agents, 0);
    // A second of frames gives the monster's remaining components the chance to log an error for
    // want of the agent.
    run_seconds(1);
    EXPECT_EQ(world->log().count(engine::LogLevel::error), 0u);
    gm.vypniDino();
    EXPECT_FALSE(monster.active_self());
    gm.vypniDino();
    EXPECT_TRUE(monster.active_self());
}

TEST_F(GameManagerTest, StoreAndMakerLinksGoThroughTheAppServices) {
    open_menu();
    GameManager& gm = manager();
    gm.rateGame();
    gm.facebook();
    gm.youtube();
    gm.google();
    gm.moregames();
    // The flag is read at each call: the same method opens the store search before this line and
    // the web page after it.
    gm.amazon = true;
    gm.moregames();
    // The links are recorded in call order, so one comparison checks both the targets and that
    // each call opened exactly one.
    EXPECT_EQ(engine::app::recorded_urls(*world),
              (std::vector<std::string>{
                  "market://details?id=com.orvel.sixtyhunts", "https://example.org/social",
                  "https://example.org/videos", "https://example.org/group",
                  "market://search?q=pub:Example Maker", "https://example.org/apps"}));
}

}  // namespace

// The shipped menu scene: its missions, controls and panels, laid out on phone and tablet screens.
class MenuSceneTest : public GameManagerTest {};

TEST_F(MenuSceneTest, SixtyMissionButtonsOnFourPagesStartTheirOwnMission) {
    world->load_scene_now("menu");
    world->step();
    EXPECT_EQ(world->log().count(engine::LogLevel::error), 0u);
    GameManager& gm = manager();
    ASSERT_EQ(gm.itemy.size(), 4u);
    std::vector<int> missions;
    for (const auto& page : gm.itemy) {
        // The true argument takes in inactive objects, which is needed because one page is shown
        // at a time and the buttons on the others are hidden.
        auto buttons = page->find_all_in_children<game::MissionButton>(true);
        EXPECT_EQ(buttons.size(), 15u) << page->name();
        for (auto* b : buttons) {
            // Each button must point at this scene's manager, as that is where it sends its
            // mission number.
            EXPECT_EQ(b->manager.get(), &gm);
            missions.push_back(b->mission);
        }
    }
    std::vector<int> expected(game::mission_count);
    for (int i = 0; i < game::mission_count; ++i) expected[i] = i;
    // The pages are walked in order, so this comparison proves three things at once: no mission is
    // missing, none appears twice and they run upwards from 0 to 59.
    EXPECT_EQ(missions, expected);
    EXPECT_EQ(gm.dino2.size(), 60u);
    for (const auto& t : gm.dino2) EXPECT_TRUE(t);
    ASSERT_EQ(gm.canvasy.size(), 7u);
    for (size_t i : {0, 1, 2, 3, 4, 6}) EXPECT_TRUE(gm.canvasy[i]) << i;
    // The shop's loadout page and carousel, and the banner.
    EXPECT_NE(world->find_path("Menu/Shop panel/Slot 1"), nullptr);
    EXPECT_NE(world->find_path("Menu/CanvasSelector/Selector"), nullptr);
    EXPECT_EQ(world->find_path("Menu/Banner")->child_count(), 3u);

    // A swipe or the page keys turn the list itself; the arrows go on from the page shown.
    auto* list = world->find_path("Menu/Missions/Pages")->find_component<engine::PagedList>();
    ASSERT_NE(list, nullptr);
    list->next_page();
    list->next_page();
    world->step();
    // The list stands on page 2 after being turned directly. A manager counting pages for itself
    // would still be at 0 and go to 1, so reaching 3 shows that it starts from the list's page.
    gm.next();
    EXPECT_EQ(list->page(), 3);
    EXPECT_TRUE(gm.itemy[3]->active_self());
    gm.next();
    EXPECT_EQ(list->page(), 0);

    // The last page, turned to backwards, holds mission 59, shown as 60.
    click("Menu/Main buttons/Play");
    gm.prev();
    // The label counts from one and the index from zero, so button 60 starts mission 59, which
    // belongs to the fourth level scene.
    click("Menu/Missions/Pages/Page 4/Mission 60");
    run_seconds(0.1f);
    EXPECT_EQ(world->active_scene(), "Hra 4");
    EXPECT_EQ(prefs().get_int("level"), 59);
}

TEST_F(MenuSceneTest, EveryControlShowsItsPressAndStaysReadableOnPhoneAndTabletScreens) {
    world->load_scene_now("menu");
    world->step();
    for (Entity* root : {world->find("Menu")}) {
        ASSERT_NE(root, nullptr);
        auto buttons = root->find_all_in_children<engine::Button>(true);
        EXPECT_GT(buttons.size(), 70u);
        for (auto* b : buttons) {
            // The red part of the pressed tint has to be clearly below full, or a press would
            // hardly be seen.
            EXPECT_LT(b->pressed_tint.r, 0.9f) << b->entity().path();
            auto* r = b->entity().find_component<engine::UiRect>();
            ASSERT_NE(r, nullptr) << b->entity().path();
            // The shorter side decides whether a control can be hit, so a long but thin button
            // fails as well.
            EXPECT_GE(std::min(r->size.x, r->size.y), 60.0f) << b->entity().path();
        }
        for (auto* t : root->find_all_in_children<engine::Text>(true))
            EXPECT_GE(t->font_size, 26) << t->entity().path();
    }
    // Every shown element lies on the screen, on a wide phone and a 4:3 tablet, with each page
    // and window shown in turn.
    GameManager& gm = manager();
    // Lays the interface out for a given screen size and checks each element's four edges. The
    // half unit of slack absorbs rounding, and the label tells which panel was open when an edge
    // fails.
    auto on_screen = [&](engine::Vec2 screen, const char* what) {
        engine::UiLayout layout = engine::layout_ui(*world, screen);
        for (const engine::UiElement& e : layout.elements) {
            if (!e.layout) continue;
            EXPECT_GE(e.rect.min.x, -0.5f) << what << " " << e.object->path();
            EXPECT_GE(e.rect.min.y, -0.5f) << what << " " << e.object->path();
            EXPECT_LE(e.rect.max.x, screen.x + 0.5f) << what << " " << e.object->path();
            EXPECT_LE(e.rect.max.y, screen.y + 0.5f) << what << " " << e.object->path();
        }
    };
    for (engine::Vec2 screen : {engine::Vec2{2400, 1080}, engine::Vec2{2048, 1536}}) {
        on_screen(screen, "main");
        gm.Play();
        // Four steps forward show each page once and end on the first again, so the second screen
        // size starts from the same page.
        for (int p = 0; p < 4; ++p) {
            on_screen(screen, "missions");
            gm.next();
        }
        gm.back();
        gm.ShowToast();
        // The window and its frame are switched on by hand, because no frames run here in which
        // the request could bring them up after its delay.
        gm.canvasy[game::panel::rate_window]->set_active(true);
        gm.canvasy[game::panel::rate_frame]->set_active(true);
        on_screen(screen, "rate window");
        gm.oknoRate(false);
        // The shop's two pages, every banner.
        world->find_path("Menu/Shop panel")->set_active(true);
        on_screen(screen, "loadout page");
        world->find_path("Menu/Shop panel")->set_active(false);
        world->find_path("Menu/CanvasSelector")->set_active(true);
        // The carousel gets one frame after being switched on before it is measured.
        world->step();
        on_screen(screen, "weapon carousel");
        world->find_path("Menu/CanvasSelector")->set_active(false);
        // The inner loop leaves exactly one banner on at a time, so each is measured as the player
        // would see it.
        for (const auto& banner : world->find_path("Menu/Banner")->children()) {
            for (const auto& other : world->find_path("Menu/Banner")->children())
                other->set_active(other == banner);
            on_screen(screen, "banner");
        }
    }
}
