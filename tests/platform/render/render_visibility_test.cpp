// The renderer-visibility flag, worked out on the CPU every frame headless too: inside a camera's
// view it is set, behind the camera, past the far plane or on a layer the camera does not draw it
// is not.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "support/test_world.h"

namespace {

using engine::MeshRenderer;
using engine::Vec3;

class Visibility : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("render_fixture");
        world->step();
        camera = world->find("Camera");
        box = world->find("Red box")->find_component<MeshRenderer>();
        behind = world->find("Behind the camera")->find_component<MeshRenderer>();
    }
    std::unique_ptr<engine::World> world;
    engine::Entity* camera = nullptr;
    MeshRenderer* box = nullptr;
    MeshRenderer* behind = nullptr;
};

TEST_F(Visibility, InFrontIsVisibleBehindIsNot) {
    EXPECT_TRUE(box->is_visible());
    EXPECT_FALSE(behind->is_visible());
    camera->set_euler_angles({0, 180, 0});
    world->step();
    EXPECT_FALSE(box->is_visible());
    EXPECT_TRUE(behind->is_visible());
}

TEST_F(Visibility, EdgesOfTheViewAndTheFarPlane) {
    struct Case {
        const char* what;
        Vec3 position;
        bool visible;
    };
    // The camera is at (0, 1, 0) looking along +Z with a 60 degree vertical view at 16:9 and the
    // far plane at 80: 5 units ahead the view reaches 5.13 to each side and 2.89 up and down. The
    // box reaches about 0.68 each way (turned 30 degrees), and the view widens with depth.
    const Case cases[] = {
        {"ahead, near the far plane", {0, 1, 79}, true},
        {"past the far plane", {0, 1, 82}, false},
        {"overlapping the left edge", {-5.6f, 1, 5}, true},
        {"just outside the left edge", {-6.6f, 1, 5}, false},
        {"above the top edge", {0, 6, 5}, false},
        {"straddling the top edge", {0, 3.6f, 5}, true},
        {"at the side of the camera", {3, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->entity().set_position(c.position);
        world->step();
        EXPECT_EQ(box->is_visible(), c.visible);
    }
}

TEST_F(Visibility, ScaledAndRotatedBoundsCount) {
    // A long thin bar off to the side, turned so that one end reaches into the view.
    engine::Entity& o = box->entity();
    o.set_position({-14, 1, 8});
    o.set_local_scale({12, 0.2f, 0.2f});
    o.set_euler_angles({0, 0, 0});
    world->step();
    EXPECT_TRUE(box->is_visible());
    o.set_local_scale({1, 0.2f, 0.2f});
    world->step();
    EXPECT_FALSE(box->is_visible());
}

TEST_F(Visibility, DisabledOrInactiveRenderersAreNotVisible) {
    box->set_enabled(false);
    world->step();
    EXPECT_FALSE(box->is_visible());
    box->set_enabled(true);
    world->step();
    EXPECT_TRUE(box->is_visible());
    camera->find_component<engine::Camera>()->set_enabled(false);
    world->step();
    EXPECT_FALSE(box->is_visible());
}

TEST_F(Visibility, CameraLayersLimitWhatACameraSees) {
    auto* layers = camera->add_component<engine::CameraLayers>();
    layers->layers = {8};
    world->step();
    EXPECT_FALSE(box->is_visible());
    box->entity().set_layer(8);
    world->step();
    EXPECT_TRUE(box->is_visible());
}

// Every layer number a scene may give, in and out of the low 32, against lists that hold them,
// other ones or none (an empty list draws every layer).
TEST_F(Visibility, CameraLayersMatchEveryLayerNumber) {
    auto* layers = camera->add_component<engine::CameraLayers>();
    struct Case {
        std::vector<int> drawn;
        int layer;
        bool visible;
    };
    const Case cases[] = {
        {{}, 0, true},           {{}, 45, true},       {{0}, 0, true},
        {{31}, 31, true},        {{31}, 30, false},    {{1, 32}, 32, true},
        {{1, 32}, 0, false},     {{32}, 0, false},     {{-1}, -1, true},
        {{-1, 3}, 3, true},      {{3}, -1, false},     {{3, 1000}, 1000, true},
        {{3, 1000}, 999, false}, {{0, 5, 9}, 9, true}, {{0, 5, 9}, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << ", list of " << c.drawn.size());
        layers->layers = c.drawn;
        box->entity().set_layer(c.layer);
        world->step();
        EXPECT_EQ(box->is_visible(), c.visible);
    }
}

TEST_F(Visibility, ARendererCreatedLaterJoinsAndADestroyedOneLeaves) {
    engine::Entity* o = world->create_object("Late");
    o->set_position({0, 1, 10});
    auto* r = o->add_component<MeshRenderer>();
    world->step();
    EXPECT_TRUE(r->is_visible());
    world->destroy(o);
    world->step();
    world->step();  // must not touch the destroyed renderer
    EXPECT_TRUE(box->is_visible());
}

// Bounds are kept between frames: a move of the box's parent, of the box itself or a change of its
// scale or mesh must still reach the flag.
TEST(VisibilityCache, FollowsEveryMoveAboveTheRenderer) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("render_fixture");
    engine::Entity* holder = world->create_object("Holder");
    engine::Entity* shown = world->create_object("Shown", holder);
    auto* r = shown->add_component<MeshRenderer>();
    shown->set_local_position({0, 1, 10});  // ahead of the camera
    world->step();
    ASSERT_TRUE(r->is_visible());
    struct Step {
        const char* what;
        std::function<void()> change;
        bool visible;
    };
    const Step steps[] = {
        {"parent moved to the side",
         [&] {
             holder->set_position({40, 0, 0});
         },
         false},
        {"parent moved back",
         [&] {
             holder->set_position({0, 0, 0});
         },
         true},
        {"parent turned away",
         [&] {
             holder->set_euler_angles({0, 180, 0});
         },
         false},
        {"box put under the world root ahead", [&] { shown->set_parent(nullptr); }, false},
        {"box placed ahead",
         [&] {
             shown->set_position({0, 1, 10});
         },
         true},
        {"box shrunk to a point far to the side",
         [&] {
             shown->set_local_scale({0.001f, 0.001f, 0.001f});
             shown->set_position({12, 1, 10});
         },
         false},
        {"box grown where it stands",
         [&] {
             shown->set_local_scale({8, 8, 8});
         },
         true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        world->step();
        EXPECT_EQ(r->is_visible(), s.visible);
    }
}

}  // namespace
