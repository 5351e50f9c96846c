// Loader: folder prefixes put before the names, and the scene copy of a template.
#include "world/loader.h"

namespace world {

namespace {

// Turns short asset names into lookups in the world's resource service. Most loads put a fixed
// folder before the name, while LoadObject() and LoadTextFile() pass it on unchanged. Each load
// asks service() first; when that logs an error and gives null, the load returns an empty result.
// LoadSceneObject() goes one step further and adds a renamed copy to the world.
engine::Resources* service(engine::World& world) {
    engine::Resources* r = engine::resources_of(world);
    if (!r) world.log().error("Loader: the resource service is not installed");
    return r;
}

}  // namespace

engine::AnyResource Loader::LoadObject(engine::World& world, const std::string& name) {
    engine::Resources* r = service(world);
    return r ? r->any(name) : engine::AnyResource{};
}

engine::Entity* Loader::LoadSceneObject(engine::World& world, const std::string& name) {
    size_t slash = name.find('/');
    if (slash == std::string::npos) {
        world.log().warning("Loader: \"" + name + "\" names no folder and no object (no \"/\")");
        return nullptr;
    }
    engine::Resources* r = service(world);
    engine::Entity* original = r ? r->prefab("Prefabs/" + name) : nullptr;
    if (!original) return nullptr;
    // The whole name is used for the lookup, but a second slash ends the copy's name:
    // "Effects/Fire/Big" makes "Fire". Without a second slash the length passed to substr is npos,
    // which takes all the text after the first one.
    size_t end = name.find('/', slash + 1);
    std::string copy_name =
        name.substr(slash + 1, end == std::string::npos ? end : end - slash - 1);
    // Only the copy is renamed below; the template keeps its own name for later loads.
    engine::Entity* copy = world.copy_object(*original);
    copy->set_name(copy_name);
    return copy;
}

const engine::Material* Loader::LoadMaterial(engine::World& world, const std::string& name) {
    engine::Resources* r = service(world);
    return r ? r->material("Materials/" + name) : nullptr;
}

const engine::Texture* Loader::LoadTexture(engine::World& world, const std::string& name) {
    engine::Resources* r = service(world);
    return r ? r->texture("Textures/" + name) : nullptr;
}

const engine::TextFile* Loader::LoadTextFile(engine::World& world, const std::string& name) {
    engine::Resources* r = service(world);
    return r ? r->text(name) : nullptr;
}

const engine::AudioClip* Loader::LoadAudio(engine::World& world, const std::string& name) {
    engine::Resources* r = service(world);
    return r ? r->audio("Audio/" + name) : nullptr;
}

const engine::PhysicMaterial* Loader::LoadPhysicMaterial(engine::World& world,
                                                         const std::string& name) {
    engine::Resources* r = service(world);
    return r ? r->physic_material("PhysicMaterials/" + name) : nullptr;
}

}  // namespace world
