// Points seen through a camera on the screen (what the debug views draw over the picture), and
// the strips the overlay draws between them.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/ui/draw_list.h"
#include "support/test_world.h"

namespace {

using namespace engine;

TEST(CameraProjection, PointsLandWhereTheCameraSeesThem) {
    auto world = testing_support::quiet_world();
    Entity* eye = world->create_object("Eye");
    eye->set_position({0, 1, 0});
    auto* cam = eye->add_component<Camera>();
    Vec2 size{1280, 720};
    struct Case {
        const char* what;
        Vec3 point;
        bool seen;
        float x, y;  // expected pixel, when seen
    };
    // 60 degrees up and down at 16:9: 10 units ahead the view reaches 5.77 up and 10.26 across.
    const Case cases[] = {
        {"straight ahead", {0, 1, 10}, true, 640, 360},
        {"at the right edge", {10.264f, 1, 10}, true, 1280, 360},
        {"at the top edge", {0, 1 + 5.7735f, 10}, true, 640, 720},
        {"behind the camera", {0, 1, -10}, false, 0, 0},
        {"at the eye", {0, 1, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 at;
        ASSERT_EQ(world_to_screen(*cam, c.point, size, at), c.seen);
        if (!c.seen) continue;
        EXPECT_NEAR(at.x, c.x, 1.0f);
        EXPECT_NEAR(at.y, c.y, 1.0f);
    }
    // Turned round, what was behind is ahead.
    eye->set_euler_angles({0, 180, 0});
    Vec2 at;
    ASSERT_TRUE(world_to_screen(*cam, {0, 1, -10}, size, at));
    EXPECT_NEAR(at.x, 640, 1.0f);
    EXPECT_FALSE(world_to_screen(*cam, {0, 1, 10}, {0, 0}, at));  // no screen
}

TEST(CameraProjection, AnOverlaySegmentIsAStripOfTheGivenWidth) {
    UiDrawList list;
    add_overlay_segment(list, {10, 10}, {110, 10}, 4, {1, 0, 0, 1});
    add_overlay_segment(list, {5, 5}, {5, 5}, 4, {1, 0, 0, 1});  // no length: nothing
    ASSERT_EQ(list.vertices.size(), 6u);
    float top = -1e9f, bottom = 1e9f, left = 1e9f, right = -1e9f;
    for (const UiVertex& v : list.vertices) {
        top = std::max(top, v.y);
        bottom = std::min(bottom, v.y);
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    EXPECT_FLOAT_EQ(top - bottom, 4);
    EXPECT_FLOAT_EQ(right - left, 100);
}

}  // namespace
