// Keyboard and gamepad navigation of the screen UI: inside a part of the screen marked for it
// (or the top open modal panel), the arrows and the d-pad move a visible focus between the
// selectable controls by where they sit, Enter and A activate the focused one, and Escape and B
// close the top modal panel. A pointer press hides the focus highlight until keys are used again.
#pragma once

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/layout.h"

namespace engine {

// Marks the object (a canvas or a panel) whose controls the keys move between while no modal
// panel is open. With several, the one drawn last is used.
class MenuNavigation : public Component {
public:
    static constexpr const char* class_label = "MenuNavigation";
    static void describe(ClassBuilder<MenuNavigation>& b);

    Ref<Entity> first_focus;  // the control keys start from; else the top left one
};

class UiNavigator : public EngineSystem {
public:
    // The screen the UI is laid out on for navigation (the window's drawable size, or 1280 x 720
    // without a window).
    void set_screen(Vec2 size) { screen_ = size; }
    Vec2 screen() const { return screen_; }

    // The focused control (null when none), and whether its highlight is drawn.
    Entity* focused() const { return focus_.get(); }
    bool highlight_shown() const { return shown_ && focus_.get(); }
    void set_focus(Entity* control);
    void pointer_pressed() { shown_ = false; }

    void sample_input(World& world) override;
    void scene_loaded(World&) override;

    // Whether a control takes focus: an interactable button or toggle, a slider, a carousel.
    static bool selectable(const Entity& o);

private:
    struct Actions {
        bool up = false, down = false, left = false, right = false;
        bool submit = false, back = false, next_page = false, previous_page = false;
        bool any() const {
            return up || down || left || right || submit || back || next_page || previous_page;
        }
    };
    static Actions read_actions(World& world);
    void release_pressed_look(World& world);
    Entity* scope() const;
    void gather_controls(Entity* scope);
    Entity* first_control(Entity* scope) const;
    Entity* neighbour(Entity* from, Vec2 direction) const;
    Entity* nearest_to_last_focus() const;
    const UiElement* control_of(const Entity* o) const;
    void focus_on(const UiElement* control);
    void activate(Entity& control);
    bool adjust(Entity& control, int delta);
    void turn_pages(World& world, Entity* scope, int delta);
    void go_back(World& world, Entity* scope);

    Vec2 screen_{1280, 720};
    Ref<Entity> focus_;
    bool shown_ = false;
    Vec2 focus_at_;            // the focused control's centre when last seen, screen pixels
    bool focus_seen_ = false;  // focus_at_ is known
    Ref<Entity> held_button_;  // worked by Enter or A, drawn pressed until they are let go
    UiLayout layout_;
    std::vector<const UiElement*> controls_;  // this frame's selectable controls in the scope
};

}  // namespace engine
