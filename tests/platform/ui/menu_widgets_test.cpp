// The menu widgets through the engine loop headless, on the menu fixture: filled images held to
// their share, pages that stop at the ends, the carousel following a drag and settling, stepping
// by keys, modal panels that block what is behind them and close one at a time, focus moved by
// arrows past hidden controls, activation once per press, and the pressed look.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/devices/input_devices.h"
#include "platform/ui/carousel.h"
#include "platform/ui/controls.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/image_fill.h"
#include "platform/ui/labels.h"
#include "platform/ui/layout.h"
#include "platform/ui/menu_input.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigation.h"
#include "platform/ui/paged_list.h"
#include "platform/ui/rect.h"
#include "support/test_world.h"

namespace {

using engine::Rect;
using engine::Vec2;
namespace menu = engine::menu_input;

// Records what the widgets call, and what the game would see of the back key after the UI.
class Recorder : public engine::Component {
public:
    static void describe(engine::ClassBuilder<Recorder>& b) {
        b.handler("Tap", &Recorder::tap)
            .handler("Index", &Recorder::index)
            .handler("Closed", &Recorder::closed);
    }
    void tap() { ++taps; }
    void index(int i) { indices.push_back(i); }
    void closed() { ++closes; }
    void update() override {
        if (world().input().key_down(menu::back_key)) ++back_keys_seen;
    }
    int taps = 0, closes = 0, back_keys_seen = 0;
    std::vector<int> indices;
};

class MenuWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<Recorder>("Recorder");
        world->load_scene_now("menu_widgets");
        recorder = world->create_object("Recorder")->add_component<Recorder>();
        world->step();
        navigator = world->system<engine::UiNavigator>();
        ASSERT_TRUE(navigator);
    }
    engine::Entity* object(const std::string& path) {
        engine::Entity* o = world->find_path(path);
        EXPECT_TRUE(o) << path;
        return o;
    }
    template <class T>
    T* get(const std::string& path) {
        engine::Entity* o = object(path);
        return o ? o->find_component<T>() : nullptr;
    }
    void bind(std::vector<engine::HandlerBinding>& list, const char* handler) {
        list.push_back({&recorder->entity(), handler});
    }
    engine::UiLayout layout() { return engine::layout_ui(*world, {1280, 720}); }
    Rect rect_of(const std::string& name) {
        for (const auto& e : layout().elements) {
            if (e.object->path() == "Menu/" + name) return e.rect;
        }
        ADD_FAILURE() << name << " is not laid out";
        return {};
    }
    // A press and release at one point of the screen, laid out as it is now.
    void tap_at(Vec2 at) {
        auto l = layout();
        pointers.down(*world, l, 1, at);
        pointers.up(*world, l, 1, at);
    }
    // One press: down for a frame, then up for a frame, as a key tapped between frames is.
    void press(const char* action) {
        world->input().tap_button(action);
        world->step_frames(2);
    }
    engine::Entity* focused() { return navigator->focused(); }
    std::string focused_name() { return focused() ? focused()->name() : std::string("none"); }

    std::unique_ptr<engine::World> world;
    Recorder* recorder = nullptr;
    engine::UiNavigator* navigator = nullptr;
    engine::UiPointerRouter pointers;
};

// The rectangle the triangles of a fill cover, and their total area.
struct Covered {
    Rect bounds{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    float area = 0;
    size_t points = 0;
};
Covered cover(const Rect& r, engine::FillOrigin origin, float amount) {
    std::vector<engine::FillPoint> points;
    engine::fill_triangles(r, origin, amount, points);
    Covered c;
    c.points = points.size();
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        Vec2 a = points[i].at, b = points[i + 1].at, d = points[i + 2].at;
        c.area += ((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
    }
    for (const auto& p : points) {
        c.bounds.min = {std::min(c.bounds.min.x, p.at.x), std::min(c.bounds.min.y, p.at.y)};
        c.bounds.max = {std::max(c.bounds.max.x, p.at.x), std::max(c.bounds.max.y, p.at.y)};
    }
    return c;
}

TEST(ImageFill, SharesAreHeldToTheImageAndGrowFromTheirOrigin) {
    using O = engine::FillOrigin;
    const Rect r{{100, 50}, {300, 250}};  // a square, so that the radial shares are exact
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        O origin;
        float amount;
        Rect bounds;
        float area;  // counter-clockwise area; negative would mean triangles facing away
    };
    const Case cases[] = {
        {O::left, 0.25f, {{100, 50}, {150, 250}}, 10000},
        {O::right, 0.25f, {{250, 50}, {300, 250}}, 10000},
        {O::bottom, 0.5f, {{100, 50}, {300, 150}}, 20000},
        {O::top, 0.5f, {{100, 150}, {300, 250}}, 20000},
        {O::left, 1.7f, r, 40000},
        {O::top, 1e30f, r, 40000},
        {O::radial, 0.25f, {{200, 150}, {300, 250}}, 10000},
        {O::radial, 0.125f, {{200, 150}, {300, 250}}, 5000},
        {O::radial, 0.75f, r, 30000},
        {O::radial, 3.0f, r, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.origin)) + " " + std::to_string(c.amount));
        Covered got = cover(r, c.origin, c.amount);
        EXPECT_NEAR(got.area, c.area, 1);
        EXPECT_NEAR(got.bounds.min.x, c.bounds.min.x, 1e-3f);
        EXPECT_NEAR(got.bounds.min.y, c.bounds.min.y, 1e-3f);
        EXPECT_NEAR(got.bounds.max.x, c.bounds.max.x, 1e-3f);
        EXPECT_NEAR(got.bounds.max.y, c.bounds.max.y, 1e-3f);
    }
    for (float nothing : {0.0f, -0.5f, -1e30f, nan}) {
        for (O o : {O::left, O::radial}) EXPECT_EQ(cover(r, o, nothing).points, 0u) << nothing;
    }
}

// The scene's bar goes through the draw list: past 1 it covers exactly its rectangle.
TEST_F(MenuWidgets, TheFilledBarIsDrawnClippedToItsRectangle) {
    engine::FontLibrary fonts({}, engine::default_font_path(), world->log());
    auto* bar = get<engine::Image>("Menu/Fill bar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->fill_from, engine::FillOrigin::left);
    const Rect r = rect_of("Fill bar");
    auto bar_width = [&](float amount) {
        bar->fill_amount = amount;
        engine::UiDrawList list;
        auto l = layout();
        engine::build_ui_draw_list(*world, l, fonts, list);
        float lo = 1e9f, hi = -1e9f;
        for (const auto& v : list.vertices) {
            // The bar is the only red thing on the screen.
            if (v.r == 1 && v.g == 0 && v.b == 0) {
                lo = std::min(lo, v.x);
                hi = std::max(hi, v.x);
                EXPECT_GE(v.y, r.min.y);
                EXPECT_LE(v.y, r.max.y);
            }
        }
        return hi > lo ? std::make_pair(lo, hi) : std::make_pair(0.0f, 0.0f);
    };
    auto half = bar_width(0.5f);
    EXPECT_FLOAT_EQ(half.first, r.min.x);
    EXPECT_FLOAT_EQ(half.second, r.min.x + r.width() / 2);
    auto over = bar_width(4);
    EXPECT_FLOAT_EQ(over.first, r.min.x);
    EXPECT_FLOAT_EQ(over.second, r.max.x);
    EXPECT_EQ(bar_width(-2), std::make_pair(0.0f, 0.0f));
}

TEST_F(MenuWidgets, PagesStopAtTheEndsAndShowOneAtATime) {
    auto* pages = get<engine::PagedList>("Menu/Pages");
    auto* label = get<engine::Text>("Menu/Page label");
    auto* next = get<engine::Button>("Menu/Next page");
    auto* previous = get<engine::Button>("Menu/Previous page");
    ASSERT_TRUE(pages && label && next && previous);
    bind(pages->on_page_changed, "Index");
    ASSERT_EQ(pages->page_count(), 4);
    EXPECT_EQ(pages->page(), 0);
    EXPECT_EQ(label->text, "1 / 4");
    EXPECT_FALSE(previous->interactable);
    auto shown = [&] {
        int count = 0;
        for (const auto& p : pages->entity().children()) count += p->active_self() ? 1 : 0;
        return count;
    };
    // At the first page "previous" does nothing; a tap on the faded button does not reach it.
    pages->previous_page();
    tap_at(rect_of("Previous page").center());
    EXPECT_EQ(pages->page(), 0);
    EXPECT_TRUE(recorder->indices.empty());
    // Four taps on "next": the last is refused at the fourth page.
    for (int i = 0; i < 4; ++i) {
        tap_at(rect_of("Next page").center());
        world->step();
        EXPECT_EQ(shown(), 1);
    }
    EXPECT_EQ(pages->page(), 3);
    EXPECT_EQ(recorder->indices, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(label->text, "4 / 4");
    EXPECT_FALSE(next->interactable);
    EXPECT_TRUE(previous->interactable);
    // Only the shown page's fifteen buttons are on the screen.
    int missions = 0;
    for (const auto& e : layout().elements) {
        if (e.object->name().rfind("Mission ", 0) == 0) {
            ++missions;
            EXPECT_TRUE(e.object->is_child_of(object("Menu/Pages/Page 4")));
        }
    }
    EXPECT_EQ(missions, 15);
    // The focus on a page's button stays in its place when the page turns.
    pages->wrap = false;
    press(menu::previous_page);
    navigator->set_focus(object("Menu/Pages/Page 3/Mission 37"));
    press(menu::right);
    EXPECT_EQ(focused_name(), "Mission 38");
    press(menu::next_page);
    EXPECT_EQ(pages->page(), 3);
    EXPECT_EQ(focused_name(), "Mission 53");
    press(menu::down);
    EXPECT_EQ(focused_name(), "Mission 58");
    recorder->indices = {1, 2, 3};
    // Wrapping, the last page leads to the first and the first back to the last, by keys too.
    pages->wrap = true;
    press(menu::next_page);
    EXPECT_EQ(pages->page(), 0);
    press(menu::previous_page);
    EXPECT_EQ(pages->page(), 3);
    EXPECT_EQ(recorder->indices, (std::vector<int>{1, 2, 3, 0, 3}));
}

// A swipe across a page turns it without clicking the button it began on; a short slide does
// neither. The wheel turns pages too.
TEST_F(MenuWidgets, SwipesAndTheWheelTurnPages) {
    auto* pages = get<engine::PagedList>("Menu/Pages");
    ASSERT_TRUE(pages);
    const Vec2 at = rect_of("Pages/Page 1/Mission 2").center();
    struct Swipe {
        int from;
        float along;  // canvas units, as the scale is 1 at 1280 x 720
        int to;
    };
    const Swipe swipes[] = {{0, -100, 1}, {0, -30, 0}, {2, 100, 1}, {3, -100, 3}};
    for (const Swipe& s : swipes) {
        SCOPED_TRACE(std::to_string(s.from) + " " + std::to_string(s.along));
        pages->show_page(s.from);
        // The button under the pointer is the same cell of the page shown.
        engine::Entity* cell = pages->entity().child(static_cast<size_t>(s.from))->child(2);
        auto* button = cell->find_component<engine::Button>();
        bind(button->on_click, "Tap");
        auto l = layout();
        pointers.down(*world, l, 1, at);
        EXPECT_TRUE(button->pressed());
        pointers.move(*world, l, 1, {at.x + s.along / 2, at.y});
        EXPECT_FALSE(button->pressed());
        pointers.up(*world, l, 1, {at.x + s.along, at.y});
        EXPECT_EQ(pages->page(), s.to);
    }
    EXPECT_EQ(recorder->taps, 0);
    pages->show_page(1);
    world->input().set_axis(menu::scroll, -1);  // down: the next page
    world->step();
    world->input().set_axis(menu::scroll, 0);
    world->step();
    EXPECT_EQ(pages->page(), 2);
    world->input().set_axis(menu::scroll, 2);
    world->step();
    world->input().set_axis(menu::scroll, 0);
    world->step();
    EXPECT_EQ(pages->page(), 1);
}

// A script that shows a page itself keeps the list and its label in step.
TEST_F(MenuWidgets, APageShownByAScriptIsThePageTheListReports) {
    auto* pages = get<engine::PagedList>("Menu/Pages");
    ASSERT_TRUE(pages);
    object("Menu/Pages/Page 1")->set_active(false);
    object("Menu/Pages/Page 3")->set_active(true);
    world->step();
    EXPECT_EQ(pages->page(), 2);
    EXPECT_EQ(get<engine::Text>("Menu/Page label")->text, "3 / 4");
    pages->next_page();
    EXPECT_EQ(pages->page(), 3);
}

TEST_F(MenuWidgets, TheCarouselFollowsADragAndSettlesOnTheNearestItem) {
    auto* carousel = get<engine::Carousel>("Menu/Carousel");
    ASSERT_TRUE(carousel);
    bind(carousel->on_selected, "Index");
    bind(carousel->on_submit, "Tap");
    const Rect area = rect_of("Carousel");
    const Vec2 c = area.center();
    auto l = layout();
    // 1.6 items to the left: the row stands at 1.6 while held, then settles on item 2.
    pointers.down(*world, l, 1, c);
    pointers.move(*world, l, 1, {c.x - 100, c.y});
    pointers.move(*world, l, 1, {c.x - 1.6f * 220, c.y});
    EXPECT_TRUE(carousel->dragging());
    EXPECT_NEAR(carousel->scroll(), 1.6f, 1e-4f);
    world->step();
    EXPECT_NEAR(carousel->scroll(), 1.6f, 1e-4f);  // held, it does not move by itself
    pointers.up(*world, l, 1, {c.x - 1.6f * 220, c.y});
    EXPECT_EQ(carousel->selected(), 2);
    EXPECT_EQ(recorder->indices, (std::vector<int>{2}));
    world->step_frames(60);
    EXPECT_TRUE(carousel->settled());
    EXPECT_FLOAT_EQ(get<engine::UiRect>("Menu/Carousel/Item 2")->position.x, 0);
    EXPECT_FLOAT_EQ(get<engine::UiRect>("Menu/Carousel/Item 3")->position.x, 220);
    EXPECT_NEAR(rect_of("Carousel/Item 2").center().x, c.x, 1e-3f);
    // A short slide is a tap: on the selected item it submits, on another it selects that one.
    l = layout();
    pointers.down(*world, l, 1, c);
    pointers.move(*world, l, 1, {c.x + 5, c.y});
    pointers.up(*world, l, 1, {c.x + 5, c.y});
    EXPECT_EQ(recorder->taps, 1);
    EXPECT_FALSE(carousel->dragging());
    tap_at(rect_of("Carousel/Item 3").center());
    EXPECT_EQ(carousel->selected(), 3);
    world->step_frames(60);
    // Dragged far past the end, it stops at the last item.
    l = layout();
    pointers.down(*world, l, 1, {c.x + 500, c.y});
    pointers.move(*world, l, 1, {c.x - 500, c.y});
    pointers.move(*world, l, 1, {c.x - 590, c.y});
    EXPECT_LE(carousel->scroll(), 6.35f + 1e-4f);
    pointers.up(*world, l, 1, {c.x - 590, c.y});
    EXPECT_EQ(carousel->selected(), 6);
    EXPECT_EQ(recorder->indices, (std::vector<int>{2, 3, 6}));
}

TEST_F(MenuWidgets, KeysStepTheFocusedCarouselAndStopOrWrapAtTheEnds) {
    auto* carousel = get<engine::Carousel>("Menu/Carousel");
    ASSERT_TRUE(carousel);
    bind(carousel->on_selected, "Index");
    navigator->set_focus(&carousel->entity());
    press(menu::left);  // at the first item: stays
    EXPECT_EQ(carousel->selected(), 0);
    for (int i = 0; i < 8; ++i) press(menu::right);
    EXPECT_EQ(carousel->selected(), 6);
    EXPECT_EQ(recorder->indices, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(focused(), &carousel->entity());  // left and right turn it rather than leave it
    carousel->wrap = true;
    press(menu::right);
    EXPECT_EQ(carousel->selected(), 0);
    press(menu::left);
    EXPECT_EQ(carousel->selected(), 6);
    // The ring settles the short way round: item 6 sits in the middle, item 0 next to it.
    world->step_frames(60);
    EXPECT_TRUE(carousel->settled());
    EXPECT_FLOAT_EQ(get<engine::UiRect>("Menu/Carousel/Item 6")->position.x, 0);
    EXPECT_FLOAT_EQ(get<engine::UiRect>("Menu/Carousel/Item 0")->position.x, 220);
    press(menu::submit);
    bind(carousel->on_submit, "Tap");
    press(menu::submit);
    EXPECT_EQ(recorder->taps, 1);
}

TEST_F(MenuWidgets, AModalTakesEveryClickAndBackClosesOnlyTheTopOne) {
    auto* play = get<engine::Button>("Menu/Play");
    auto* dialog = get<engine::Modal>("Menu/Dialog");
    auto* confirm = get<engine::Modal>("Menu/Dialog/Confirm");
    ASSERT_TRUE(play && dialog && confirm);
    bind(play->on_click, "Tap");
    bind(dialog->on_close, "Closed");
    const Vec2 play_at = rect_of("Play").center();
    tap_at(play_at);
    ASSERT_EQ(recorder->taps, 1);
    tap_at(rect_of("Shop").center());
    world->step();
    ASSERT_TRUE(dialog->is_open());
    EXPECT_EQ(layout().input_root, &dialog->entity());
    // The backdrop covers the play button: the click reaches nothing behind it.
    tap_at(play_at);
    EXPECT_EQ(recorder->taps, 1);
    EXPECT_FALSE(play->pressed());
    // The modal is drawn after everything else.
    EXPECT_TRUE(layout().elements.back().object->is_child_of(&dialog->entity()));
    // Its own button opens a second modal over it; now the first one's buttons are behind.
    tap_at(rect_of("Dialog/Ok").center());
    world->step();
    ASSERT_TRUE(confirm->is_open());
    EXPECT_EQ(layout().input_root, &confirm->entity());
    tap_at(rect_of("Dialog/Close").center());
    EXPECT_TRUE(dialog->is_open());
    // The back key closes the top modal only, and the game does not see it as its own back key.
    world->input().press_key(menu::back_key);
    world->step();
    EXPECT_FALSE(confirm->is_open());
    EXPECT_TRUE(dialog->is_open());
    EXPECT_EQ(recorder->back_keys_seen, 0);
    // Gamepad B (the back action) closes the next; with none left the game gets the key again.
    press(menu::back);
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(recorder->closes, 1);
    world->input().press_key(menu::back_key);
    world->step();
    EXPECT_EQ(recorder->back_keys_seen, 1);
    tap_at(play_at);
    EXPECT_EQ(recorder->taps, 2);
}

TEST_F(MenuWidgets, KeysStayInsideTheOpenModal) {
    auto* dialog = get<engine::Modal>("Menu/Dialog");
    ASSERT_TRUE(dialog);
    dialog->open();
    world->step();
    press(menu::down);  // the first key shows the modal's first control
    EXPECT_EQ(focused_name(), "Ok");
    press(menu::right);
    EXPECT_EQ(focused_name(), "Close");
    for (const char* away : {menu::right, menu::up, menu::down}) {
        press(away);
        EXPECT_EQ(focused_name(), "Close") << away;
    }
    press(menu::submit);
    EXPECT_FALSE(dialog->is_open());
}

TEST_F(MenuWidgets, ArrowsMoveTheFocusByPlaceAndSkipHiddenControls) {
    EXPECT_EQ(focused(), nullptr);
    press(menu::down);  // shows the focus on the first control before moving it
    EXPECT_EQ(focused_name(), "Play");
    EXPECT_TRUE(navigator->highlight_shown());
    struct Step {
        const char* action;
        const char* to;
    };
    const Step steps[] = {
        {menu::down, "Quit"},  // the hidden button between them is passed over
        {menu::right, "Quality"}, {menu::up, "Shop"},
        {menu::left, "Play"},     {menu::up, "Play"},  // nothing above: the focus stays
        {menu::left, "Play"},
    };
    for (const Step& s : steps) {
        press(s.action);
        EXPECT_EQ(focused_name(), s.to) << s.action;
    }
    object("Menu/Hidden")->set_active(true);
    world->step();
    press(menu::down);
    EXPECT_EQ(focused_name(), "Hidden");
    // The focused control is hidden: the next key puts the focus on the nearest one (Play and
    // Quit are as near; the one above wins), and moves it no further.
    object("Menu/Hidden")->set_active(false);
    world->step();
    press(menu::down);
    EXPECT_EQ(focused_name(), "Play");
    press(menu::right);
    EXPECT_EQ(focused_name(), "Shop");
    // A pointer press hides the highlight; the next key shows it again without moving it.
    tap_at({5, 5});
    EXPECT_FALSE(navigator->highlight_shown());
    press(menu::down);
    EXPECT_EQ(focused_name(), "Shop");
    EXPECT_TRUE(navigator->highlight_shown());
}

TEST_F(MenuWidgets, LeftAndRightChangeAFocusedSlider) {
    auto* quality = get<engine::Slider>("Menu/Quality");
    ASSERT_TRUE(quality);
    EXPECT_FLOAT_EQ(quality->value(), 2);
    navigator->set_focus(&quality->entity());
    for (int i = 0; i < 5; ++i) press(menu::right);
    EXPECT_FLOAT_EQ(quality->value(), 5);
    press(menu::left);
    EXPECT_FLOAT_EQ(quality->value(), 4);
    EXPECT_EQ(focused_name(), "Quality");
    // A range that runs backwards: right still moves the knob right.
    quality->min_value = 5;
    quality->max_value = 0;
    quality->whole_numbers = false;
    quality->set_value_quietly(4);
    press(menu::right);
    EXPECT_FLOAT_EQ(quality->value(), 3.5f);
    EXPECT_GT(quality->normalized_value(), 0.2f);
}

// Held for many frames, Enter clicks once, and the button looks pressed until it is let go.
TEST_F(MenuWidgets, SubmitActivatesOncePerPressAndShowsThePress) {
    auto* play = get<engine::Button>("Menu/Play");
    ASSERT_TRUE(play);
    bind(play->on_click, "Tap");
    navigator->set_focus(&play->entity());
    world->input().hold_button(menu::submit);
    world->step_frames(10);
    EXPECT_EQ(recorder->taps, 1);
    EXPECT_TRUE(play->pressed());
    world->input().release_button(menu::submit);
    world->step();
    EXPECT_FALSE(play->pressed());
    for (int i = 0; i < 3; ++i) press(menu::submit);
    world->step();
    EXPECT_EQ(recorder->taps, 4);
}

// The pointer's press: pressed while over the button, a click only when let go on it.
TEST_F(MenuWidgets, APressedButtonLooksPressedAndClicksOnlyWhenReleasedOnIt) {
    auto* play = get<engine::Button>("Menu/Play");
    ASSERT_TRUE(play);
    bind(play->on_click, "Tap");
    engine::FontLibrary fonts({}, engine::default_font_path(), world->log());
    const Rect r = rect_of("Play");
    // The button's face in the draw list: its image's green quad.
    auto face = [&] {
        engine::UiDrawList list;
        auto l = layout();
        engine::build_ui_draw_list(*world, l, fonts, list);
        Rect f{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (const auto& v : list.vertices) {
            if (v.b > 0.1f && v.b < 0.3f && v.r < 0.2f && v.g > 0.3f) {
                f.min = {std::min(f.min.x, v.x), std::min(f.min.y, v.y)};
                f.max = {std::max(f.max.x, v.x), std::max(f.max.y, v.y)};
            }
        }
        return f;
    };
    EXPECT_EQ(face(), r);
    auto l = layout();
    pointers.down(*world, l, 1, r.center());
    EXPECT_TRUE(play->pressed());
    Rect pressed = face();
    EXPECT_GT(pressed.min.x, r.min.x);
    EXPECT_LT(pressed.max.y, r.max.y);
    pointers.move(*world, l, 1, {r.max.x + 50, r.center().y});
    EXPECT_FALSE(play->pressed());
    pointers.move(*world, l, 1, r.center());
    EXPECT_TRUE(play->pressed());
    pointers.up(*world, l, 1, r.center());
    EXPECT_FALSE(play->pressed());
    EXPECT_EQ(recorder->taps, 1);
    pointers.down(*world, l, 1, r.center());
    pointers.up(*world, l, 1, {r.max.x + 50, r.center().y});
    EXPECT_EQ(recorder->taps, 1);
}

// A toggle shows its press too, flips once per press by pointer or Enter, and not when let go
// beside it.
TEST_F(MenuWidgets, AToggleShowsItsPressAndFlipsOncePerPress) {
    auto* sound = get<engine::Toggle>("Menu/Sound");
    ASSERT_TRUE(sound);
    ASSERT_TRUE(sound->is_on());
    const Rect r = rect_of("Sound");
    auto l = layout();
    pointers.down(*world, l, 1, r.center());
    EXPECT_TRUE(sound->pressed());
    pointers.move(*world, l, 1, {r.max.x + 40, r.center().y});
    EXPECT_FALSE(sound->pressed());
    pointers.up(*world, l, 1, {r.max.x + 40, r.center().y});
    EXPECT_TRUE(sound->is_on());
    tap_at(r.center());
    EXPECT_FALSE(sound->is_on());
    EXPECT_FALSE(sound->pressed());
    navigator->set_focus(&sound->entity());
    world->input().hold_button(menu::submit);
    world->step_frames(5);
    EXPECT_TRUE(sound->is_on());
    EXPECT_TRUE(sound->pressed());
    world->input().release_button(menu::submit);
    world->step();
    EXPECT_FALSE(sound->pressed());
    EXPECT_TRUE(sound->is_on());
}

// The desktop's keys and gamepad reach the menu through the declared actions.
TEST_F(MenuWidgets, KeysAndGamepadButtonsDriveTheMenu) {
    auto* play = get<engine::Button>("Menu/Play");
    auto* dialog = get<engine::Modal>("Menu/Dialog");
    ASSERT_TRUE(play && dialog);
    bind(play->on_click, "Tap");
    engine::InputDevices devices;
    auto l = layout();
    const engine::ScreenSize screen{{1280, 720}, {1280, 720}};
    auto frame = [&](std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) devices.handle(*world, l, e, screen);
        devices.apply(*world, l, 1.0f / 60);
        world->step();
    };
    auto key = [](SDL_Scancode code, SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        return e;
    };
    auto pad = [](SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = 3;
        e.cbutton.button = static_cast<Uint8>(b);
        return e;
    };
    EXPECT_TRUE(devices.mapping().problems.empty());
    frame(
        {pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false)});
    EXPECT_EQ(focused_name(), "Play");
    frame({pad(SDL_CONTROLLER_BUTTON_A, true)});
    frame({});
    frame({pad(SDL_CONTROLLER_BUTTON_A, false)});
    EXPECT_EQ(recorder->taps, 1);
    frame({key(SDL_SCANCODE_RETURN, SDLK_RETURN, true),
           key(SDL_SCANCODE_RETURN, SDLK_RETURN, false)});
    EXPECT_EQ(recorder->taps, 2);
    frame({key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true), key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, false)});
    EXPECT_EQ(focused_name(), "Shop");
    frame({key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true)});
    frame({key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false)});
    EXPECT_TRUE(dialog->is_open());
    // Escape is both the UI's back and the game's back key: the modal closes, the game sees none.
    frame({key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true),
           key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false)});
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(recorder->back_keys_seen, 0);
    dialog->open();
    world->step();
    frame({pad(SDL_CONTROLLER_BUTTON_B, true), pad(SDL_CONTROLLER_BUTTON_B, false)});
    EXPECT_FALSE(dialog->is_open());
}

// Text sizes on the screens the game meets: the canvas scale and the pixel height of a line.
TEST(MenuTextSizes, TextGrowsWithTheScreenAsTheCanvasScales) {
    engine::Canvas canvas;
    canvas.reference_resolution = {1280, 720};
    canvas.match = 0.5f;
    struct Screen {
        float w, h, scale;
    };
    for (Screen s :
         {Screen{1280, 720, 1}, Screen{2400, 1080, 1.6771f}, Screen{2048, 1536, 1.8475f}}) {
        EXPECT_NEAR(canvas.scale_for({s.w, s.h}), s.scale, 1e-3f) << s.w << "x" << s.h;
    }
}

}  // namespace
