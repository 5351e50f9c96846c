// Focus, activation and the back action by keys and gamepad.
#include "platform/ui/navigation.h"

#include <cmath>
#include <limits>

#include "platform/ui/carousel.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/menu_input.h"
#include "platform/ui/modal.h"
#include "platform/ui/paged_list.h"

namespace engine {

namespace {

template <class T>
T* live_on(const Entity& o) {
    T* c = o.find_component<T>();
    return c && c->enabled() ? c : nullptr;
}

// Reading order: top to bottom, then left to right.
bool before_in_reading_order(const Rect& a, const Rect& b) {
    if (std::abs(a.max.y - b.max.y) > 1) return a.max.y > b.max.y;
    return a.min.x < b.min.x;
}

// Whether a menu action went down this frame (or is held). An input file that leaves the menu
// actions out leaves them unbound, and reading them would warn; with no file at all nothing is
// checked and scripts may drive them.
bool menu_action(const Input& in, const char* action, bool held) {
    if (!in.bindings().actions.empty() && !in.declared(InputKind::button, action)) return false;
    return held ? in.button(action) : in.button_down(action);
}

float menu_axis(const Input& in, const char* axis) {
    if (!in.bindings().actions.empty() && !in.declared(InputKind::axis, axis)) return 0;
    return in.axis(axis);
}

}  // namespace

void MenuNavigation::describe(ClassBuilder<MenuNavigation>& b) {
    b.field("first_focus", &MenuNavigation::first_focus);
}

bool UiNavigator::selectable(const Entity& o) {
    if (auto* b = live_on<Button>(o)) return b->interactable;
    if (auto* t = live_on<Toggle>(o)) return t->interactable;
    return live_on<Slider>(o) || live_on<Carousel>(o);
}

void UiNavigator::set_focus(Entity* control) {
    focus_ = control;
    shown_ = control != nullptr;
    focus_seen_ = false;  // where it is on screen is known at the next key
}

void UiNavigator::scene_loaded(World&) {
    focus_ = {};
    held_button_ = {};
    shown_ = false;
    focus_seen_ = false;
}

UiNavigator::Actions UiNavigator::read_actions(World& world) {
    const Input& in = world.input();
    auto down = [&](const char* action) { return menu_action(in, action, false); };
    Actions a;
    a.up = down(menu_input::up);
    a.down = down(menu_input::down);
    a.left = down(menu_input::left);
    a.right = down(menu_input::right);
    a.submit = down(menu_input::submit);
    a.back = down(menu_input::back) || in.key_down(menu_input::back_key);
    a.next_page = down(menu_input::next_page);
    a.previous_page = down(menu_input::previous_page);
    // The wheel turned up shows the page before, as a list scrolled up would.
    float wheel = menu_axis(in, menu_input::scroll);
    a.next_page = a.next_page || wheel < 0;
    a.previous_page = (a.previous_page || wheel > 0) && !a.next_page;
    return a;
}

// A button or toggle worked by Enter or A looks pressed for as long as the key is held.
void UiNavigator::release_pressed_look(World& world) {
    Entity* held = held_button_.get();
    if (!held) return;
    if (menu_action(world.input(), menu_input::submit, true)) return;
    if (auto* b = held->find_component<Button>()) b->set_pressed(false);
    if (auto* t = held->find_component<Toggle>()) t->set_pressed(false);
    held_button_ = {};
}

Entity* UiNavigator::scope() const {
    if (layout_.input_root) return layout_.input_root;
    Entity* found = nullptr;
    for (const UiElement& e : layout_.elements) {
        if (live_on<MenuNavigation>(*e.object)) found = e.object;
    }
    return found;
}

void UiNavigator::gather_controls(Entity* scope) {
    controls_.clear();
    for (const UiElement& e : layout_.elements) {
        const Entity& o = *e.object;
        if (!o.is_child_of(scope) || e.rect.width() <= 0 || e.rect.height() <= 0) continue;
        // A control inside a carousel is reached through the carousel.
        if (Carousel* c = o.find_in_parents<Carousel>(); c && &c->entity() != &o) continue;
        if (selectable(o)) controls_.push_back(&e);
    }
}

Entity* UiNavigator::first_control(Entity* scope) const {
    Entity* wanted = nullptr;
    if (auto* m = live_on<Modal>(*scope)) wanted = m->first_focus.get();
    else if (auto* n = live_on<MenuNavigation>(*scope)) wanted = n->first_focus.get();
    const UiElement* best = nullptr;
    for (const UiElement* e : controls_) {
        if (e->object == wanted) return wanted;
        if (!best || before_in_reading_order(e->rect, best->rect)) best = e;
    }
    return best ? best->object : nullptr;
}

// The nearest control in a direction: distance along it plus twice the distance across, so that
// a control straight ahead wins over a nearer one off to the side.
Entity* UiNavigator::neighbour(Entity* from, Vec2 direction) const {
    const UiElement* start = control_of(from);
    if (!start) return nullptr;
    Vec2 c = start->rect.center();
    Entity* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (const UiElement* e : controls_) {
        if (e == start) continue;
        Vec2 d = e->rect.center() - c;
        float along = d.x * direction.x + d.y * direction.y;
        if (along < 1) continue;
        float across = std::abs(d.x * direction.y - d.y * direction.x);
        float score = along + 2 * across;
        if (score < best_score) {
            best_score = score;
            best = e->object;
        }
    }
    return best;
}

void UiNavigator::activate(Entity& control) {
    if (auto* b = live_on<Button>(control)) {
        b->set_pressed(true);
        held_button_ = &control;
        b->click();
    } else if (auto* t = live_on<Toggle>(control)) {
        t->set_pressed(true);
        held_button_ = &control;
        t->toggle();
    } else if (auto* c = live_on<Carousel>(control)) {
        c->submit();
    }
}

// Left and right change a focused slider or turn a focused carousel instead of moving focus.
bool UiNavigator::adjust(Entity& control, int delta) {
    if (auto* s = live_on<Slider>(control)) {
        // Right moves the knob right, towards max_value, whichever way the range runs.
        float span = s->max_value - s->min_value;
        float step = s->whole_numbers ? (span < 0 ? -1.0f : 1.0f) : span / 10;
        s->set_value(s->value() + step * static_cast<float>(delta));
        return true;
    }
    if (auto* c = live_on<Carousel>(control)) {
        c->step(delta);
        return true;
    }
    return false;
}

// The paged list holding the focus, else the first one in the scope.
void UiNavigator::turn_pages(World&, Entity* scope, int delta) {
    PagedList* list = nullptr;
    if (Entity* f = focus_.get()) list = f->find_in_parents<PagedList>();
    if (!list || !list->entity().is_child_of(scope)) {
        list = nullptr;
        for (const UiElement& e : layout_.elements) {
            if (!e.object->is_child_of(scope)) continue;
            if ((list = live_on<PagedList>(*e.object))) break;
        }
    }
    if (!list) return;
    if (delta > 0) list->next_page();
    else list->previous_page();
}

// Back closes the top modal panel and is used up, so the game does not also take it as its own
// back key; with no modal open it is left to the game.
void UiNavigator::go_back(World& world, Entity* scope) {
    if (!layout_.input_root || scope != layout_.input_root) return;
    Modal* modal = live_on<Modal>(*scope);
    if (!modal || !modal->closable) return;
    world.input().consume_button(menu_input::back);
    world.input().consume_key(menu_input::back_key);
    modal->close();
}

// The control nearest to where the focus last was, reading order breaking ties.
Entity* UiNavigator::nearest_to_last_focus() const {
    const UiElement* best = nullptr;
    float best_distance = std::numeric_limits<float>::max();
    for (const UiElement* e : controls_) {
        Vec2 d = e->rect.center() - focus_at_;
        float distance = d.x * d.x + d.y * d.y;
        if (distance < best_distance - 1e-3f || (distance < best_distance + 1e-3f && best &&
                                                 before_in_reading_order(e->rect, best->rect))) {
            best_distance = std::min(distance, best_distance);
            best = e;
        }
    }
    return best ? best->object : nullptr;
}

const UiElement* UiNavigator::control_of(const Entity* o) const {
    for (const UiElement* e : controls_) {
        if (e->object == o) return e;
    }
    return nullptr;
}

void UiNavigator::sample_input(World& world) {
    release_pressed_look(world);
    Actions a = read_actions(world);
    if (!a.any()) return;
    layout_ui(world, screen_, layout_);
    Entity* area = scope();
    if (!area) return;
    if (a.back) {
        go_back(world, area);
        return;
    }
    if (a.next_page || a.previous_page) {
        turn_pages(world, area, a.next_page ? 1 : -1);
        // Laid out again: the page turn shows other controls.
        layout_ui(world, screen_, layout_);
    }
    gather_controls(area);
    const UiElement* current = control_of(focus_.get());
    if (!current && shown_ && focus_seen_) {
        // The focused control went (hidden, or its page turned): the focus goes to the control
        // nearest to where it was, and the key does nothing else.
        focus_on(control_of(nearest_to_last_focus()));
        return;
    }
    if (a.next_page || a.previous_page) return;
    // The first key shows where the focus is rather than acting on a control not yet seen.
    if (!current || !shown_) {
        focus_on(current ? current : control_of(first_control(area)));
        return;
    }
    focus_at_ = current->rect.center();
    focus_seen_ = true;
    if (a.submit) {
        activate(*current->object);
        return;
    }
    if ((a.left || a.right) && adjust(*current->object, a.right ? 1 : -1)) return;
    Vec2 direction = a.up ? Vec2{0, 1} : a.down ? Vec2{0, -1} : a.left ? Vec2{-1, 0} : Vec2{1, 0};
    if (Entity* next = neighbour(current->object, direction)) focus_on(control_of(next));
}

void UiNavigator::focus_on(const UiElement* control) {
    if (!control) return;
    set_focus(control->object);
    focus_at_ = control->rect.center();
    focus_seen_ = true;
}

}  // namespace engine
