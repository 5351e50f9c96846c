// Pointer input on the screen UI: mouse and multi-touch pointers hit-test the laid-out elements
// top-most first. A pointer that goes down on an element belongs to it until released; one that
// goes down elsewhere is taken by the free-look pad it slides onto only while the pad's swipe-in
// flag is set. While a modal panel is open only its tree is hit. A pointer that goes down in a
// carousel or a paged list and slides sideways turns the carousel with it or, let go far enough
// along, the page, taking the pointer from a button it began on.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/ui/layout.h"

namespace engine {

using AxisValues = std::map<std::string, float, std::less<>>;

class UiPointerRouter {
public:
    static constexpr int64_t mouse_pointer = -1;

    void down(World& world, const UiLayout& layout, int64_t id, Vec2 screen);
    void move(World& world, const UiLayout& layout, int64_t id, Vec2 screen);
    // How far a pointer slides in a carousel or a paged list, in canvas units, before it turns
    // it rather than pressing what it went down on; and how far a swipe turns a page.
    static constexpr float turn_threshold = 12;
    static constexpr float page_swipe = 60;
    void up(World& world, const UiLayout& layout, int64_t id, Vec2 screen);
    // Lets go of every pointer (focus lost, scene switch).
    void release_all(World& world);
    // Before a frame: the pads' motion becomes their touch axes and, through the sensitivities,
    // the look axes; the joysticks' deflection is added to their axes.
    void apply(World& world, const UiLayout& layout, float frame_time, AxisValues& axes);

    // The element a pointer belongs to, or null.
    Entity* owner_of(int64_t id) const;
    bool active(int64_t id) const { return pointers_.contains(id); }

private:
    enum class Kind { none, button, toggle, slider, touch_button, joystick, pad, carousel, pages };
    struct Pointer {
        Ref<Entity> owner;
        Kind kind = Kind::none;
        Vec2 last;
        Vec2 start;
        Ref<Entity> area;      // the carousel or paged list the pointer went down in, if any
        bool turning = false;  // it has moved far enough to turn it
    };
    static Kind kind_of(const Entity& o);
    const UiElement* hit(const UiLayout& layout, Vec2 screen, bool pads_for_swipe_only) const;
    void drag(Pointer& p, const UiElement& e, Vec2 screen);
    void slide(Pointer& p, const UiLayout& layout, Vec2 screen);
    void finish_carousel(Pointer& p, const UiLayout& layout, Vec2 screen);
    void finish_swipe(Pointer& p, const UiLayout& layout, Vec2 screen);
    void finish(Pointer& p, const UiElement* e, Vec2 screen);
    // `layout` is null when everything is let go at once: nothing clicks or is tapped then.
    void finish_pointer(Pointer& p, const UiLayout* layout, Vec2 screen);

    std::map<int64_t, Pointer> pointers_;
};

}  // namespace engine
