// Opening and closing modal panels.
#include "platform/ui/modal.h"

#include "platform/core/world.h"
#include "platform/ui/controls.h"

namespace engine {

// Opens and closes a panel by switching its object's active flag, running the close bindings only
// when a shown panel is hidden.
void Modal::describe(ClassBuilder<Modal>& b) {
    b.field("backdrop", &Modal::backdrop)
        .field("closable", &Modal::closable)
        .field("first_focus", &Modal::first_focus)
        .field("on_close", &Modal::on_close)
        .handler("open", &Modal::open)
        .handler("close", &Modal::close);
}

void Modal::open() { entity().set_active(true); }

void Modal::close() {
    if (!entity().active_self()) return;
    entity().set_active(false);
    // Copied because a handler may change on_close while the calls are being made.
    std::vector<HandlerBinding> bindings = on_close;
    call_bindings(world(), bindings, {}, entity().path(), "modal");
}

}  // namespace engine
