// Hit testing and pointer ownership for the screen UI and the touch controls.
#include "platform/ui/pointer.h"

#include <cmath>

#include "platform/ui/carousel.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/navigation.h"
#include "platform/ui/paged_list.h"
#include "platform/ui/touch_controls.h"

namespace engine {

namespace {

// Ties each pointer id to one screen control from press to release. down hit-tests the layout and
// records the owner, its kind and the sliding area around it in pointers_; move feeds later
// positions to that owner, or hands the pointer to the carousel or paged list once it has slid
// sideways; up and release_all take the entry out and finish it. The owner's rectangle is looked
// up in the layout passed to each call, so a control may move or drop out while held. Separately,
// apply turns pad motion and stick positions into axis values.
template <class T>
T* live(const Entity& o) {
    T* c = o.find_component<T>();
    return c && c->enabled() ? c : nullptr;
}

// The nearest carousel or paged list holding the object, or the object itself.
Entity* sliding_area(Entity& o) {
    // The innermost area wins, so a swipe on a carousel inside a paged list turns the carousel and
    // not the page.
    for (Entity* a = &o; a; a = a->parent()) {
        if (live<Carousel>(*a) || live<PagedList>(*a)) return a;
    }
    return nullptr;
}

const UiElement* element_of(const UiLayout& layout, const Entity* o) {
    for (const UiElement& e : layout.elements) {
        if (e.object == o) return &e;
    }
    return nullptr;
}

}  // namespace

// The order decides when an object carries several controls. A button or toggle that is not
// interactable falls through, usually to none, and hit then goes on to whatever lies behind it.
UiPointerRouter::Kind UiPointerRouter::kind_of(const Entity& o) {
    if (auto* b = live<Button>(o); b && b->interactable) return Kind::button;
    if (auto* t = live<Toggle>(o); t && t->interactable) return Kind::toggle;
    if (live<Slider>(o)) return Kind::slider;
    if (auto* t = live<TouchButton>(o); t && t->visible()) return Kind::touch_button;
    if (auto* j = live<TouchJoystick>(o); j && j->visible()) return Kind::joystick;
    if (auto* p = live<TouchPad>(o); p && p->visible()) return Kind::pad;
    if (live<Carousel>(o)) return Kind::carousel;
    if (live<PagedList>(o)) return Kind::pages;
    return Kind::none;
}

const UiElement* UiPointerRouter::hit(const UiLayout& layout, Vec2 screen,
                                      bool swipe_pads_only) const {
    // Elements are stored back to front, so the reverse walk meets the topmost one first.
    for (auto it = layout.elements.rbegin(); it != layout.elements.rend(); ++it) {
        const Entity& o = *it->object;
        // Nothing behind an open modal panel is touched; the panel is drawn last.
        if (layout.input_root && !o.is_child_of(layout.input_root)) return nullptr;
        // The active check is repeated because an object may have been hidden since the layout was
        // made.
        if (!o.active_in_tree() || !it->rect.contains(screen)) continue;
        Kind kind = kind_of(o);
        if (kind == Kind::none) continue;
        if (!swipe_pads_only) return &*it;
        // A pointer sliding in is taken only by a pad whose swipe-in flag is set, and only if
        // nothing interactive above the pad covers the point.
        if (kind != Kind::pad) return nullptr;
        const TouchPad* pad = live<TouchPad>(o);
        return o.world().touch().swipe_in(pad->control) ? &*it : nullptr;
    }
    return nullptr;
}

void UiPointerRouter::down(World& world, const UiLayout& layout, int64_t id, Vec2 screen) {
    // An id still held is first finished as an ordinary release, so its old control is not left
    // pressed when the entry is overwritten.
    if (pointers_.contains(id)) up(world, layout, id, screen);
    if (auto* navigator = world.system<UiNavigator>()) navigator->pointer_pressed();
    Pointer p;
    p.last = p.start = screen;
    if (const UiElement* e = hit(layout, screen, false)) {
        p.owner = e->object;
        p.kind = kind_of(*e->object);
        Entity& o = *e->object;
        p.area = sliding_area(o);
        // Sliders and joysticks respond to the press position at once. Carousels and paged lists
        // wait for a slide or the release, and a pad needs movement.
        switch (p.kind) {
            case Kind::button: live<Button>(o)->set_pressed(true); break;
            case Kind::toggle: live<Toggle>(o)->set_pressed(true); break;
            case Kind::touch_button: live<TouchButton>(o)->press(); break;
            case Kind::slider:
            case Kind::joystick: drag(p, *e, screen); break;
            default: break;
        }
    }
    // Stored even when nothing was hit, because move can still give such a pointer to a swipe-in
    // pad.
    pointers_[id] = p;
}

void UiPointerRouter::drag(Pointer& p, const UiElement& e, Vec2 screen) {
    Entity& o = *e.object;
    if (p.kind == Kind::slider) {
        if (Slider* s = live<Slider>(o); s && e.rect.width() > 0) {
            // Clamping holds the value at an end when the pointer leaves the track. On a track
            // from x = 100 to 300, x = 150 gives t = 0.25, which is 2.5 on a range of 0 to 10.
            float t = clamp01((screen.x - e.rect.min.x) / e.rect.width());
            s->set_value(s->min_value + (s->max_value - s->min_value) * t);
        }
    } else if (p.kind == Kind::joystick) {
        if (TouchJoystick* j = live<TouchJoystick>(o)) j->drag_to(e.rect, screen);
    } else if (p.kind == Kind::pad) {
        // Dividing by the scale turns pixels into canvas units: at scale 2, a move of 30 pixels
        // adds 15.
        if (TouchPad* pad = live<TouchPad>(o))
            pad->add_motion((screen - p.last) * (1.0f / e.scale));
    } else if (p.kind == Kind::button) {
        // Only the look changes here. The pointer keeps its owner, so sliding off and back presses
        // the button again, and finish decides about the click.
        if (Button* b = live<Button>(o)) b->set_pressed(e.rect.contains(screen));
    } else if (p.kind == Kind::toggle) {
        if (Toggle* t = live<Toggle>(o)) t->set_pressed(e.rect.contains(screen));
    }
    // Updated last, since the pad branch measures its motion from the previous position.
    p.last = screen;
}

// Once the pointer has slid far enough sideways, a carousel follows it item for item; a paged
// list waits for the pointer to be let go.
void UiPointerRouter::slide(Pointer& p, const UiLayout& layout, Vec2 screen) {
    Entity* o = p.area.get();
    const UiElement* e = o ? element_of(layout, o) : nullptr;
    if (!e) return;
    Carousel* c = live<Carousel>(*o);
    if (!p.turning) {
        // The threshold is in canvas units and is tested only until it is first passed; after that
        // the pointer stays a turn even if it comes back.
        if (std::abs(screen.x - p.start.x) < turn_threshold * e->scale) return;
        p.turning = true;
        // The change of owner and kind below means the release can no longer click this button, so
        // its pressed look has to be cleared now.
        if (Entity* owner = p.owner.get(); owner && p.kind == Kind::button) {
            if (Button* b = live<Button>(*owner)) b->set_pressed(false);
        }
        p.owner = o;
        p.kind = c ? Kind::carousel : Kind::pages;
        if (c) c->begin_drag();
    }
    // The sign makes the items follow the finger: moving left scrolls towards higher indices. With
    // spacing 200 at scale 2 an item spans 400 pixels, so 100 pixels to the left scroll by 0.25.
    if (c) c->drag_by(-(screen.x - p.last.x) / (c->spacing * e->scale));
}

// A swipe far enough along turns the page: to the left the next, to the right the previous.
void UiPointerRouter::finish_swipe(Pointer& p, const UiLayout& layout, Vec2 screen) {
    Entity* o = p.area.get();
    PagedList* list = o ? live<PagedList>(*o) : nullptr;
    const UiElement* e = o ? element_of(layout, o) : nullptr;
    if (!list || !e || !p.turning) return;
    // Measured from the press to the release, so sliding back before letting go cancels the page
    // turn.
    float along = screen.x - p.start.x;
    if (std::abs(along) < page_swipe * e->scale) return;
    if (along < 0) list->next_page();
    else list->previous_page();
}

// A pointer let go: a turn settles on the nearest item; a tap on an item selects it, and a tap
// on the selected item submits it.
void UiPointerRouter::finish_carousel(Pointer& p, const UiLayout& layout, Vec2 screen) {
    Entity* o = p.area.get();
    Carousel* c = o ? live<Carousel>(*o) : nullptr;
    if (!c) return;
    if (p.turning) {
        c->end_drag();
        return;
    }
    const UiElement* e = element_of(layout, o);
    if (!e || !e->rect.contains(screen) || c->count() == 0) return;
    // The tap's distance from the centre in items, added to the scroll position. With spacing 200,
    // scale 1 and scroll 3, a tap 210 pixels to the right gives 4.05, which rounds to item 4.
    float items = (screen.x - e->rect.center().x) / (c->spacing * e->scale);
    int n = c->count();
    int index = static_cast<int>(std::lround(c->scroll() + items));
    // Wrapping maps a negative index too: with 5 items, -1 becomes 4. Without wrap, a tap beyond
    // either end is ignored.
    index = c->wrap ? (index % n + n) % n : index;
    if (index < 0 || index >= n) return;
    if (index == c->selected()) c->submit();
    else c->select(index);
}

void UiPointerRouter::move(World&, const UiLayout& layout, int64_t id, Vec2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    // Sliders, toggles and touch controls are left out, so dragging one inside a paged list never
    // turns the page.
    if (p.area.get() && (p.turning || p.kind == Kind::button || p.kind == Kind::carousel ||
                         p.kind == Kind::pages)) {
        slide(p, layout, screen);
        if (p.turning) {
            p.last = screen;
            return;
        }
    }
    if (p.kind == Kind::none) {
        if (const UiElement* e = hit(layout, screen, true)) {
            p.owner = e->object;
            p.kind = Kind::pad;
        }
        // Also set when a pad has just taken the pointer, so the travel before it reached the pad
        // does not count as motion.
        p.last = screen;
        return;
    }
    Entity* o = p.owner.get();
    const UiElement* e = o ? element_of(layout, o) : nullptr;
    if (e) drag(p, *e, screen);
    else p.last = screen;
}

void UiPointerRouter::finish(Pointer& p, const UiElement* e, Vec2 screen) {
    Entity* o = p.owner.get();
    if (!o) return;
    // Without an element the pointer counts as outside: the control loses its pressed look but is
    // not clicked or toggled.
    bool inside = e && e->rect.contains(screen);
    switch (p.kind) {
        case Kind::button:
            if (Button* b = live<Button>(*o)) {
                b->set_pressed(false);
                if (inside) b->click();
            }
            break;
        case Kind::toggle:
            if (Toggle* t = live<Toggle>(*o)) {
                t->set_pressed(false);
                if (inside) t->toggle();
            }
            break;
        case Kind::touch_button:
            // Looked up without the enabled check, unlike the cases above, so a control disabled
            // while held is still let go. The joystick does the same.
            if (auto* t = o->find_component<TouchButton>()) t->release();
            break;
        case Kind::joystick:
            if (auto* j = o->find_component<TouchJoystick>()) j->let_go();
            break;
        default: break;
    }
}

// A null layout marks a forced release: a carousel ends its drag, a paged list does not turn, and
// buttons and toggles do not fire.
void UiPointerRouter::finish_pointer(Pointer& p, const UiLayout* layout, Vec2 screen) {
    Entity* o = p.owner.get();
    if (p.kind == Kind::carousel) {
        if (layout) finish_carousel(p, *layout, screen);
        else if (Carousel* c = p.area.get() ? live<Carousel>(*p.area.get()) : nullptr)
            c->end_drag();
        return;
    }
    if (p.kind == Kind::pages) {
        if (layout) finish_swipe(p, *layout, screen);
        return;
    }
    finish(p, o && layout ? element_of(*layout, o) : nullptr, screen);
}

void UiPointerRouter::up(World&, const UiLayout& layout, int64_t id, Vec2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied and erased before finishing, so anything a click sets off finds the pointer already
    // gone and cannot invalidate it.
    Pointer p = it->second;
    pointers_.erase(it);
    finish_pointer(p, &layout, screen);
}

void UiPointerRouter::release_all(World&) {
    // Moved into a local so that the loop does not depend on pointers_; the clear is needed
    // because a moved-from container need not be empty.
    auto pointers = std::move(pointers_);
    pointers_.clear();
    // Released outside anything: buttons do not click, held controls let go.
    for (auto& [id, p] : pointers) finish_pointer(p, nullptr, {-1e9f, -1e9f});
}

void UiPointerRouter::apply(World& world, const UiLayout& layout, float frame_time,
                            AxisValues& axes) {
    // A zero or tiny frame time would blow up the division below, so 1/60 s stands in. A pad
    // motion of 30 units in 1/60 s gives 1800 per second, as do 60 units in 1/30 s.
    float dt = frame_time > 1e-4f ? frame_time : 1.0f / 60.0f;
    TouchControls& touch = world.touch();
    for (const UiElement& e : layout.elements) {
        const Entity& o = *e.object;
        if (!o.active_in_tree()) continue;
        if (TouchPad* pad = live<TouchPad>(o)) {
            Vec2 m = pad->take_motion();
            // The pad reports finger speed, so that the turn per second does not depend on the
            // frame rate once the look multiplies by the frame time.
            touch.set_axis_raw(pad->horizontal_axis, m.x / dt * pad->speed_scale);
            touch.set_axis_raw(pad->vertical_axis, m.y / dt * pad->speed_scale);
            axes[pad->look_horizontal] += touch.axis(pad->horizontal_axis);
            axes[pad->look_vertical] += touch.axis(pad->vertical_axis);
        }
        // A stick adds its position as it stands, with no division by time, on top of what the
        // axes already hold.
        if (TouchJoystick* j = live<TouchJoystick>(o)) {
            axes[j->horizontal_axis] += j->value().x;
            axes[j->vertical_axis] += j->value().y;
        }
    }
}

// Null for an unknown id or a pointer that hit nothing. During a turn this is the carousel or
// paged list, not the button first pressed.
Entity* UiPointerRouter::owner_of(int64_t id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : it->second.owner.get();
}

}  // namespace engine
