// The loading screen through the engine loop: the bar follows the background load of the
// scene at build-list position 1, and a missing or refused scene leaves the screen up and says so.
#include "menus/loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ui/labels.h"
#include "platform/ui/layout.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using game::Loading;

// Records the bar's fill at each presentation step, what the frame draws, into a list that
// outlives the loading scene.
class FillProbe : public Component {
public:
    static constexpr const char* class_label = "FillProbe";
    static void describe(ClassBuilder<FillProbe>&) {}
    // Shared ownership lets LoadingRun keep the list readable after the scene switch has destroyed
    // this component.
    std::shared_ptr<std::vector<float>> drawn = std::make_shared<std::vector<float>>();
    void presentation_update() override {
        // The probe reads the Image on its own entity, so it has to sit on the bar itself; without
        // an Image the frame adds no entry.
        if (auto* image = entity().find_component<Image>()) drawn->push_back(image->fill_amount);
    }
};

// Brings a world up to the first frame of the loading fixture, with the load already requested.
// `bar` is a raw pointer into the loading scene, so use it only while that scene is still active;
// `op` and `drawn` are shared and stay valid after the switch.
struct LoadingRun {
    std::unique_ptr<World> world;
    Image* bar = nullptr;
    std::shared_ptr<AsyncOperation> op;
    std::shared_ptr<std::vector<float>> drawn;

    explicit LoadingRun(std::vector<std::string> build_list,
                        std::vector<std::filesystem::path> overlays = {}) {
        WorldOptions options;
        options.echo_log = false;
        options.overlay_dirs = std::move(overlays);
        options.register_classes = [](ClassRegistry& registry) {
            registry.add<FillProbe>("FillProbe");
        };
        world = app::make_world(options);
        world->set_build_list(std::move(build_list));
        world->load_scene_now("loading_fixture");
        bar = world->find_path("Loading screen/Bar")->find_component<Image>();
        // Added before the first step, so that the frame which starts the load is recorded too and
        // becomes drawn[0].
        drawn = world->find_path("Loading screen/Bar")->add_component<FillProbe>()->drawn;
        world->step();  // the start runs and the load begins
        // Null when the build list has no scene at position 1, so tests that expect a load assert
        // on it before using it.
        op = world->find_first<Loading>()->operation();
    }
};

TEST(LoadingTest, TheBarFollowsTheLoadUntilTheNextSceneTakesOver) {
    LoadingRun run({"loading_fixture", "menu_widgets"});
    ASSERT_NE(run.op, nullptr);
    // The frame that started the load drew an empty bar; the next one draws the progress the
    // load reported, then the scene switches.
    ASSERT_EQ(run.drawn->size(), 1u);
    EXPECT_EQ(run.drawn->at(0), 0);
    std::vector<float> reported;
    // Progress is read before each step because that step draws the value reported so far. The cap
    // of 20 frames turns a load that never ends into a failed check instead of an endless loop.
    for (int frame = 0; frame < 20 && run.world->active_scene() == "loading_fixture"; ++frame) {
        reported.push_back(run.op->progress);
        run.world->step();
    }
    EXPECT_EQ(run.world->active_scene(), "menu_widgets");
    // One entry comes from the constructor's step and one from each step of the loop, the
    // switching step included: two steps give three entries, and reported[0] pairs with drawn[1].
    ASSERT_EQ(run.drawn->size(), reported.size() + 1);
    for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(run.drawn->at(i + 1), reported[i]);
    EXPECT_FLOAT_EQ(run.drawn->back(), 0.9f);
    EXPECT_TRUE(run.op->done);
    EXPECT_FALSE(run.op->failed);
    EXPECT_TRUE(run.world->log().contains("loading progress: 0.9"));
    EXPECT_NE(run.world->find_path("Menu"), nullptr);
    EXPECT_EQ(run.world->find_path("Loading screen"), nullptr);
}

TEST(LoadingTest, WithoutItsBarTheLoadStillLeadsOn) {
    WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(options);
    world->set_build_list({"loading_fixture", "menu_widgets"});
    world->load_scene_now("loading_fixture");
    // Cleared after the scene is loaded but before its first step, so the start already finds no
    // bar. LoadingRun would not do here, since its constructor runs that step.
    world->find_first<Loading>()->loadingUI = nullptr;
    world->step_frames(5);
    EXPECT_EQ(world->active_scene(), "menu_widgets");
    EXPECT_TRUE(
        world->log().contains("is missing field \"loadingUI\"; the load goes on without a bar"));
}

TEST(LoadingTest, TheBarMovesWhileTimeIsFrozen) {
    LoadingRun run({"loading_fixture", "menu_widgets"});
    // The constructor's step has already begun the load at normal speed; the frames after it run
    // with time stopped.
    run.world->set_time_scale(0);
    run.world->step_frames(5);
    EXPECT_EQ(run.world->active_scene(), "menu_widgets");
}

TEST(LoadingTest, NoSceneAtPositionOneLeavesTheScreenUpAndSaysSo) {
    LoadingRun run({"loading_fixture"});
    EXPECT_EQ(run.op, nullptr);
    run.world->step_frames(10);
    EXPECT_EQ(run.world->active_scene(), "loading_fixture");
    EXPECT_EQ(run.bar->fill_amount, 0);
    EXPECT_TRUE(run.world->log().contains("no scene at build list position 1"));
    EXPECT_TRUE(run.world->log().contains("Loading: nothing to load at build list position 1"));
    EXPECT_FALSE(run.world->log().contains("load done"));
}

TEST(LoadingTest, ARefusedSceneFileIsNotReportedAsDone) {
    // The process id keeps test processes running at the same time out of each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("loading_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    // The array and object are never closed, so the file exists but is not valid JSON. The
    // temporary stream closes at the end of the statement, so the text is on disk before the world
    // reads it.
    std::ofstream(dir / "scenes" / "broken_menu.json") << "{\"objects\": [";
    {
        LoadingRun run({"loading_fixture", "broken_menu"}, {dir});
        ASSERT_NE(run.op, nullptr);
        run.world->step_frames(10);
        // `done` means that the operation has ended, not that it succeeded; a refused scene sets
        // both flags.
        EXPECT_TRUE(run.op->done);
        EXPECT_TRUE(run.op->failed);
        EXPECT_EQ(run.world->active_scene(), "loading_fixture");
        EXPECT_FLOAT_EQ(run.bar->fill_amount, 0.9f);  // the last progress it reported
        EXPECT_TRUE(run.world->log().contains("did not load; the loading screen stays"));
        EXPECT_FALSE(run.world->log().contains("load done"));
    }
    // The inner block has already destroyed the world that used this directory as an overlay.
    std::filesystem::remove_all(dir);
}

TEST(LoadingTest, TheShippedLoadingSceneFillsItsBarAndNamesTheGame) {
    auto world = testing_support::quiet_world();
    world->set_build_list({"loading", "menu_widgets"});
    world->load_scene_now("loading");
    auto* loading = world->find_first<Loading>();
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->loadingUI.get(), nullptr);
    // Checked before any step, so this is the fill stored in the scene itself, not one set by the
    // load.
    EXPECT_EQ(loading->loadingUI->fill_amount, 0);
    bool named = false;
    for (Text* text : world->find_all<Text>()) {
        named = named || text->text == "Sixty Hunts";
        EXPECT_GE(text->font_size, 26) << text->text;  // readable on a phone
    }
    EXPECT_TRUE(named);
    world->step();
    // Copied out while the loading scene is still up: the switch destroys the component behind
    // `loading`, and the result is read from `op` afterwards.
    std::shared_ptr<AsyncOperation> op = loading->operation();
    ASSERT_NE(op, nullptr);
    world->step_frames(3);
    EXPECT_TRUE(op->done);
    EXPECT_EQ(world->active_scene(), "menu_widgets");
}

// On a wide phone, a 16:9 phone, a 4:3 tablet and the reference size, everything of the loading
// screen lies on the screen and its texts are at least 26 pixels high.
TEST(LoadingTest, TheShippedLoadingScreenFitsPhoneAndTabletScreens) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("loading");
    const Vec2 screens[] = {{2400, 1080}, {1920, 1080}, {2048, 1536}, {1280, 720}};
    for (Vec2 screen : screens) {
        SCOPED_TRACE(std::to_string(screen.x) + " x " + std::to_string(screen.y));
        // The world is never stepped here, so the load does not begin and the same loading scene
        // is laid out for each screen size.
        UiLayout layout = layout_ui(*world, screen);
        int texts = 0;
        for (const UiElement& e : layout.elements) {
            if (!e.layout) continue;
            SCOPED_TRACE(e.object->path());
            EXPECT_GE(e.rect.min.x, 0);
            EXPECT_GE(e.rect.min.y, 0);
            EXPECT_LE(e.rect.max.x, screen.x);
            EXPECT_LE(e.rect.max.y, screen.y);
            if (auto* text = e.object->find_component<Text>()) {
                // The height on screen is the font size times the element's scale: at a scale of
                // 0.5 a text needs size 52 to reach 26 pixels.
                EXPECT_GE(text->font_size * e.scale, 26);
                ++texts;
            }
        }
        // An exact count, so the size check cannot pass merely because a text was left out of the
        // layout.
        EXPECT_EQ(texts, 2);
    }
}

}  // namespace
