// Lays out the screen UI for a window size: every active object under a canvas gets its
// rectangle in screen pixels (y up), in drawing order. Open modal panels are taken out of their
// place and drawn after everything else, nested ones after their parents. The renderer draws this
// list and pointer input hit-tests it back to front, so what is seen is what is touched.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/ui/geometry.h"

namespace engine {

class UiRect;

struct UiElement {
    Entity* object = nullptr;
    Rect rect;                       // screen pixels
    float scale = 1;                 // screen pixels per canvas unit
    const UiRect* layout = nullptr;  // null for a plain grouping object, which fills its parent
};

struct UiLayout {
    Vec2 screen;
    std::vector<UiElement> elements;  // back to front; open modal panels come last
    // The top open modal panel: only its tree takes pointer and navigation input. Null when
    // none is open.
    Entity* input_root = nullptr;
};

UiLayout layout_ui(const World& world, Vec2 screen);
// Same, reusing the storage of an earlier layout (the per-frame path).
void layout_ui(const World& world, Vec2 screen, UiLayout& out);

}  // namespace engine
