// The frame-time overlay (F3, `play --show-frame-time`): its whole line of figures sits inside
// a dark box in the top left corner, in the draw list and on screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/font.h"
#include "platform/devices/front_end.h"
#include "platform/core/log.h"
#include "platform/ui/draw_list.h"
#include "render_window.h"
#include "support/test_world.h"

namespace {

using engine::FrontEnd;
using engine::Rect;
using engine::UiDrawList;
using engine::UiTexture;

Rect bounds(const UiDrawList& list, const engine::UiBatch& b) {
    Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
        const engine::UiVertex& v = list.vertices[i];
        r.min = {std::min(r.min.x, v.x), std::min(r.min.y, v.y)};
        r.max = {std::max(r.max.x, v.x), std::max(r.max.y, v.y)};
    }
    return r;
}

TEST(OverlayText, WholeLineSitsInsideItsBoxAtTheCorner) {
    engine::Log log;
    log.set_echo(false);
    engine::FontLibrary fonts({}, engine::default_font_path(), log);
    const engine::Vec2 corner{8, 712};
    const float px = 18;
    UiDrawList list;
    add_overlay_text(list, fonts, "16.7 ms  60 fps", px, corner);
    ASSERT_EQ(list.batches.size(), 2u);
    ASSERT_EQ(list.batches[0].texture.kind, UiTexture::Kind::white);
    ASSERT_EQ(list.batches[1].texture.kind, UiTexture::Kind::font);
    // One quad for each of the 11 visible characters.
    EXPECT_EQ(list.batches[1].count, 6u * 11);
    Rect box = bounds(list, list.batches[0]);
    EXPECT_FLOAT_EQ(box.min.x, corner.x);
    EXPECT_FLOAT_EQ(box.max.y, corner.y);
    const engine::FontAtlas& atlas = fonts.atlas(fonts.atlas_for(nullptr));
    EXPECT_GE(box.width(), atlas.measure("16.7 ms  60 fps", px));
    EXPECT_GE(box.height(), atlas.line_height(px));
    Rect text = bounds(list, list.batches[1]);
    EXPECT_GE(text.min.x, box.min.x);
    EXPECT_LE(text.max.x, box.max.x);
    EXPECT_GE(text.min.y, box.min.y);
    EXPECT_LE(text.max.y, box.max.y);
    // The glyphs run across the line, not stacked on one spot.
    EXPECT_GT(text.width(), 0.8f * atlas.measure("16.7 ms  60 fps", px));
}

class OverlayScreen : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("render_fixture");
    }

    std::unique_ptr<FrontEnd> open(bool show_frame_time) {
        engine::FrontEndOptions options = testing_support::hidden_window(width, height);
        options.show_frame_time = show_frame_time;
        return testing_support::open_window(*world, options, skipped);
    }

    void grab(FrontEnd& f) {
        shot.grab(f);
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
    }
    // The box darkens the sky (and the white label under it) to below these levels.
    bool dark(int x, int y) const {
        testing_support::Pixel p = shot.at(x, y);
        return p.r < 110 && p.g < 110 && p.b < 110;
    }
    // The overlay's pale yellow text: red and green well above blue.
    bool yellow(int x, int y) const {
        testing_support::Pixel p = shot.at(x, y);
        return p.r > 140 && p.g > 140 && p.b + 40 < p.g;
    }
    // The box's right edge along the row just below its top edge (in its padding), or -1.
    int box_right() const {
        const int row = 10;
        if (!dark(9, row)) return -1;
        int x = 9;
        while (x + 1 < width && dark(x + 1, row)) ++x;
        return x;
    }

    const int width = 1280, height = 720;
    // The overlay's text height for this window.
    const float px = std::max(16.0f, height / 40.0f);
    std::unique_ptr<engine::World> world;
    testing_support::Picture shot;
    std::string skipped;
};

#define OPEN_OR_SKIP(var, show)                            \
    auto var = open(show);                                 \
    if (!var && !skipped.empty()) GTEST_SKIP() << skipped; \
    ASSERT_TRUE(var)

TEST_F(OverlayScreen, FiguresAreDrawnAcrossTheBox) {
    OPEN_OR_SKIP(f, true);
    f->run_frame(1.0f / 60);
    grab(*f);
    engine::FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.load(engine::default_font_path(), error)) << error;
    // The shortest line the overlay can show.
    const float least = atlas.measure("0.0 ms  0 fps", px);
    int right = box_right();
    ASSERT_GT(right, 0) << "no dark box at the top left corner";
    EXPECT_GE(right, 8 + static_cast<int>(least));
    // Columns holding text pixels, in runs: one run per glyph, or a few glyphs touching.
    int runs = 0, first = -1, last = -1;
    bool in_run = false;
    const int top = 8, bottom = 8 + static_cast<int>(atlas.line_height(px) + px);
    for (int x = 0; x < width / 2; ++x) {
        bool lit = false;
        for (int y = top; y < bottom && !lit; ++y) lit = yellow(x, y);
        if (lit && !in_run) ++runs;
        if (lit) {
            if (first < 0) first = x;
            last = x;
        }
        in_run = lit;
    }
    EXPECT_GE(runs, 8);
    EXPECT_GE(first, 8);
    EXPECT_LE(last, right);
    EXPECT_GE(last - first, static_cast<int>(0.8f * least));
}

TEST_F(OverlayScreen, F3TurnsTheOverlayOnAndOff) {
    OPEN_OR_SKIP(f, false);
    auto press_f3 = [&] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F3;
        e.key.keysym.scancode = SDL_SCANCODE_F3;
        SDL_PushEvent(&e);
        f->poll_events();
        f->run_frame(1.0f / 60);
        grab(*f);
    };
    f->run_frame(1.0f / 60);
    grab(*f);
    EXPECT_EQ(box_right(), -1);
    press_f3();
    EXPECT_GT(box_right(), 8 + static_cast<int>(px));
    press_f3();
    EXPECT_EQ(box_right(), -1);
}

}  // namespace
