// Field values read against a world.
#include "platform/core/scene_fields.h"

#include "platform/core/world.h"

namespace engine {

// Resolves the paths, templates and assets that field values name. A failed path or template
// lookup becomes a FieldError, while an asset lookup hands back the registry's result as it is.
Entity* SceneFieldReader::object_at(const std::string& path) {
    if (roots_) {
        if (Entity* o = find_path_in(*roots_, path)) return o;
        throw FieldError("no object at path \"" + path + "\" in this file");
    }
    if (Entity* o = world_.find_path(path)) return o;
    throw FieldError("no object at path \"" + path + "\"");
}

Entity* SceneFieldReader::template_named(const std::string& name) {
    try {
        Entity* t = world_.template_named(name);
        if (!t) throw FieldError("unknown template \"" + name + "\"");
        return t;
    } catch (const SceneError& e) {
        // Rethrown as a FieldError, so callers handle a failed load like an unknown name.
        throw FieldError("template \"" + name + "\" failed to load: " + e.what());
    }
}

const Asset* SceneFieldReader::asset_named(AssetKind kind, const std::string& name) {
    return world_.assets().find(kind, name);
}

}  // namespace engine
