// The one reader of scene field values: object paths, templates and assets resolved against a
// world. The scene loader, the scenario runner's "set" and the kit's by-name writes all use it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"

namespace engine {

class World;

class SceneFieldReader : public FieldReader {
public:
    // Paths resolve among `roots` (the objects of the file being loaded) when given, otherwise
    // in the world's whole tree.
    explicit SceneFieldReader(World& world, const std::vector<Entity*>* roots = nullptr)
        : world_(world), roots_(roots) {}

    // A path or template name that is not there, or a template that fails to load, is a
    // FieldError naming it.
    Entity* object_at(const std::string& path) override;
    Entity* template_named(const std::string& name) override;
    const Asset* asset_named(AssetKind kind, const std::string& name) override;

private:
    World& world_;
    const std::vector<Entity*>* roots_;
};

}  // namespace engine
