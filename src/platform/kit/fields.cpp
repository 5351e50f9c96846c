// Field access by name for the first-person kit.
#include "platform/kit/fields.h"

#include "platform/core/scene_fields.h"

namespace engine {

// Finds, reads and writes component fields by name, with JSON as the common form. A caller can
// pick the component here and hand it to read_field or write_field; where several declare the
// name, the first in component order is taken.
Component* component_with_field(const Entity& object, std::string_view field) {
    for (const auto& c : object.components()) {
        if (c->class_info().find_field(field)) return c.get();
    }
    return nullptr;
}

bool write_field(Component& component, std::string_view field, const Json& value) {
    const FieldInfo* f = component.class_info().find_field(field);
    if (!f) return false;
    SceneFieldReader reader(component.world());
    try {
        f->read(component, value, reader);
    } catch (const FieldError&) {
        // Only FieldError becomes false; other exceptions reach the caller.
        return false;
    }
    return true;
}

std::optional<Json> read_field(const Component& component, std::string_view field) {
    const FieldInfo* f = component.class_info().find_field(field);
    // Empty means no such field, which differs from a field holding JSON null.
    if (!f) return std::nullopt;
    return f->write(component);
}

}  // namespace engine
