// The CPU side of drawing a frame of the test range with the touch HUD: culling and the
// visibility flags, the cameras' draw lists, the UI layout and its quads. The GPU's share is not
// measured here.
#include <benchmark/benchmark.h>

#include "app/game_setup.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/layout.h"

namespace {

using namespace engine;

// The test range's colliders get boxes of their size to draw, the touch HUD goes on top, and
// `extra` boxes stand around the range (half of them behind the camera).
std::unique_ptr<World> test_range(int extra) {
    WorldOptions options;
    options.echo_log = false;
    auto world = app::make_world(options);
    world->load_scene_now("test_range");
    std::vector<Entity*> stack;
    for (const auto& root : world->roots()) stack.push_back(root.get());
    while (!stack.empty()) {
        Entity* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->children()) stack.push_back(c.get());
        Component* box = o->find_component("BoxCollider");
        if (!box) continue;
        const FieldInfo* size = box->class_info().find_field("size");
        Json s = size->write(*box);
        Entity* look = world->create_object("Look", o);
        look->set_local_scale({s[0].get<float>(), s[1].get<float>(), s[2].get<float>()});
        look->add_component<MeshRenderer>();
    }
    for (int i = 0; i < extra; ++i) {
        Entity* o = world->create_object("Extra");
        o->set_position(
            {static_cast<float>(i % 40) - 20, 1, static_cast<float>(i / 40 % 2 ? 30 : -30)});
        o->add_component<MeshRenderer>()->mesh = Primitive::sphere;
    }
    world->copy_object(*world->template_named("touch_hud"));
    world->step();
    return world;
}

void BM_FrameCpuSide(benchmark::State& state) {
    auto world = test_range(static_cast<int>(state.range(0)));
    auto* scene = world->system<RenderScene>();
    scene->set_collect_draw_lists(true);
    FontLibrary fonts(world->options().content_dir / "fonts", default_font_path(), world->log());
    UiLayout layout;
    UiDrawList ui;
    for (auto _ : state) {
        scene->update(*world);
        layout_ui(*world, {1280, 720}, layout);
        build_ui_draw_list(*world, layout, fonts, ui);
        benchmark::DoNotOptimize(ui.vertices.data());
    }
    size_t items = 0;
    for (const auto& v : scene->frame().views) items += v.items.size();
    state.counters["renderers"] = static_cast<double>(scene->renderers().size());
    state.counters["drawn"] = static_cast<double>(items);
    state.counters["ui_quads"] = static_cast<double>(ui.vertices.size() / 6);
}
BENCHMARK(BM_FrameCpuSide)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

// Headless runs pay only for the visibility flags.
void BM_VisibilityOnly(benchmark::State& state) {
    auto world = test_range(static_cast<int>(state.range(0)));
    auto* scene = world->system<RenderScene>();
    for (auto _ : state) scene->update(*world);
}
BENCHMARK(BM_VisibilityOnly)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
