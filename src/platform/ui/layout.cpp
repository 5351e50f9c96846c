// UI layout over the object tree.
#include "platform/ui/layout.h"

#include <algorithm>

#include "platform/ui/modal.h"
#include "platform/ui/rect.h"

namespace engine {

namespace {

struct CanvasRoot {
    Entity* object;
    const Canvas* canvas;
};

void find_canvases(Entity& o, std::vector<CanvasRoot>& out) {
    if (!o.active_in_tree() || o.destroy_pending()) return;
    if (const Canvas* c = o.find_component<Canvas>(); c && c->enabled()) {
        out.push_back({&o, c});
        return;  // a canvas inside a canvas lays out as part of the outer one
    }
    for (const auto& child : o.children()) find_canvases(*child, out);
}

// A modal panel set aside to be placed on top, with what its place needs.
struct Deferred {
    Entity* object;
    Rect parent_units;
    float scale;
};

bool open_modal(const Entity& o) {
    const Modal* m = o.find_component<Modal>();
    return m && m->enabled();
}

void place(Entity& o, const Rect& parent_units, float scale, std::vector<UiElement>& out,
           std::vector<Deferred>& modals, bool modal_root = false) {
    if (!o.active_in_tree() || o.destroy_pending()) return;
    if (!modal_root && open_modal(o)) {
        modals.push_back({&o, parent_units, scale});
        return;
    }
    const UiRect* r = o.find_component<UiRect>();
    if (r && !r->enabled()) r = nullptr;
    Rect units = r ? r->place_in(parent_units) : parent_units;
    out.push_back({&o, {units.min * scale, units.max * scale}, scale, r});
    for (const auto& child : o.children()) place(*child, units, scale, out, modals);
}

}  // namespace

void layout_ui(const World& world, Vec2 screen, UiLayout& out) {
    out.screen = screen;
    out.elements.clear();
    out.input_root = nullptr;
    std::vector<CanvasRoot> canvases;
    for (const auto& root : world.roots()) find_canvases(*root, canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRoot& a, const CanvasRoot& b) {
                         return a.canvas->sort_order < b.canvas->sort_order;
                     });
    std::vector<Deferred> modals;
    for (const CanvasRoot& c : canvases) {
        float scale = c.canvas->scale_for(screen);
        Rect units{{0, 0}, screen * (1.0f / scale)};
        // The canvas object is the whole screen; its children are placed inside it.
        out.elements.push_back({c.object, {{0, 0}, screen}, scale, nullptr});
        for (const auto& child : c.object->children())
            place(*child, units, scale, out.elements, modals);
    }
    // Placing a modal may set aside the modals nested in it, which then come after it.
    for (size_t i = 0; i < modals.size(); ++i) {
        Deferred d = modals[i];
        place(*d.object, d.parent_units, d.scale, out.elements, modals, true);
        out.input_root = d.object;
    }
}

UiLayout layout_ui(const World& world, Vec2 screen) {
    UiLayout out;
    layout_ui(world, screen, out);
    return out;
}

}  // namespace engine
