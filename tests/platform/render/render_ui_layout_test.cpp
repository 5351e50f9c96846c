// Screen UI layout and controls without a window: anchors and the canvas scale hold layouts on
// any window size, hidden panels drop out, sliders dragged by a pointer call their handler, and
// toggles and buttons call theirs by name.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/devices/input_devices.h"
#include "platform/ui/labels.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect.h"
#include "support/test_world.h"

namespace {

using engine::Rect;
using engine::Vec2;

// The tests lay out the fixture scene's HUD, plus rectangles they add to it, for a given window
// size and compare the results with numbers worked out by hand. For controls, the same layout goes
// to a pointer router, whose presses reach a slider, toggle or button, which calls a handler by
// name on a component that records it. Rectangles have y growing upwards from the bottom left
// corner. The lookup returns the first element of that name, or null, and points into the layout,
// so the layout must outlive the result.
const engine::UiElement* find(const engine::UiLayout& layout, const std::string& name) {
    for (const auto& e : layout.elements) {
        if (e.object->name() == name) return &e;
    }
    return nullptr;
}

class Recorder : public engine::Component {
public:
    // Bindings name their handler by string, so only the names registered here can be reached:
    // "Value" ends in `value`, which appends to `values`.
    static void describe(engine::ClassBuilder<Recorder>& b) {
        b.handler("Value", &Recorder::value)
            .handler("Flag", &Recorder::flag)
            .handler("Tap", &Recorder::tap);
    }
    void value(float v) { values.push_back(v); }
    void flag(bool f) { flags.push_back(f); }
    void tap() { ++taps; }
    std::vector<float> values;
    std::vector<bool> flags;
    int taps = 0;
};

class UiLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        // The type is registered before a test adds a Recorder to an object.
        world->registry().add<Recorder>("Recorder");
        world->load_scene_now("render_fixture");
        world->step();
    }
    // Without a parent the object goes under the scene's HUD, since only objects under a canvas
    // are laid out. The anchors are fractions of the parent's rectangle. When both are equal,
    // `size` is the real size; when they differ, it is added to the span between them.
    engine::Entity* add(const char* name, Vec2 a0, Vec2 a1, Vec2 position, Vec2 size,
                            engine::Entity* parent = nullptr) {
        engine::Entity* o = world->create_object(name, parent ? parent : world->find("HUD"));
        auto* r = o->add_component<engine::UiRect>();
        r->anchor_min = a0;
        r->anchor_max = a1;
        r->position = position;
        r->size = size;
        return o;
    }
    std::unique_ptr<engine::World> world;
};

TEST_F(UiLayoutTest, CornerAnchorsHoldOnEverySizeAndAspect) {
    struct Size {
        float w, h;
    };
    for (Size s : {Size{1280, 720}, Size{2560, 1440}, Size{800, 600}, Size{720, 1280}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        auto layout = engine::layout_ui(*world, {s.w, s.h});
        const auto* corner = find(layout, "Corner marker");
        const auto* label = find(layout, "Label");
        const auto* shoot = find(layout, "Shoot");
        ASSERT_TRUE(corner && label && shoot);
        // At 2560 x 1440 both ratios are 2 and the scale is 2, so the 40 unit marker is 80 pixels
        // wide. At 720 x 1280 the ratios 0.5625 and 1.778 cancel out and the scale is 1.
        float scale = corner->scale;
        // The scale blends width and height halfway in log space.
        EXPECT_NEAR(scale, std::sqrt(s.w / 1280 * s.h / 720), 1e-4f);
        EXPECT_NEAR(corner->rect.max.x, s.w, 1e-3f);
        EXPECT_NEAR(corner->rect.max.y, s.h, 1e-3f);
        EXPECT_NEAR(corner->rect.width(), 40 * scale, 1e-3f);
        // The label: 20 units in from the top left corner.
        EXPECT_NEAR(label->rect.min.x, 20 * scale, 1e-3f);
        // The top edge is the larger y: at 2560 x 1440 it lies at 1440 - 40 = 1400.
        EXPECT_NEAR(label->rect.max.y, s.h - 20 * scale, 1e-3f);
        // The button: 40 units in from the bottom right corner.
        EXPECT_NEAR(shoot->rect.max.x, s.w - 40 * scale, 1e-3f);
        EXPECT_NEAR(shoot->rect.min.y, 40 * scale, 1e-3f);
    }
}

TEST_F(UiLayoutTest, StretchedAnchorsFollowTheParentAndPivotsPlaceTheRest) {
    // The anchors span x 320 to 960 and y 0 to 720. The size of -20 takes 20 off each direction,
    // 10 from each side, which gives 330 to 950 and 10 to 710.
    engine::Entity* panel = add("Panel", {0.25f, 0}, {0.75f, 1}, {0, 0}, {-20, -20});
    // Both anchors are the middle of the panel's right edge, (950, 360), and the position moves
    // that point to (940, 360).
    engine::Entity* inner = add("Inner", {1, 0.5f}, {1, 0.5f}, {-10, 0}, {50, 30}, panel);
    // With the pivot on its own right edge, the box ends at x 940 and starts 50 to the left, at
    // 890. Its height of 30 is centred on y 360, giving 345 to 375.
    inner->find_component<engine::UiRect>()->pivot = {1, 0.5f};
    auto layout = engine::layout_ui(*world, {1280, 720});
    Rect p = find(layout, "Panel")->rect;
    EXPECT_EQ(p, (Rect{{330, 10}, {950, 710}}));
    Rect i = find(layout, "Inner")->rect;
    EXPECT_EQ(i, (Rect{{890, 345}, {940, 375}}));
}

TEST_F(UiLayoutTest, HiddenPanelsLeaveTheLayoutAndTheirChildrenWithThem) {
    engine::Entity* panel = add("Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    add("Child", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, panel);
    EXPECT_TRUE(find(engine::layout_ui(*world, {1280, 720}), "Child"));
    panel->set_active(false);
    // The child is still active itself and drops out only because its parent is hidden. The layout
    // is worked out anew on each call, so no world step is needed in between.
    EXPECT_FALSE(find(engine::layout_ui(*world, {1280, 720}), "Child"));
    EXPECT_FALSE(find(engine::layout_ui(*world, {1280, 720}), "Panel"));
}

TEST_F(UiLayoutTest, ObjectsOutsideACanvasAreNotUi) {
    auto layout = engine::layout_ui(*world, {1280, 720});
    EXPECT_FALSE(find(layout, "Red box"));
    // The canvas object is itself an element of the layout, not just the root of the others.
    EXPECT_TRUE(find(layout, "HUD"));
}

TEST_F(UiLayoutTest, DraggingASliderSetsItsValueAndCallsItsHandler) {
    engine::Entity* o = add("Volume", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
    auto* recorder = o->add_component<Recorder>();
    auto* slider = o->add_component<engine::Slider>();
    slider->min_value = 10;
    slider->max_value = 150;
    slider->on_value_changed = {{o, "Value"}};
    world->step();
    auto layout = engine::layout_ui(*world, {1280, 720});
    engine::UiPointerRouter pointers;
    // The slider spans x 440 to 840 at 1280 x 720.
    pointers.down(*world, layout, 1, {540, 360});
    pointers.move(*world, layout, 1, {940, 360});  // past the end: clamped to the maximum
    pointers.up(*world, layout, 1, {940, 360});
    // The press and the move each report a value. The release at the same place adds none.
    ASSERT_EQ(recorder->values.size(), 2u);
    // The press lies 100 of 400 pixels along the slider, a quarter of the way: 10 + 0.25 * (150 -
    // 10) = 45.
    EXPECT_FLOAT_EQ(recorder->values[0], 45);
    EXPECT_FLOAT_EQ(recorder->values[1], 150);
    EXPECT_FLOAT_EQ(slider->value(), 150);
}

TEST_F(UiLayoutTest, TogglesAndButtonsCallTheirBindings) {
    engine::Entity* o = add("Options", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto* recorder = o->add_component<Recorder>();
    auto* toggle = o->add_component<engine::Toggle>();
    toggle->on_value_changed = {{o, "Flag"}};
    engine::Entity* b = add("Tap me", {0, 0}, {0, 0}, {100, 100}, {100, 100});
    auto* button = b->add_component<engine::Button>();
    button->on_click = {{o, "Tap"}};
    world->step();
    auto layout = engine::layout_ui(*world, {1280, 720});
    engine::UiPointerRouter pointers;
    // The object is centred in the window, so each press and release at (640, 360) is one tap on
    // it. The toggle starts off: the first tap reports true and the second false.
    for (int i = 0; i < 2; ++i) {
        pointers.down(*world, layout, 7, {640, 360});
        pointers.up(*world, layout, 7, {640, 360});
    }
    EXPECT_EQ(recorder->flags, (std::vector<bool>{true, false}));
    // The button is anchored to the bottom left corner and centred on (100, 100), so it covers 50
    // to 150 both ways.
    pointers.down(*world, layout, 8, {100, 100});
    pointers.up(*world, layout, 8, {100, 100});
    EXPECT_EQ(recorder->taps, 1);
    // A button that is not interactable, or is hidden, takes no taps.
    button->interactable = false;
    // The layout dates from when the button still took taps, so the refusal has to come from the
    // button's present state and not from the old layout.
    pointers.down(*world, layout, 8, {100, 100});
    pointers.up(*world, layout, 8, {100, 100});
    // Set back to true so that being hidden is the only thing left to stop the click, which is
    // made directly and not through a pointer.
    button->interactable = true;
    b->set_active(false);
    button->click();
    EXPECT_EQ(recorder->taps, 1);
}

TEST_F(UiLayoutTest, ABindingWithoutItsHandlerIsLogged) {
    engine::Entity* b = add("Broken", {0, 0}, {0, 0}, {100, 100}, {100, 100});
    auto* button = b->add_component<engine::Button>();
    // The target object exists but has no component offering this handler, so the lookup fails
    // only when the click is made.
    button->on_click = {{b, "NoSuchHandler"}};
    world->step();
    button->click();
    bool logged = false;
    // The entry must be an error and must name the handler; the same text at a lower level would
    // not count.
    for (const auto& e : world->log().entries()) {
        logged = logged || (e.level == engine::LogLevel::error &&
                            e.text.find("NoSuchHandler") != std::string::npos);
    }
    EXPECT_TRUE(logged);
}

}  // namespace
