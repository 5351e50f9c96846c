// Loader: the game's static loads from the resource folders by name. Every operation returns
// nothing when the name is bad, missing or names an asset of another kind.
#pragma once

#include <string>

#include "platform/resources/resources.h"

namespace world {

class Loader {
public:
    // Any asset: the first file under the name, whatever its kind.
    static engine::AnyResource LoadObject(engine::World& world, const std::string& name);
    // A new scene copy of the template "Prefabs/" + name, placed and turned as the template is
    // and named after the second segment of `name` split at "/" ("Effects/Explosion" makes
    // "Explosion"). A name without "/" yields nothing and makes no copy (with a warning).
    static engine::Entity* LoadSceneObject(engine::World& world, const std::string& name);
    static const engine::Material* LoadMaterial(engine::World& world, const std::string& name);
    static const engine::Texture* LoadTexture(engine::World& world, const std::string& name);
    // A text file anywhere in the folders, by its name without the extension.
    static const engine::TextFile* LoadTextFile(engine::World& world, const std::string& name);
    static const engine::AudioClip* LoadAudio(engine::World& world, const std::string& name);
    static const engine::PhysicMaterial* LoadPhysicMaterial(engine::World& world,
                                                            const std::string& name);
};

}  // namespace world
