// Field access by name for the first-person kit.
#include "platform/kit/fields.h"

namespace engine {

namespace {

// Kit writes carry plain values only: no object paths, templates or assets to resolve.
class PlainValues : public FieldReader {
public:
    Entity* object_at(const std::string& path) override {
        throw FieldError("no object \"" + path + "\" here");
    }
    Entity* template_named(const std::string& name) override {
        throw FieldError("no template \"" + name + "\" here");
    }
    const Asset* asset_named(AssetKind, const std::string&) override { return nullptr; }
};

}  // namespace

Component* component_with_field(const Entity& object, std::string_view field) {
    for (const auto& c : object.components()) {
        if (c->class_info().find_field(field)) return c.get();
    }
    return nullptr;
}

bool write_field(Component& component, std::string_view field, const Json& value) {
    const FieldInfo* f = component.class_info().find_field(field);
    if (!f) return false;
    PlainValues reader;
    try {
        f->read(component, value, reader);
    } catch (const FieldError&) {
        return false;
    }
    return true;
}

std::optional<Json> read_field(const Component& component, std::string_view field) {
    const FieldInfo* f = component.class_info().find_field(field);
    if (!f) return std::nullopt;
    return f->write(component);
}

}  // namespace engine
