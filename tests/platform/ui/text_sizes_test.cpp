// The shipped screens' text on the screens the game meets (1280 x 720, a 2400 x 1080 phone, a
// 2048 x 1536 tablet): every label of the level's HUD, pause, options and win panels keeps to
// the screen and its lines are at least as tall as a phone needs to read them.
#include <gtest/gtest.h>

#include "platform/ui/labels.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect.h"
#include "support/test_world.h"

namespace {

struct Screen {
    const char* what;
    engine::Vec2 size;
    float least_pixels;  // the smallest line height readable there
};

TEST(TextSizes, TheLevelsLabelsStayOnScreenAndReadableOnPhonesAndTablets) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("Hra");
    world->step();
    // Show every panel, as each is shown in play; the layout needs no frame for that.
    auto show = [](auto&& self, engine::Entity& o) -> void {
        o.set_active(true);
        for (const auto& c : o.children()) self(self, *c);
    };
    for (auto* canvas : world->find_all<engine::Canvas>()) show(show, canvas->entity());
    // The phone: 12 sp at about 420 dpi is 31 pixels; the tablet: 12 sp at 264 dpi is 20.
    const Screen screens[] = {{"1280 x 720", {1280, 720}, 18},
                              {"phone 2400 x 1080", {2400, 1080}, 31},
                              {"tablet 2048 x 1536", {2048, 1536}, 20}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.what);
        auto layout = engine::layout_ui(*world, s.size);
        int labels = 0;
        for (const auto& e : layout.elements) {
            auto* text = e.object->find_component<engine::Text>();
            if (!text) continue;
            ++labels;
            SCOPED_TRACE(e.object->path());
            EXPECT_GE(static_cast<float>(text->font_size) * e.scale, s.least_pixels);
            EXPECT_GE(e.rect.min.x, -0.5f);
            EXPECT_GE(e.rect.min.y, -0.5f);
            EXPECT_LE(e.rect.max.x, s.size.x + 0.5f);
            EXPECT_LE(e.rect.max.y, s.size.y + 0.5f);
        }
        EXPECT_GT(labels, 10);
    }
}

}  // namespace
