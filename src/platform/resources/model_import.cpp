// glTF reading through tinygltf, with the file system closed off to everything but the model's
// folder, then every index, accessor and buffer range checked before a vertex is copied.
#include "platform/resources/model_import.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/json_text.h"
#include "platform/core/scene_loader.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/resources/resources.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// ---- the file system tinygltf sees ---------------------------------------------------------

struct Sandbox {
    fs::path folder;  // the model's folder, symbolic links followed
    // Filled by sandboxed when it turns a path down; import_model then fails with this text even
    // if tinygltf reported success.
    std::string refused;
};

// The file `path` names when it lies inside the sandbox's folder; tinygltf joins the folder and
// the URI with a '/'.
std::optional<fs::path> sandboxed(const std::string& path, Sandbox& box) {
    // The closing slash matters: without it the folder "/a/car" would also match "/a/car2/x.bin".
    std::string prefix = box.folder.string() + "/";
    if (path.compare(0, prefix.size(), prefix) != 0 ||
        !valid_resource_path(std::string_view(path).substr(prefix.size()))) {
        // The message shows the URI as the model wrote it when the folder prefix can be cut off,
        // otherwise the whole path.
        box.refused = path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0
                          ? path.substr(prefix.size())
                          : path;
        return std::nullopt;
    }
    // The text test above cannot see symbolic links, so the path is resolved as well. A file that
    // does not exist ends here and leaves `refused` empty, so it is not reported as a forbidden
    // path.
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    // Compares whole path components. With the folder /a/car, a link inside it that resolves to
    // /a/other/x.bin stops at "car" against "other", so the folder is not used up and the file is
    // refused.
    auto [f, r] = std::mismatch(box.folder.begin(), box.folder.end(), real.begin(), real.end());
    if (f != box.folder.end()) {
        box.refused = path.substr(prefix.size());
        return std::nullopt;
    }
    return real;
}

// Applies the same folder rule as read_whole_file, so a path outside the folder looks missing to
// tinygltf. Folders do not count as files.
bool file_exists(const std::string& path, void* user) {
    std::error_code ec;
    auto file = sandboxed(path, *static_cast<Sandbox*>(user));
    return file && fs::is_regular_file(*file, ec);
}

// No expansion of "~" or shell words: a URI is a file name and nothing more.
std::string expand_path(const std::string& path, void*) { return path; }

// Reads a buffer file that the model names. The size limit holds for each file read this way, and
// `err` is appended to because tinygltf gathers its messages in one string.
bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* user) {
    auto* box = static_cast<Sandbox*>(user);
    auto file = sandboxed(path, *box);
    std::string bytes, error;
    if (!file || !read_file_bounded(*file, Resources::max_file_bytes, bytes, error)) {
        if (err) *err += "cannot read \"" + path + "\" " + (file ? error : "outside the folder");
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool refuse_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are never written";
    return false;
}

// Only colours are used: images are neither decoded nor kept.
bool skip_image(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                const unsigned char*, int, void*) {
    // True tells tinygltf that the image was handled, so a model with textures still loads.
    return true;
}

// tinygltf's JSON reading runs as deep as the file nests; the engine's reader checks the text
// first, with its depth limit.
bool json_ok(std::string_view text, std::string& error) {
    // The parsed value is thrown away; only whether parsing throws counts, and the exception
    // becomes an error text here.
    try {
        parse_json_text(text);
        return true;
    } catch (const JsonTextError& e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
}

// The caller must make sure that four bytes follow `at`. The copy through memcpy avoids an
// unaligned read.
uint32_t le32(std::string_view b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;  // little-endian hosts only, as every target is
}

// The binary container's header and first chunk, before tinygltf reads it.
bool glb_ok(std::string_view b, std::string& error) {
    // 20 bytes are the 12-byte file header plus the 8-byte header of the first chunk, so the reads
    // at offsets 4 to 16 below stay inside the data.
    if (b.size() < 20 || b.substr(0, 4) != "glTF") {
        error = "not a binary glTF file";
        return false;
    }
    if (le32(b, 4) != 2) {
        error = "binary glTF version " + std::to_string(le32(b, 4)) + " (only 2 is read)";
        return false;
    }
    uint32_t total = le32(b, 8), json_length = le32(b, 12);
    // The order counts: `total` must be known to be at least 20 before 20 is taken from it, or the
    // unsigned result would wrap. A total of 100 leaves at most 80 bytes of JSON.
    if (total > b.size() || total < 20 || json_length > total - 20 || le32(b, 16) != 0x4E4F534A) {
        error = "truncated or damaged binary glTF header";
        return false;
    }
    return json_ok(b.substr(20, json_length), error);
}

// ---- checked reading of accessors ----------------------------------------------------------

struct Reader {
    // Both are references, so the model and the error string must outlive the reader.
    const tinygltf::Model& m;
    std::string& error;

    // The result is false in every case, which lets the checks report and leave in one statement.
    bool fail(const std::string& what) {
        error = what;
        return false;
    }

    // The bytes of element `count` elements of `size` bytes at `stride`, all inside their
    // buffer view and buffer.
    bool span(int index, int type, const std::vector<int>& component_types, size_t& count,
              size_t& stride, const unsigned char*& data, int& component_type) {
        std::string name = "accessor " + std::to_string(index);
        if (index < 0 || static_cast<size_t>(index) >= m.accessors.size())
            return fail("accessor " + std::to_string(index) + " does not exist");
        const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
        // A sparse accessor patches its values from a second place, which the plain stride walk in
        // floats and indices would miss.
        if (a.sparse.isSparse) return fail(name + " is sparse (not supported)");
        if (a.type != type) return fail(name + " has the wrong element type");
        bool type_ok = false;
        for (int t : component_types) type_ok = type_ok || a.componentType == t;
        if (!type_ok) return fail(name + " has the wrong component type");
        // An accessor may lack a buffer view, which shows as a negative index; it has no bytes to
        // point at and is refused.
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size())
            return fail(name + " names no buffer view");
        const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size())
            return fail(name + ": its buffer view names no buffer");
        const std::vector<unsigned char>& buffer = m.buffers[static_cast<size_t>(v.buffer)].data;
        int component_size =
            tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        if (component_size <= 0 || components <= 0) return fail(name + " has an unknown type");
        // A VEC3 of floats has 3 components of 4 bytes, so its element is 12 bytes.
        size_t element = static_cast<size_t>(component_size) * static_cast<size_t>(components);
        // A stride of 0 means that the elements are tightly packed.
        stride = v.byteStride ? v.byteStride : element;
        // A stride below the element size would make neighbours overlap. 252 is the largest stride
        // glTF allows, and the bound also keeps the size sum below from overflowing.
        if (stride < element || stride > 252) return fail(name + " has a bad byte stride");
        count = a.count;
        // Zero has to be refused before `count - 1` is formed, since it would wrap. Three times
        // the vertex limit leaves room for index lists, which are usually longer than vertex
        // lists.
        if (count == 0 || count > max_model_vertices * 3)
            return fail(name + " holds " + std::to_string(count) + " elements");
        // Sizes stay far below 2^64: count and stride are bounded above.
        uint64_t need = static_cast<uint64_t>(a.byteOffset) + (count - 1) * stride + element;
        // The last element needs only its own size, not a full stride: 10 elements of 12 bytes at
        // stride 16 need 9 * 16 + 12 = 156 bytes. The offset is tested by itself so that a huge
        // one cannot slip through by wrapping the sum.
        if (a.byteOffset > v.byteLength || need > v.byteLength)
            return fail(name + " reaches past its buffer view");
        // Written as a subtraction because offset plus length could overflow; the first test keeps
        // the subtraction from wrapping.
        if (v.byteOffset > buffer.size() || v.byteLength > buffer.size() - v.byteOffset)
            return fail(name + ": its buffer view reaches past its buffer");
        // The pointer goes into the model's own buffer and is valid only as long as the model is.
        // Both offsets add up: the view's in the buffer and the accessor's in the view.
        data = buffer.data() + v.byteOffset + a.byteOffset;
        component_type = a.componentType;
        return true;
    }

    // Copies an accessor into a packed array, dropping any stride. `components` must match `type`,
    // 3 for VEC3 and 2 for VEC2, because span measures the elements by `type` alone.
    bool floats(int index, int type, int components, std::vector<float>& out) {
        size_t count = 0, stride = 0;
        const unsigned char* data = nullptr;
        int ct = 0;
        if (!span(index, type, {TINYGLTF_COMPONENT_TYPE_FLOAT}, count, stride, data, ct))
            return false;
        out.resize(count * static_cast<size_t>(components));
        for (size_t i = 0; i < count; ++i) {
            // The source may lie at any byte offset, so the floats are copied rather than read
            // through a float pointer.
            std::memcpy(&out[i * static_cast<size_t>(components)], data + i * stride,
                        sizeof(float) * static_cast<size_t>(components));
        }
        // One NaN or infinity in a position would spread into the bounds and the computed normals,
        // so the whole accessor is refused.
        for (float f : out) {
            if (!std::isfinite(f))
                return fail("accessor " + std::to_string(index) +
                            " holds a value that is no number");
        }
        return true;
    }

    // Widens 8, 16 and 32-bit indices to 32 bits. Whether they fit the vertex count is not known
    // here; read_part tests that.
    bool indices(int index, std::vector<uint32_t>& out) {
        size_t count = 0, stride = 0;
        const unsigned char* data = nullptr;
        int ct = 0;
        if (!span(index, TINYGLTF_TYPE_SCALAR,
                  {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                  count, stride, data, ct))
            return false;
        out.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = data + i * stride;
            if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                out[i] = *p;
            } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                out[i] = v;
            } else {
                std::memcpy(&out[i], p, 4);
            }
        }
        return true;
    }
};

// Normals of triangles without their own: each vertex takes the sum of its faces' normals.
void add_normals(MeshData& mesh) {
    // The sums below add onto what is there, so they have to start from zero.
    for (Vertex& v : mesh.vertices) v.normal[0] = v.normal[1] = v.normal[2] = 0;
    // Indices are used without a bounds test, so read_part calls this only after it has compared
    // them with the vertex count.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Vertex* c[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                        &mesh.vertices[mesh.indices[t + 2]]};
        Vec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = {c[k]->position[0], c[k]->position[1], c[k]->position[2]};
        // The product is left at its own length, twice the triangle's area, so large faces pull a
        // shared vertex's normal more than small ones.
        Vec3 n = cross(p[1] - p[0], p[2] - p[0]);
        for (Vertex* v : c) {
            v->normal[0] += n.x;
            v->normal[1] += n.y;
            v->normal[2] += n.z;
        }
    }
    for (Vertex& v : mesh.vertices) {
        Vec3 n = Vec3{v.normal[0], v.normal[1], v.normal[2]}.normalized();
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
    }
}

// Turns one primitive into a mesh of its own. `vertices_left` is the budget of the whole model and
// shrinks with each part; `out` is written only once every check has passed.
bool read_part(Reader& r, const tinygltf::Primitive& p, size_t& vertices_left, ModelPart& out) {
    // Mode -1 is a primitive that states no mode, for which glTF assumes triangles.
    if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES)
        return r.fail("a mesh part is not made of triangles (mode " + std::to_string(p.mode) + ")");
    auto position = p.attributes.find("POSITION");
    if (position == p.attributes.end()) return r.fail("a mesh part has no POSITION");
    std::vector<float> positions, normals, uvs;
    if (!r.floats(position->second, TINYGLTF_TYPE_VEC3, 3, positions)) return false;
    size_t n = positions.size() / 3;
    // Compared before subtracting, as the unsigned budget would otherwise wrap to a huge number.
    if (n > vertices_left)
        return r.fail("more than " + std::to_string(max_model_vertices) + " vertices");
    vertices_left -= n;
    if (auto it = p.attributes.find("NORMAL"); it != p.attributes.end()) {
        if (!r.floats(it->second, TINYGLTF_TYPE_VEC3, 3, normals)) return false;
        // The copy loop below reads all three arrays with the same vertex number, so their counts
        // have to agree.
        if (normals.size() != positions.size()) return r.fail("NORMAL and POSITION counts differ");
    }
    if (auto it = p.attributes.find("TEXCOORD_0"); it != p.attributes.end()) {
        if (!r.floats(it->second, TINYGLTF_TYPE_VEC2, 2, uvs)) return false;
        if (uvs.size() / 2 != n) return r.fail("TEXCOORD_0 and POSITION counts differ");
    }
    auto mesh = std::make_shared<ModelMesh>();
    mesh->data.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = mesh->data.vertices[i];
        std::memcpy(v.position, &positions[i * 3], sizeof v.position);
        if (!normals.empty()) std::memcpy(v.normal, &normals[i * 3], sizeof v.normal);
        if (!uvs.empty()) std::memcpy(v.uv, &uvs[i * 2], sizeof v.uv);
    }
    // Without an index accessor the vertices are taken in order, three to a triangle, by writing
    // the indices 0, 1, 2 and so on.
    if (p.indices >= 0) {
        if (!r.indices(p.indices, mesh->data.indices)) return false;
    } else {
        mesh->data.indices.resize(n);
        for (size_t i = 0; i < n; ++i) mesh->data.indices[i] = static_cast<uint32_t>(i);
    }
    // This covers both cases: 7 vertices without indices are refused just like a list of 7
    // indices.
    if (mesh->data.indices.size() % 3 != 0)
        return r.fail("a triangle list whose length is not a multiple of 3");
    // Has to come before add_normals, which reaches straight into the vertex array with these
    // values.
    for (uint32_t i : mesh->data.indices) {
        if (i >= n)
            return r.fail("index " + std::to_string(i) + " past the " + std::to_string(n) +
                          " vertices");
    }
    if (normals.empty()) add_normals(mesh->data);
    mesh->bounds = mesh_bounds(mesh->data);
    // -1 stands for no material. Any other value is later used by build_node as an index, so it
    // must name an existing one.
    if (p.material >= static_cast<int>(r.m.materials.size()) || p.material < -1)
        return r.fail("material " + std::to_string(p.material) + " does not exist");
    out.mesh = std::move(mesh);
    out.material = p.material;
    return true;
}

// A node's matrix taken apart into position, rotation and scale (no shear).
void decompose(const std::vector<double>& m, ModelNode& node) {
    // glTF stores matrices by column: column c starts at element c * 4. The fourth number of each
    // column is not read.
    auto col = [&](int c) {
        return Vec3{static_cast<float>(m[static_cast<size_t>(c * 4)]),
                    static_cast<float>(m[static_cast<size_t>(c * 4 + 1)]),
                    static_cast<float>(m[static_cast<size_t>(c * 4 + 2)])};
    };
    // Column 3, elements 12 to 14, is the translation.
    node.position = col(3);
    Vec3 x = col(0), y = col(1), z = col(2);
    node.scale = {x.length(), y.length(), z.length()};
    // A negative determinant means the matrix mirrors, which no quaternion can express. The sign
    // goes into the x scale: axes (-2,0,0), (0,1,0), (0,0,1) give scale (-2,1,1), and dividing by
    // it turns x into (1,0,0), a plain rotation.
    if (dot(cross(x, y), z) < 0) node.scale.x = -node.scale.x;
    // An axis scaled to zero has no direction left; it becomes a zero vector instead of a division
    // by zero.
    auto unit = [](Vec3 v, float s) { return s != 0 ? v * (1.0f / s) : Vec3{}; };
    x = unit(x, node.scale.x);
    y = unit(y, node.scale.y);
    z = unit(z, node.scale.z);
    // The rotation matrix [x y z] as a quaternion.
    float trace = x.x + y.y + z.z;
    Quat q;
    // Each branch divides by a value built from a component that is known not to be small, which
    // keeps the square root well away from zero. The identity has trace 3, so s is 4 and the
    // result is (0, 0, 0, 1).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    } else if (x.x > y.y && x.x > z.z) {
        // A half turn about x has trace -1 and x.x = 1, so s = sqrt(4) * 2 = 4 and the result is
        // (1, 0, 0, 0). The two branches below do the same for y and z.
        float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    node.rotation = q;
}

// The bound of 1e9 keeps the values and their squares within the range of a float. An empty list
// passes, so callers test the length themselves.
bool finite_all(const std::vector<double>& v) {
    for (double d : v) {
        if (!std::isfinite(d) || std::fabs(d) > 1e9) return false;
    }
    return true;
}

// Fills one node and proves its mesh and child numbers valid, so that check_tree and build_node
// can index with them directly.
bool read_node(Reader& r, size_t index, ModelNode& out) {
    const tinygltf::Node& n = r.m.nodes[index];
    std::string name = "node " + std::to_string(index);
    out.name = n.name.empty() ? name : n.name;
    if (!finite_all(n.translation) || !finite_all(n.rotation) || !finite_all(n.scale) ||
        !finite_all(n.matrix))
        return r.fail(name + " has a transform value that is no number");
    // The matrix is applied first; a translation, rotation or scale that is also present
    // overwrites the matching part below.
    if (n.matrix.size() == 16) {
        decompose(n.matrix, out);
    } else if (!n.matrix.empty()) {
        return r.fail(name + " has a matrix that is not 4 x 4");
    }
    auto f = [](double d) { return static_cast<float>(d); };
    if (n.translation.size() == 3)
        out.position = {f(n.translation[0]), f(n.translation[1]), f(n.translation[2])};
    else if (!n.translation.empty()) return r.fail(name + ": translation needs 3 numbers");
    if (n.rotation.size() == 4) {
        Quat q{f(n.rotation[0]), f(n.rotation[1]), f(n.rotation[2]), f(n.rotation[3])};
        float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A quaternion this short has no usable direction, and dividing by its length would blow
        // up the result.
        if (len < 1e-6f) return r.fail(name + " has a zero rotation");
        out.rotation = {q.x / len, q.y / len, q.z / len, q.w / len};
    } else if (!n.rotation.empty()) {
        return r.fail(name + ": rotation needs 4 numbers");
    }
    if (n.scale.size() == 3) out.scale = {f(n.scale[0]), f(n.scale[1]), f(n.scale[2])};
    else if (!n.scale.empty()) return r.fail(name + ": scale needs 3 numbers");
    // -1 means the node carries no mesh and serves only as a parent or a marker.
    if (n.mesh < -1 || n.mesh >= static_cast<int>(r.m.meshes.size()))
        return r.fail(name + " names mesh " + std::to_string(n.mesh) + ", which does not exist");
    out.mesh = n.mesh;
    for (int c : n.children) {
        if (c < 0 || static_cast<size_t>(c) >= r.m.nodes.size())
            return r.fail(name + " names child " + std::to_string(c) + ", which does not exist");
        out.children.push_back(c);
    }
    return true;
}

// A list that is too short, or holds a value beyond finite_all's bound, gives the fallback as a
// whole. Otherwise values are clamped, so -1 becomes 0 while 5 stays 5; three numbers get an alpha
// of 1.
Color color_of(const std::vector<double>& v, Color fallback) {
    if (v.size() < 3 || !finite_all(v)) return fallback;
    auto c = [&](size_t i) { return static_cast<float>(std::clamp(v[i], 0.0, 1e4)); };
    return {c(0), c(1), c(2), v.size() > 3 ? c(3) : 1.0f};
}

// The tree below the roots: every node reached once, never deeper than an object may sit.
bool check_tree(Reader& r, const ImportedModel& model) {
    // Counts how often each node is named as a child. A node that lists the same child twice is
    // caught too.
    std::vector<int> parents(model.nodes.size(), 0);
    for (const ModelNode& n : model.nodes) {
        for (int c : n.children) {
            if (++parents[static_cast<size_t>(c)] > 1)
                return r.fail("node " + std::to_string(c) + " has more than one parent");
        }
    }
    std::vector<bool> seen(model.nodes.size(), false);
    std::vector<std::pair<int, int>> stack;
    for (int root : model.roots) {
        if (parents[static_cast<size_t>(root)] != 0)
            return r.fail("scene root node " + std::to_string(root) + " has a parent");
        // The roots start at depth 2 because build_model_template puts them under an object of its
        // own.
        stack.emplace_back(root, 2);
    }
    // An explicit stack walks the tree, so a deeply nested file cannot exhaust the call stack
    // before the depth test stops it.
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // With at most one parent per node and none for a root, this trips when the scene lists
        // the same root twice. Nodes no root leads to are not visited here, nor does build_node
        // create them.
        if (seen[static_cast<size_t>(node)])
            return r.fail("node " + std::to_string(node) + " is reached twice (a cycle)");
        seen[static_cast<size_t>(node)] = true;
        // build_node recurses over this same tree, so the limit bounds its recursion as well.
        if (depth > max_object_depth) return r.fail("nodes nested too deep");
        for (int c : model.nodes[static_cast<size_t>(node)].children)
            stack.emplace_back(c, depth + 1);
    }
    return true;
}

// Translates the whole model in order: materials, meshes, nodes, roots, then the tree check, which
// needs the child numbers read_node has verified. On failure `out` may be half filled;
// import_model clears it.
bool convert(const tinygltf::Model& m, ImportedModel& out, std::string& error) {
    Reader r{m, error};
    if (m.nodes.size() > max_model_nodes)
        return r.fail("more than " + std::to_string(max_model_nodes) + " nodes");
    for (const tinygltf::Material& mat : m.materials) {
        Material material;
        material.name = mat.name;
        material.color = color_of(mat.pbrMetallicRoughness.baseColorFactor, Color{1, 1, 1, 1});
        Color emissive = color_of(mat.emissiveFactor, Color{0, 0, 0, 1});
        // The emission colour is set only when it gives off light, so a black one leaves the
        // property absent.
        if (emissive.r > 0 || emissive.g > 0 || emissive.b > 0)
            material.colors[emission_color_property] = emissive;
        out.materials.push_back(std::move(material));
    }
    // One budget for all meshes together. A mesh used by several nodes counts once, as it is
    // converted once.
    size_t vertices_left = max_model_vertices;
    for (const tinygltf::Mesh& mesh : m.meshes) {
        std::vector<ModelPart> parts;
        for (const tinygltf::Primitive& p : mesh.primitives) {
            ModelPart part;
            if (!read_part(r, p, vertices_left, part)) return false;
            parts.push_back(std::move(part));
        }
        out.meshes.push_back(std::move(parts));
    }
    // Nodes keep their numbers from the file, since children and roots refer to them by index.
    out.nodes.resize(m.nodes.size());
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        if (!read_node(r, i, out.nodes[i])) return false;
    }
    if (!m.scenes.empty()) {
        // A file with scenes but no default one uses its first.
        int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (static_cast<size_t>(scene) >= m.scenes.size())
            return r.fail("the default scene does not exist");
        for (int n : m.scenes[static_cast<size_t>(scene)].nodes) {
            if (n < 0 || static_cast<size_t>(n) >= m.nodes.size())
                return r.fail("the scene names node " + std::to_string(n) +
                              ", which does not exist");
            out.roots.push_back(n);
        }
    } else {
        // Without a scene, the nodes that are nobody's child become roots: of nodes 0, 1 and 2,
        // where 0 has child 1, the roots are 0 and 2.
        std::vector<bool> child(m.nodes.size(), false);
        for (const ModelNode& n : out.nodes) {
            for (int c : n.children) child[static_cast<size_t>(c)] = true;
        }
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            if (!child[i]) out.roots.push_back(static_cast<int>(i));
        }
    }
    return check_tree(r, out);
}

}  // namespace

// Runs the engine's own checks on the text, lets tinygltf parse it behind the sandbox, then
// converts the result. Failures come back as `error` with an empty model.
ModelResult import_model(std::string_view bytes, const fs::path& file) {
    ModelResult result;
    std::string& error = result.error;
    bool binary = file.extension() == ".glb";
    // tinygltf takes the length as an unsigned int; a longer input would be cut off silently by
    // the casts below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        error = "file too large";
        return result;
    }
    if (binary ? !glb_ok(bytes, error) : !json_ok(bytes, error)) return result;
    Sandbox box;
    std::error_code ec;
    // sandboxed compares resolved paths, so the folder has to be resolved too, or a model reached
    // through a link would have its own files refused.
    box.folder = fs::canonical(file.parent_path(), ec);
    if (ec) {
        error = "its folder cannot be read";
        return result;
    }
    tinygltf::TinyGLTF gltf;
    // The callbacks get `box` as their user pointer, so it must live until loading has finished.
    gltf.SetFsCallbacks({&file_exists, &expand_path, &read_whole_file, &refuse_write, &box});
    gltf.SetImageLoader(&skip_image, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    // Must be the same text that sandboxed builds its prefix from, because tinygltf puts this in
    // front of each URI.
    const std::string base = box.folder.string();
    bool ok = binary
                  ? gltf.LoadBinaryFromMemory(&model, &err, &warn,
                                              reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<unsigned int>(bytes.size()), base)
                  : gltf.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                             static_cast<unsigned int>(bytes.size()), base);
    // Looked at before `ok`, since the refused path is a clearer reason than the load error that
    // may follow from it.
    if (!box.refused.empty()) {
        error =
            "\"" + box.refused + "\" lies outside the model's folder or is not a plain file name";
        return result;
    }
    if (!ok) {
        error = err.empty() ? "not a glTF 2.0 model" : err;
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        return result;
    }
    // A failed conversion can leave finished meshes or nodes behind, so the model is reset and
    // only the error remains.
    if (!convert(model, result.model, error)) result.model = {};
    return result;
}

namespace {

// Creates the object for one node and then, through recursion, its children. `materials` must be
// in the order of the model's materials, as the parts index into it.
void build_node(World& world, const ImportedModel& model, int index, Entity& parent,
                const std::vector<Material*>& materials) {
    const ModelNode& node = model.nodes[static_cast<size_t>(index)];
    Entity* object = world.create_object(node.name, &parent);
    object->set_local_position(node.position);
    object->set_local_rotation(node.rotation);
    object->set_local_scale(node.scale);
    if (node.mesh >= 0) {
        const std::vector<ModelPart>& parts = model.meshes[static_cast<size_t>(node.mesh)];
        // A mesh of three parts gives the node's object the first one and adds two children, named
        // "part 1" and "part 2" after the node's name.
        for (size_t i = 0; i < parts.size(); ++i) {
            // One renderer per object: further parts of a mesh sit on children of their own.
            Entity* holder =
                i == 0 ? object
                       : world.create_object(node.name + " part " + std::to_string(i), object);
            auto* r = holder->add_component<MeshRenderer>();
            // The mesh is shared, not copied, so nodes that use the same mesh refer to the same
            // vertex data.
            r->model_mesh = parts[i].mesh;
            if (parts[i].material >= 0)
                r->set_shared_material(materials[static_cast<size_t>(parts[i].material)]);
        }
    }
    for (int c : node.children) build_node(world, model, c, *object, materials);
}

}  // namespace

// Builds the template's object tree under one new root. `store` takes ownership of the materials
// while the renderers are given plain pointers to them, so it has to outlive the template.
Entity* build_model_template(World& world, const ImportedModel& model, const std::string& name,
                             std::vector<std::unique_ptr<Material>>& store) {
    std::vector<Material*> materials;
    for (const Material& m : model.materials) {
        // Each material has its own allocation, so the pointers collected below stay valid when
        // `store` grows.
        store.push_back(std::make_unique<Material>(m));
        // An unnamed material takes its position as its name: the second one of "props/crate"
        // becomes "props/crate/1".
        store.back()->name =
            name + "/" + (m.name.empty() ? std::to_string(materials.size()) : m.name);
        store.back()->asset_kind = AssetKind::material;
        materials.push_back(store.back().get());
    }
    // The root is named after the last part of the path, "crate" for "props/crate".
    size_t slash = name.rfind('/');
    world.begin_staging();
    Entity* root =
        world.create_template_object(slash == std::string::npos ? name : name.substr(slash + 1));
    // Staging has to be closed on this way out too. The half-built tree is destroyed first and the
    // exception passed on; materials already added stay in `store`.
    try {
        for (int r : model.roots) build_node(world, model, r, *root, materials);
    } catch (...) {
        world.destroy_at_once(root);
        world.end_staging({});
        throw;
    }
    world.end_staging({});
    return root;
}

}  // namespace engine
