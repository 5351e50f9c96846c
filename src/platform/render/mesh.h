// The primitive meshes scene content uses (box, sphere, capsule, cylinder, plane, quad): their
// vertex data for the GPU and their local bounds for the visibility test. No GL here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/math.h"

namespace engine {

// Sizes: box 1 x 1 x 1, sphere 1 across, capsule and cylinder 2 high and 1 across along Y,
// plane 10 x 10 facing up, quad 1 x 1 facing -Z; all centred on the origin.
enum class Primitive { box, sphere, capsule, cylinder, plane, quad };
constexpr int primitive_count = 6;

const char* primitive_name(Primitive p);
std::optional<Primitive> primitive_named(std::string_view name);

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

MeshData build_primitive(Primitive p);

struct CullBox {
    Vec3 center;
    Vec3 extents;  // half sizes
};

CullBox primitive_bounds(Primitive p);

// A mesh read from a model file: its triangles and the box around them, shared by every
// renderer that draws it.
struct ModelMesh {
    MeshData data;
    CullBox bounds;
};

// The box around the vertices (empty at the origin for none).
CullBox mesh_bounds(const MeshData& data);

template <>
struct FieldCodec<Primitive> {
    static std::string type_name() { return "mesh name"; }
    static void read(const Json& j, Primitive& out, FieldReader&);
    static Json write(const Primitive& p) { return primitive_name(p); }
    static void copy(const Primitive& from, Primitive& to, const CopyMap&) { to = from; }
};

// Imported meshes come from model files, never from scene data: a scene value is refused; a copy
// of the object shares the mesh.
template <>
struct FieldCodec<std::shared_ptr<const ModelMesh>> {
    static std::string type_name() { return "imported mesh"; }
    static void read(const Json&, std::shared_ptr<const ModelMesh>&, FieldReader&) {
        throw FieldError("an imported mesh comes from a model file, not from scene data");
    }
    static Json write(const std::shared_ptr<const ModelMesh>& m) {
        if (!m) return nullptr;
        return Json{{"vertices", m->data.vertices.size()},
                    {"triangles", m->data.indices.size() / 3}};
    }
    static void copy(const std::shared_ptr<const ModelMesh>& from,
                     std::shared_ptr<const ModelMesh>& to, const CopyMap&) {
        to = from;
    }
};

}  // namespace engine
