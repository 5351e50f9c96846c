// A scene's Atmosphere: cameras that clear their colour clear to its sky instead of their own
// background, and the fog runs towards its fog colour between its start and end fractions of the
// view distance; without one, each camera keeps its background and the usual fog.
#include <gtest/gtest.h>

#include "platform/devices/front_end.h"
#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "platform/render/render_settings.h"
#include "render_window.h"
#include "support/test_world.h"

namespace {

using engine::Atmosphere;
using engine::Color;
using testing_support::Pixel;

class AtmosphereTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("render_fixture");
    }
    Atmosphere* add_atmosphere(Color sky) {
        auto* a = world->create_object("Environment")->add_component<Atmosphere>();
        a->sky = sky;
        return a;
    }
    const engine::CameraView& view() {
        auto* scene = world->system<engine::RenderScene>();
        scene->set_collect_draw_lists(true);
        world->step();
        EXPECT_EQ(scene->frame().views.size(), 1u);
        return scene->frame().views.at(0);
    }
    static void expect_color(Color got, Color want) {
        EXPECT_FLOAT_EQ(got.r, want.r);
        EXPECT_FLOAT_EQ(got.g, want.g);
        EXPECT_FLOAT_EQ(got.b, want.b);
    }
    static void expect_pixel(Pixel got, Color want, int tolerance) {
        EXPECT_NEAR(got.r, want.r * 255, tolerance);
        EXPECT_NEAR(got.g, want.g * 255, tolerance);
        EXPECT_NEAR(got.b, want.b * 255, tolerance);
    }

    std::unique_ptr<engine::World> world;
    const Color camera_background{0.45f, 0.6f, 0.8f, 1};
    const Color orange{0.9f, 0.5f, 0.1f, 1};
    const Color green{0.1f, 0.9f, 0.2f, 1};
};

TEST_F(AtmosphereTest, TheViewTakesTheSkyAndFogAndLosesThemWithTheAtmosphere) {
    const engine::CameraView& plain = view();
    expect_color(plain.background, camera_background);
    expect_color(plain.fog_color, camera_background);
    EXPECT_FLOAT_EQ(plain.fog_start, 32);
    EXPECT_FLOAT_EQ(plain.fog_end, 80);

    // Only the sky given: the fog takes the sky colour and keeps today's distances.
    Atmosphere* a = add_atmosphere(orange);
    const engine::CameraView& sky_only = view();
    expect_color(sky_only.background, orange);
    expect_color(sky_only.fog_color, orange);
    EXPECT_FLOAT_EQ(sky_only.fog_start, 32);
    EXPECT_FLOAT_EQ(sky_only.fog_end, 80);

    a->fog = green;
    a->fog_start = 0.25f;
    a->fog_end = 0.5f;
    const engine::CameraView& fogged = view();
    expect_color(fogged.background, orange);
    expect_color(fogged.fog_color, green);
    EXPECT_FLOAT_EQ(fogged.fog_start, 20);
    EXPECT_FLOAT_EQ(fogged.fog_end, 40);

    world->destroy(&a->entity());
    world->step();
    const engine::CameraView& after = view();
    expect_color(after.background, camera_background);
    expect_color(after.fog_color, camera_background);
}

// Fractions outside 0 to 1, or an end before the start, stay within the view distance.
TEST_F(AtmosphereTest, FogFractionsStayWithinTheViewDistance) {
    struct Case {
        float start, end;
        float want_start, want_end;
    };
    Atmosphere* a = add_atmosphere(orange);
    for (Case c : {Case{-1, 2, 0, 80}, Case{0.5f, 0.25f, 40, 40}, Case{3, 4, 80, 80}}) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        a->fog_start = c.start;
        a->fog_end = c.end;
        const engine::CameraView& v = view();
        EXPECT_FLOAT_EQ(v.fog_start, c.want_start);
        EXPECT_FLOAT_EQ(v.fog_end, c.want_end);
    }
}

TEST_F(AtmosphereTest, TheCameraClearsToTheSkyAndTheFarBoxFadesToTheFog) {
    Atmosphere* a = add_atmosphere(orange);
    a->fog = green;
    // The box is about 4.5 units away: with the fog full at 4 units it is all fog colour.
    a->fog_start = 0;
    a->fog_end = 0.05f;
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(640, 360));
    f->run_frame(1.0f / 60);
    testing_support::Picture shot;
    shot.grab(*f);
    expect_pixel(shot.at(320, 20), orange, 3);
    expect_pixel(shot.at(320, 180), green, 6);
}

TEST_F(AtmosphereTest, WithTheDefaultFogTheNearBoxKeepsItsColour) {
    add_atmosphere(orange);
    OPEN_WINDOW_OR_SKIP(f, *world, testing_support::hidden_window(640, 360));
    f->run_frame(1.0f / 60);
    testing_support::Picture shot;
    shot.grab(*f);
    expect_pixel(shot.at(320, 20), orange, 3);
    Pixel box = shot.at(320, 180);
    EXPECT_GT(box.r, 120);
    EXPECT_LT(box.g, 60);
    EXPECT_LT(box.b, 60);
}

}  // namespace
