// Interactive screen UI: buttons and toggles bound by name to handlers of components, as scene
// content binds them. Sliders are the core's; panels are objects shown and hidden.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

struct AudioClip;

// Calls each binding's handler on every component of its target that has it; a binding that
// finds no handler is logged as an error naming the source's path. Returns whether any ran.
bool call_bindings(World& world, const std::vector<HandlerBinding>& bindings, const Value& arg,
                   const std::string& source_path, const char* what);

class Button : public Component {
public:
    static constexpr const char* class_label = "Button";
    static void describe(ClassBuilder<Button>& b);

    std::vector<HandlerBinding> on_click;
    bool interactable = true;
    Color pressed_tint{0.75f, 0.75f, 0.75f, 1};
    // Played on every click; none: the UI's click (UiSounds). `silent` plays nothing.
    const AudioClip* click_sound = nullptr;
    bool silent = false;

    // What a tap on the button does; does nothing while not interactable or inactive.
    void click();
    bool pressed() const { return pressed_; }
    void set_pressed(bool pressed) { pressed_ = pressed; }

private:
    bool pressed_ = false;
};

class Toggle : public Component {
public:
    static constexpr const char* class_label = "Toggle";
    static void describe(ClassBuilder<Toggle>& b);

    std::vector<HandlerBinding> on_value_changed;  // called with the new state
    bool interactable = true;
    Ref<Entity> checkmark;  // shown while on

    bool is_on() const { return is_on_; }
    void set_is_on(bool on);
    void toggle() { set_is_on(!is_on_); }
    void awake() override;
    // Held down by a pointer over it (drawn pressed).
    bool pressed() const { return pressed_; }
    void set_pressed(bool pressed) { pressed_ = pressed; }

private:
    bool is_on_ = false;
    bool pressed_ = false;
};

}  // namespace engine
