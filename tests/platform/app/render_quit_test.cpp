// The window's loop honours the game's quit request at the end of the frame it was made in.
#include <gtest/gtest.h>

#include "platform/app/app_services.h"
#include "platform/render/render_window.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// Asks to quit in the given frame and removes an object in the same frame.
class QuitInFrame : public Component {
public:
    static void describe(ClassBuilder<QuitInFrame>&) {}
    void update() override {
        if (world().frame_count() != at_frame) return;
        world().destroy(doomed);
        engine::app::quit(world());
    }
    int64_t at_frame = 0;
    Entity* doomed = nullptr;
};

TEST(FrontEndQuit, TheLoopEndsOnceTheFrameThatAskedIsDone) {
    auto world = testing_support::quiet_world();
    world->registry().add<QuitInFrame>("QuitInFrame");
    world->load_scene_now("render_fixture");
    std::string skipped;
    auto front_end =
        testing_support::open_window(*world, testing_support::hidden_window(160, 90), skipped);
    if (!front_end) {
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }
    // Nobody asks: the loop runs its frames.
    front_end->run(3);
    EXPECT_EQ(world->frame_count(), 3);
    auto* q = world->create_object("quitter")->add_component<QuitInFrame>();
    q->at_frame = 6;
    q->doomed = world->create_object("doomed");
    front_end->run(100);
    EXPECT_EQ(world->frame_count(), 6);
    EXPECT_FALSE(world->find_path("doomed"));
    EXPECT_TRUE(world->log().contains("quit requested"));
}

}  // namespace
