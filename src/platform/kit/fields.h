// How the first-person kit reaches the game's fields without knowing the game's classes: by
// field name, through the components' registration tables.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/class_info.h"

namespace engine {

// The first component of the object that declares a field of that name.
Component* component_with_field(const Entity& object, std::string_view field);
// Writes a field from its JSON form; false when the component has no such field or the value
// does not fit it.
bool write_field(Component& component, std::string_view field, const Json& value);
std::optional<Json> read_field(const Component& component, std::string_view field);

}  // namespace engine
