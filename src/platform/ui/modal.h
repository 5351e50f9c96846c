// Modal panels: while one is open it is drawn above the rest of the screen UI over a dimmed
// backdrop, and it alone takes pointer and navigation input. Modals stack: the one opened last
// (or nested deepest) is on top, and the back action closes only that one.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

class Modal : public Component {
public:
    static constexpr const char* class_label = "Modal";
    static void describe(ClassBuilder<Modal>& b);

    Color backdrop{0, 0, 0, 0.55f};  // drawn over the whole screen behind the panel
    bool closable = true;            // the back action (Escape, gamepad B) closes it
    Ref<Entity> first_focus;         // the control keys start from; else the top left one
    std::vector<HandlerBinding> on_close;

    // Open while its object is active: opening shows the object, closing hides it and then
    // calls the on_close bindings.
    bool is_open() const { return live(); }
    void open();
    void close();
};

}  // namespace engine
