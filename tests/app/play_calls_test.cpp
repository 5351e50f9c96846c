// `play --call FRAME PATH HANDLER`: the handler runs before its frame and only then, through the
// same call a button or the level flow makes; a wrong path or handler is an error naming it.
#include "app/play_calls.h"

#include <gtest/gtest.h>

#include "menus/pref_keys.h"
#include "support/test_world.h"

namespace {

const char* player = "Level/Player Root/Player";

// Builds a world with the "Hra" scene running. The preferences live in memory, so nothing is read
// from or left in a store on disk, and they are opened and passed through the start blocks before
// the scene loads. Three steps of 0.02 s run before the caller gets the world.
std::unique_ptr<engine::World> hra() {
    auto world = testing_support::quiet_world();
    world->prefs().open_in_memory();
    app::run_start_blocks(world->prefs());
    world->load_scene_now("Hra");
    world->step_frames(3, 0.02f);
    return world;
}

TEST(PlayCallsTest, TheWinHandlerShowsTheWinPanelAtItsFrameOnly) {
    auto world = hra();
    std::vector<app::TimedCall> calls{{4, player, "playercontroller.konec"}};
    int coins = world->prefs().get_int(game::pref::coins);
    // Each pass asks for due calls before stepping, for frames 0 to 3. The call is set for frame
    // 4, so none of these passes may fire it.
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(app::run_due_calls(*world, calls, frame), "");
        world->step(0.02f);
    }
    EXPECT_EQ(world->time_scale(), 1.0f) << "called before its frame";
    ASSERT_EQ(app::run_due_calls(*world, calls, 4), "");
    world->step(0.02f);
    EXPECT_EQ(world->time_scale(), 0.0f);
    EXPECT_GT(world->prefs().get_int(game::pref::coins), coins);
    // Called once: the frames after it leave the gains alone.
    int paid = world->prefs().get_int(game::pref::coins);
    // The same list goes in again with frames 5 to 7 and the world is not stepped, so a second
    // payment could come only from the call firing again.
    for (int frame = 5; frame < 8; ++frame) ASSERT_EQ(app::run_due_calls(*world, calls, frame), "");
    EXPECT_EQ(world->prefs().get_int(game::pref::coins), paid);
}

TEST(PlayCallsTest, AWrongObjectOrHandlerIsAnErrorNamingIt) {
    auto world = hra();
    struct Case {
        app::TimedCall call;
        const char* says;
    };
    const Case cases[] = {
        {{0, "Level/Nobody", "konec"}, "no object \"Level/Nobody\""},
        {{0, player, "noSuchHandler"}, "no handler \"noSuchHandler\""},
        {{0, player, "Camera.konec"}, "no handler \"Camera.konec\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // The call's frame is 0 and so is the frame asked for, so it is due at once and the lookup
        // has to report the failure.
        std::string error = app::run_due_calls(*world, {c.call}, 0);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // A win sets the time scale to 0, so 1 here shows that "Camera.konec" did not fall back to the
    // player's own konec.
    EXPECT_EQ(world->time_scale(), 1.0f);
}

TEST(PlayCallsTest, TheWordsOfACallAreReadOrRefusedWithTheReason) {
    struct Case {
        const char* frame;
        const char* path;
        const char* handler;
        const char* says;  // empty: accepted
    };
    // The highest frame accepted is 10000000 and one more is refused. Trailing letters, an empty
    // word and a number too long for an integer get the same frame error. A dotted handler needs
    // text on both sides of the dot, and a word starting with "--" is taken as an option, not as a
    // path or handler.
    const Case cases[] = {
        {"0", "Menu/Weapons", "Button.click", ""},
        {"10000000", "A", "b", ""},
        {"-1", "A", "b", "needs a frame"},
        {"10000001", "A", "b", "needs a frame"},
        {"5x", "A", "b", "needs a frame"},
        {"", "A", "b", "needs a frame"},
        {"99999999999999999999999", "A", "b", "needs a frame"},
        {"3", "", "b", "needs an object path"},
        {"3", "A", "", "needs a handler"},
        {"3", "A", ".konec", "needs a handler"},
        {"3", "A", "Button.", "needs a handler"},
        {"3", "A", "--prefs", "needs a handler"},
        {"3", "--scene", "b", "needs an object path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " " + c.path + " " + c.handler);
        app::TimedCall call;
        std::string error = app::parse_timed_call(c.frame, c.path, c.handler, call);
        if (*c.says == '\0') {
            EXPECT_EQ(error, "");
            EXPECT_EQ(call.frame, std::stoi(c.frame));
            EXPECT_EQ(call.path, c.path);
            EXPECT_EQ(call.handler, c.handler);
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

}  // namespace
