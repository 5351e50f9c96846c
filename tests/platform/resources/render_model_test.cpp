// Imported meshes and material copies on screen: the generated tower stands where the fixture's
// red box stood and is drawn red from its model material, a renderer's own copy recolours only
// it, and a resource material's texture file is drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/render/mesh_renderer.h"
#include "platform/render/render_window.h"
#include "platform/render/screen_capture.h"
#include "platform/resources/resources.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// Draws the fixture scene in a hidden window and judges the result by the single pixel at the
// centre of the picture. Each test changes the world first and then calls middle(), which opens
// the window, runs one frame and grabs the picture. When no window can be opened, middle() returns
// a default pixel and leaves the reason in skip, so the tests look at skip before they judge the
// colour.
class RenderModel : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("render_fixture");
        box = world->find("Red box");
    }
    testing_support::Pixel middle() {
        std::string skipped;
        auto f =
            testing_support::open_window(*world, testing_support::hidden_window(320, 180), skipped);
        if (!f) {
            // An empty reason still has to mark the failure, since the tests take an empty skip to
            // mean that a picture was drawn.
            skip = skipped.empty() ? "window failed" : skipped;
            return {};
        }
        f->run_frame(1.0f / 60);
        testing_support::Picture shot;
        shot.grab(*f);
        // Half of 320 by 180, the centre of the window.
        return shot.at(160, 90);
    }
    std::unique_ptr<World> world;
    Entity* box = nullptr;
    std::string skip;
};

TEST_F(RenderModel, TheTowerIsDrawnFromItsModelMesh) {
    // The box is red itself, so left active it could satisfy the colour checks without the tower.
    box->set_active(false);
    Entity* tower = resources_of(*world)->prefab("Models/tower");
    ASSERT_NE(tower, nullptr);
    Entity* copy = world->copy_object(*tower, {0, 0, 5}, Quat::identity());
    // The primitive under the model is a plane seen edge on: only the model's box shows red.
    for (auto* r : copy->find_all_in_children<MeshRenderer>()) r->mesh = Primitive::plane;
    testing_support::Pixel p = middle();
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_GT(p.r, 100);
    EXPECT_LT(p.g, 60);
    EXPECT_LT(p.b, 60);
}

TEST_F(RenderModel, AnOwnCopyRecoloursOnlyItsRenderer) {
    box->set_active(false);
    Entity* tower = resources_of(*world)->prefab("Models/tower");
    ASSERT_NE(tower, nullptr);
    Entity* copy = world->copy_object(*tower, {0, 0, 5}, Quat::identity());
    Entity* body = nullptr;
    for (const auto& c : copy->children()) {
        if (c->name() == "Tower") body = c.get();
    }
    ASSERT_NE(body, nullptr);
    // The write goes through the renderer's material(), and the loop at the end reads the prefab's
    // renderer. Were the two sharing one material, that would read 0.1 there instead of 0.8.
    body->find_component<MeshRenderer>()->material().color = {0.1f, 0.1f, 0.9f, 1};
    testing_support::Pixel p = middle();
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_GT(p.b, 100);
    EXPECT_LT(p.r, 60);
    for (const auto& c : tower->children()) {
        if (c->name() == "Tower")
            EXPECT_FLOAT_EQ(c->find_component<MeshRenderer>()->base_color().r, 0.8f);
    }
}

TEST_F(RenderModel, AMaterialsTextureFileIsDrawn) {
    // The process id keeps test runs going on at the same time from writing the same file.
    auto file = std::filesystem::temp_directory_path() /
                ("sixtyhunts-green-" + std::to_string(::getpid()) + ".png");
    std::vector<uint8_t> green;
    // Four pixels of four bytes each, the 16 bytes a 2 by 2 RGBA picture needs.
    for (int i = 0; i < 4; ++i) green.insert(green.end(), {20, 220, 20, 255});
    std::string error;
    ASSERT_TRUE(write_png(file, 2, 2, green, error)) << error;
    Material& m = world->assets().add<Material>("green_file_test");
    m.texture_file = file;
    auto* r = box->find_component<MeshRenderer>();
    r->color = {1, 1, 1, 1};
    r->set_shared_material(&m);
    testing_support::Pixel p = middle();
    // Removed before the skip check, because GTEST_SKIP returns from the test and would leave the
    // file behind, but after middle(), which draws from it.
    std::filesystem::remove(file);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_GT(p.g, 100);
    EXPECT_LT(p.r, 60);
}

}  // namespace
