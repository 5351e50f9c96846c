// Grid layout and paged lists.
#include "platform/ui/paged_list.h"

#include <algorithm>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/rect.h"

namespace engine {

// Positions the children of a grid and shows one child of a paged list at a time. The grid writes
// anchors, size and position straight into the children's UiRects, which layout_ui then reads. The
// list stores no current page: page() derives it from which child is active, next_page and
// previous_page go through turn to show_page, and refresh then brings the label and buttons into
// line.
void GridLayout::describe(ClassBuilder<GridLayout>& b) {
    b.field("columns", &GridLayout::columns)
        .range(1, 64)
        .field("cell_size", &GridLayout::cell_size)
        .field("spacing", &GridLayout::spacing);
}

void GridLayout::arrange() {
    std::vector<UiRect*> cells;
    for (const auto& child : entity().children()) {
        if (!child->active_self()) continue;
        if (auto* r = child->find_component<UiRect>()) cells.push_back(r);
    }
    if (cells.empty()) return;
    int cols = std::max(columns, 1);
    int count = static_cast<int>(cells.size());
    int used_cols = std::min(cols, count);
    // Rounds up so that a part-filled last row counts: 7 cells in 5 columns make (7 + 4) / 5 = 2
    // rows.
    int rows = (count + cols - 1) / cols;
    Vec2 step = cell_size + spacing;
    // No spacing follows the last cell. With 7 cells of 160 x 90, spacing 20 and 5 columns, the
    // block is 5 * 180 - 20 = 880 wide and 2 * 110 - 20 = 200 high.
    Vec2 block{step.x * static_cast<float>(used_cols) - spacing.x,
               step.y * static_cast<float>(rows) - spacing.y};
    for (int i = 0; i < count; ++i) {
        UiRect& r = *cells[static_cast<size_t>(i)];
        float col = static_cast<float>(i % cols);
        float row = static_cast<float>(i / cols);
        r.anchor_min = r.anchor_max = {0.5f, 0.5f};
        r.pivot = {0.5f, 0.5f};
        r.size = cell_size;
        // Offsets run from the parent's centre with y up, so later rows are subtracted. In that
        // 880 x 200 block the first cell's centre is at (-360, 55).
        r.position = {-block.x / 2 + cell_size.x / 2 + col * step.x,
                      block.y / 2 - cell_size.y / 2 - row * step.y};
    }
}

void PagedList::describe(ClassBuilder<PagedList>& b) {
    b.field("wrap", &PagedList::wrap)
        .field("start_page", &PagedList::start_page_)
        .field("page_label", &PagedList::page_label)
        .field("next_button", &PagedList::next_button)
        .field("previous_button", &PagedList::previous_button)
        .field("on_page_changed", &PagedList::on_page_changed)
        .handler("next_page", &PagedList::next_page)
        .handler("previous_page", &PagedList::previous_page)
        .handler("show_page", &PagedList::show_page);
}

int PagedList::page_count() const { return static_cast<int>(entity().child_count()); }

int PagedList::page() const {
    const auto& pages = entity().children();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->active_self()) return static_cast<int>(i);
    }
    return 0;
}

// The scene's choice of page wins when it shows exactly one; otherwise `start_page` does.
void PagedList::awake() {
    int shown = 0;
    for (const auto& p : entity().children()) shown += p->active_self() ? 1 : 0;
    int count = page_count();
    if (count == 0) return;
    int index = shown == 1 ? page() : std::clamp(start_page_, 0, count - 1);
    const auto& pages = entity().children();
    // Switched here rather than through show_page, so settling the first page does not call
    // on_page_changed.
    for (size_t i = 0; i < pages.size(); ++i) pages[i]->set_active(static_cast<int>(i) == index);
    refresh();
}

void PagedList::show_page(int index) {
    int count = page_count();
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    // Must be read before the loop below changes the active flags that page() looks at.
    int before = page();
    const auto& pages = entity().children();
    for (size_t i = 0; i < pages.size(); ++i) pages[i]->set_active(static_cast<int>(i) == index);
    refresh();
    if (index == before) return;
    std::vector<HandlerBinding> bindings = on_page_changed;
    call_bindings(world(), bindings, Value(index), entity().path(), "paged list");
}

void PagedList::turn(int delta) {
    int count = page_count();
    if (count == 0) return;
    int index = page() + delta;
    // Adding count keeps a step back from the first page in range: with 4 pages, (-1 % 4 + 4) % 4
    // = 3. Without wrap, show_page clamps the index and finds the page unchanged.
    if (wrap) index = (index % count + count) % count;
    show_page(index);
}

void PagedList::next_page() { turn(1); }
void PagedList::previous_page() { turn(-1); }

void PagedList::refresh() {
    int count = page_count();
    int index = page();
    if (Entity* label = page_label.get()) {
        if (auto* text = label->find_component<Text>())
            text->text = std::to_string(count == 0 ? 0 : index + 1) + " / " + std::to_string(count);
    }
    auto set = [](Entity* o, bool on) {
        if (Button* b = o ? o->find_component<Button>() : nullptr) b->interactable = on;
    };
    set(next_button.get(), wrap || index + 1 < count);
    set(previous_button.get(), wrap || index > 0);
}

}  // namespace engine
