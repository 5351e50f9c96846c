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

// Templates loading one another (A instances B, which instances C, ...) may chain this deep.
inline constexpr int max_template_nesting = 16;
// No object sits deeper below its root than this, counting the objects copied from templates.
inline constexpr int max_object_depth = 512;

Json read_json_file(const std::filesystem::path& file);
// Builds the objects of a parsed scene as scene roots and activates them. `before_activation`
// runs once every object is built and every field is read, just before the new objects wake up.
// On an error (a SceneError naming the file and the object) nothing of the scene remains.
std::vector<Entity*> instantiate_scene_json(World& world, const Json& scene,
                                                const std::filesystem::path& source,
                                                const std::function<void()>& before_activation = {});
// Reads a template file (one root object) into the world's template store.
Entity* load_template_file(World& world, const std::filesystem::path& file);
// Builds a parsed template file into the template store: what load_template_file does once the
// file is read. On an error nothing of it stays in the store.
Entity* build_template_json(World& world, const Json& data,
                                const std::filesystem::path& source);
void load_asset_file(World& world, const std::filesystem::path& file);
void load_build_list(World& world);

}  // namespace engine
