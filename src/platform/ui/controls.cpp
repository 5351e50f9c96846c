// Buttons, toggles and the handler bindings they call.
#include "platform/ui/controls.h"

#include "platform/core/world.h"
#include "platform/ui/ui_sounds.h"

namespace engine {

bool call_bindings(World& world, const std::vector<HandlerBinding>& bindings, const Value& arg,
                   const std::string& source_path, const char* what) {
    bool any = false;
    for (const HandlerBinding& binding : bindings) {
        Entity* target = binding.target.get();
        if (!target) continue;
        bool handled = false;
        // A handler may destroy things: collect the receivers first, then call them by weak ref.
        std::vector<Ref<Component>> receivers;
        for (const auto& c : target->components()) {
            if (c->class_info().find_handler(binding.handler)) receivers.emplace_back(c.get());
        }
        for (auto& r : receivers) {
            if (Component* c = r.get())
                handled = world.call_handler(*c, binding.handler, arg) || handled;
        }
        if (!handled && receivers.empty()) {
            world.log().error(std::string(what) + " \"" + source_path + "\": no handler \"" +
                              binding.handler + "\" on \"" + target->path() + "\"");
        }
        any = any || handled;
    }
    return any;
}

void Button::describe(ClassBuilder<Button>& b) {
    b.field("on_click", &Button::on_click)
        .field("interactable", &Button::interactable)
        .field("pressed_tint", &Button::pressed_tint)
        .field("click_sound", &Button::click_sound)
        .field("silent", &Button::silent)
        .handler("click", &Button::click);
}

void Button::click() {
    if (!interactable || !live()) return;
    // The click first, so that what the handlers answer with (a purchase, a refusal) is heard
    // over it.
    if (!silent) {
        if (auto* sounds = world().system<UiSounds>()) {
            if (click_sound) sounds->play(world(), click_sound);
            else sounds->play(world(), UiSound::click);
        }
    }
    // Copies: a handler may change this button's bindings or destroy it.
    std::vector<HandlerBinding> bindings = on_click;
    call_bindings(world(), bindings, {}, entity().path(), "button");
}

void Toggle::describe(ClassBuilder<Toggle>& b) {
    b.field("is_on", &Toggle::is_on_)
        .field("on_value_changed", &Toggle::on_value_changed)
        .field("interactable", &Toggle::interactable)
        .field("checkmark", &Toggle::checkmark)
        .handler("set_is_on", &Toggle::set_is_on)
        .handler("toggle", &Toggle::toggle);
}

void Toggle::awake() {
    if (Entity* mark = checkmark.get()) mark->set_active(is_on_);
}

void Toggle::set_is_on(bool on) {
    if (on == is_on_) return;
    is_on_ = on;
    if (Entity* mark = checkmark.get()) mark->set_active(on);
    std::vector<HandlerBinding> bindings = on_value_changed;
    call_bindings(world(), bindings, Value(on), entity().path(), "toggle");
}

}  // namespace engine
