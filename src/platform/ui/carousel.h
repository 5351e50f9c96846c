// A carousel: its children side by side in a row, one centred and selected. It follows a drag
// and settles on the nearest item when let go; the arrow keys and the d-pad step it while it has
// the focus. Each change of the selected item calls the bound handlers with the item's index.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

class Carousel : public Component {
public:
    static constexpr const char* class_label = "Carousel";
    static void describe(ClassBuilder<Carousel>& b);

    float spacing = 220;      // canvas units between item centres
    bool wrap = false;        // a ring: after the last item comes the first; false stops there
    float snap_time = 0.08f;  // seconds in which the row closes most of its way to the item
    // Items further than this from the centre are hidden; 0 shows them all.
    float visible_reach = 0;
    std::vector<HandlerBinding> on_selected;  // called with the new selected index
    std::vector<HandlerBinding> on_submit;    // Enter, A, or a tap on the selected item

    int count() const { return static_cast<int>(entity().child_count()); }
    int selected() const { return target_; }
    // Where the row stands, in items: 1.5 is halfway between the second and the third.
    float scroll() const { return scroll_; }
    bool settled() const { return !dragging_ && scroll_ == static_cast<float>(target_); }

    void select(int index);
    void step(int delta);
    void next() { step(1); }
    void previous() { step(-1); }
    void submit();

    // A pointer turning the row: `items` is how far it moved, in items.
    void begin_drag();
    void drag_by(float items);
    void end_drag();
    bool dragging() const { return dragging_; }

    void awake() override;
    void presentation_update() override;

private:
    int settle_index(float at) const;
    void set_target(int index);
    void place_items();

    int target_ = 0;  // the selected item; set from outside, the row turns to it
    float scroll_ = 0;
    bool dragging_ = false;
};

}  // namespace engine
