// glTF 2.0 models (.gltf text with its buffers, or .glb binary) read into object templates: the
// node tree as child objects with their position, rotation and scale, each mesh's triangles as
// imported renderer meshes, and each material's base and emissive colour. Buffers and images are
// read only from the model's own folder or from data: URIs; anything else in the file that does
// not hold together (a bad index, an accessor past its buffer, a node cycle) refuses the model
// with one message.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace engine {

class World;
class Entity;

struct ModelNode {
    std::string name;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    int mesh = -1;  // index into ImportedModel::meshes
    std::vector<int> children;
};

struct ModelPart {
    std::shared_ptr<const ModelMesh> mesh;
    int material = -1;  // index into ImportedModel::materials
};

struct ImportedModel {
    std::vector<ModelNode> nodes;
    std::vector<int> roots;                      // nodes of the scene shown
    std::vector<std::vector<ModelPart>> meshes;  // a glTF mesh: its triangle parts
    std::vector<Material> materials;
};

struct ModelResult {
    ImportedModel model;
    std::string error;  // empty when the model was read
};

// Limits on what one model may hold.
inline constexpr size_t max_model_vertices = 1u << 21;
inline constexpr size_t max_model_nodes = 4096;

// Reads the bytes of `file` (its extension tells .glb from .gltf; its folder is where buffers are
// looked for).
ModelResult import_model(std::string_view bytes, const std::filesystem::path& file);

// A template in the world's template store named `name`'s last segment: one child object per
// root node. Materials go to `materials`, which must outlive the template.
Entity* build_model_template(World& world, const ImportedModel& model, const std::string& name,
                             std::vector<std::unique_ptr<Material>>& materials);

}  // namespace engine
