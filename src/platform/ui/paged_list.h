// Lists of screen controls: a grid that lays out its children in rows of cells, and a paged list
// that shows one of its children (the pages) at a time, with next and previous page and a page
// indicator.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"
#include "platform/ui/geometry.h"

namespace engine {

// Places the active children that have a UiRect in rows of `columns` cells from the top left,
// the whole block centred in this object's rectangle. Hidden children leave no gap.
class GridLayout : public Component {
public:
    static constexpr const char* class_label = "GridLayout";
    static void describe(ClassBuilder<GridLayout>& b);

    int columns = 5;
    Vec2 cell_size{160, 90};  // canvas units
    Vec2 spacing{20, 20};

    void arrange();
    // Arranged as soon as it is shown, so that a page shown this frame is laid out right at once.
    void on_enable() override { arrange(); }
    void presentation_update() override { arrange(); }
};

// The pages are this object's children; exactly one is shown. The shown page is read from the
// children each time, so a script that shows a page itself keeps the list in step.
class PagedList : public Component {
public:
    static constexpr const char* class_label = "PagedList";
    static void describe(ClassBuilder<PagedList>& b);

    bool wrap = true;         // next after the last page shows the first; false stops at the ends
    Ref<Entity> page_label;   // a Text that shows "2 / 4"
    Ref<Entity> next_button;  // made non-interactable at the last page when not wrapping
    Ref<Entity> previous_button;                  // likewise at the first
    std::vector<HandlerBinding> on_page_changed;  // called with the new page index

    int page_count() const;
    // The first shown child, 0 when none is.
    int page() const;
    // Shows page `index` alone (held to the pages there are) and notifies when it changed.
    void show_page(int index);
    void next_page();
    void previous_page();

    void awake() override;
    void presentation_update() override { refresh(); }

private:
    void turn(int delta);
    void refresh();
    int start_page_ = 0;
};

}  // namespace engine
