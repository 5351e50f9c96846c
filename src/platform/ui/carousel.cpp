// The carousel's motion and its items' places.
#include "platform/ui/carousel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect.h"

namespace engine {

void Carousel::describe(ClassBuilder<Carousel>& b) {
    b.field("spacing", &Carousel::spacing)
        .range(1, 100000)
        .field("wrap", &Carousel::wrap)
        .field("snap_time", &Carousel::snap_time)
        .range(0, 10)
        .field("visible_reach", &Carousel::visible_reach)
        .field("selected", &Carousel::target_)
        .field("on_selected", &Carousel::on_selected)
        .field("on_submit", &Carousel::on_submit)
        .handler("select", &Carousel::select)
        .handler("next", &Carousel::next)
        .handler("previous", &Carousel::previous)
        .handler("submit", &Carousel::submit);
}

// The scene's `selected` item starts in the middle, without notifying.
void Carousel::awake() {
    int n = count();
    target_ = n == 0 ? 0 : std::clamp(target_, 0, n - 1);
    scroll_ = static_cast<float>(target_);
    place_items();
}

// The item a row standing at `at` settles on.
int Carousel::settle_index(float at) const {
    int n = count();
    if (n == 0) return 0;
    int i = static_cast<int>(std::lround(at));
    return wrap ? (i % n + n) % n : std::clamp(i, 0, n - 1);
}

void Carousel::set_target(int index) {
    int before = target_;
    target_ = index;
    if (index == before) return;
    std::vector<HandlerBinding> bindings = on_selected;
    call_bindings(world(), bindings, Value(index), entity().path(), "carousel");
}

void Carousel::select(int index) {
    int n = count();
    if (n == 0) return;
    int to = std::clamp(index, 0, n - 1);
    // Round a ring the short way.
    if (wrap) {
        float d = static_cast<float>(to) - scroll_;
        float nf = static_cast<float>(n);
        d -= nf * std::round(d / nf);
        scroll_ = static_cast<float>(to) - d;
    }
    set_target(to);
}

void Carousel::step(int delta) {
    int n = count();
    if (n == 0 || dragging_) return;
    int to = target_ + delta;
    if (wrap) {
        // The row keeps moving the way of the step; the scroll is brought back in range after.
        scroll_ -= static_cast<float>(to - (to % n + n) % n);
        to = (to % n + n) % n;
    } else {
        to = std::clamp(to, 0, n - 1);
    }
    set_target(to);
}

void Carousel::submit() {
    std::vector<HandlerBinding> bindings = on_submit;
    call_bindings(world(), bindings, Value(target_), entity().path(), "carousel");
}

void Carousel::begin_drag() { dragging_ = count() > 0; }

void Carousel::drag_by(float items) {
    if (!dragging_ || !std::isfinite(items)) return;
    scroll_ += items;
    // Past the ends of a row that does not wrap, it gives only a little.
    if (!wrap) scroll_ = std::clamp(scroll_, -0.35f, static_cast<float>(count() - 1) + 0.35f);
}

void Carousel::end_drag() {
    if (!dragging_) return;
    dragging_ = false;
    int n = count();
    int to = settle_index(scroll_);
    if (wrap && n > 0) {
        // Keep the row where it is; only the index is taken round the ring.
        float whole = std::round(scroll_);
        scroll_ -= whole - static_cast<float>(to);
    }
    set_target(to);
}

void Carousel::presentation_update() {
    // `selected` set from outside (a script, the scenario runner) is held to the items there are.
    int n = count();
    target_ = n == 0 ? 0 : std::clamp(target_, 0, n - 1);
    float goal = static_cast<float>(target_);
    if (!dragging_ && scroll_ != goal) {
        float dt = world().clock().unscaled_delta_time;
        float keep = snap_time > 0 ? std::exp(-dt / snap_time) : 0;
        scroll_ = goal + (scroll_ - goal) * keep;
        if (std::abs(scroll_ - goal) < 1e-3f) scroll_ = goal;
    }
    place_items();
}

void Carousel::place_items() {
    const auto& items = entity().children();
    float n = static_cast<float>(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        Entity& item = *items[i];
        float offset = static_cast<float>(i) - scroll_;
        if (wrap && n > 0) offset -= n * std::round(offset / n);
        if (visible_reach > 0) item.set_active(std::abs(offset) <= visible_reach);
        if (auto* r = item.find_component<UiRect>()) {
            r->anchor_min = r->anchor_max = {0.5f, 0.5f};
            r->position.x = offset * spacing;
        }
    }
}

}  // namespace engine
