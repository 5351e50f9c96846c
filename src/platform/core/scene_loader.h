// Scene, template, asset and build-list files: JSON read into objects and components through the
// registration tables. Any unknown class, field or handler, or a value of the wrong type, is an
// error naming the file, the object path and the field.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/class_info.h"

namespace engine {

class World;

// Names of scenes, templates and other resources: letters, digits, blanks, '_', '-' and '.', and
// never a path that leaves its folder.
bool valid_resource_name(const std::string& name);

Json read_json_file(const std::filesystem::path& file);
// Builds the objects of a parsed scene as scene roots and activates them. `before_activation`
// runs once every object is built and every field is read, just before the new objects wake up.
std::vector<GameObject*> instantiate_scene_json(World& world, const Json& scene,
                                                const std::filesystem::path& source,
                                                const std::function<void()>& before_activation = {});
// Reads a template file (one root object) into the world's template store.
GameObject* load_template_file(World& world, const std::filesystem::path& file);
void load_asset_file(World& world, const std::filesystem::path& file);
void load_build_list(World& world);

}  // namespace engine
