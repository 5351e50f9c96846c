// glTF models as templates: the generated tower (scripts/make_models.py) read from the text and
// the binary file, copied into a scene, and a table of damaged or hostile variants that each
// give one clear message and no template.
#include "platform/resources/model_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/core/json_text.h"
#include "platform/render/mesh_renderer.h"
#include "platform/resources/resources.h"
#include "support/fixture_setup.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// A glTF file is read whole, imported into a plain model with an error string, and built into a
// template object whose tree, meshes and colours are checked. The text form goes through the
// world's resources and the binary form through the import and build calls directly, and both must
// pass the same checks. The failure tests change one thing at a time in a parsed copy of the good
// file, write it to a scratch folder beside its buffer and import it from there. Reading is in
// binary mode so that the bytes of a .glb arrive unchanged.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path models() { return testing_support::fixture_content_dir() / "resources" / "Models"; }

// Looks at direct children only, so a deeper object has to be found step by step through its
// parent. Null when there is none.
Entity* child(Entity& parent, const std::string& name) {
    for (const auto& c : parent.children()) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

// Returns nothing because the fatal ASSERT checks need a void function. They leave this helper
// only, not the test that called it.
void expect_tower(Entity* tower) {
    ASSERT_NE(tower, nullptr);
    ASSERT_EQ(tower->children().size(), 2u);
    Entity* body = child(*tower, "Tower");
    Entity* base = child(*tower, "Base");
    ASSERT_TRUE(body && base);
    EXPECT_FLOAT_EQ(body->local_position().y, 1);
    auto* r = body->find_component<MeshRenderer>();
    ASSERT_TRUE(r && r->model_mesh);
    // Each of the box's 6 faces has 4 vertices of its own, so that its normals stay flat: 24 in
    // all. Two triangles a face make 6 * 2 * 3 = 36 indices.
    EXPECT_EQ(r->model_mesh->data.vertices.size(), 24u);
    EXPECT_EQ(r->model_mesh->data.indices.size(), 36u);
    // Extents are half sizes, so the box is one unit wide.
    EXPECT_FLOAT_EQ(r->model_mesh->bounds.extents.x, 0.5f);
    ASSERT_NE(r->shared_material(), nullptr);
    EXPECT_FLOAT_EQ(r->base_color().r, 0.8f);
    EXPECT_FLOAT_EQ(r->base_color().g, 0.1f);

    // The flag hangs under the tower's body and not under the root, so the values below are
    // relative to the body.
    Entity* flag = child(*body, "Flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_FLOAT_EQ(flag->local_position().y, 2);
    // glTF stores the rotation as a quaternion, so the angle comes back with some rounding and
    // needs a tolerance.
    EXPECT_NEAR(flag->local_euler_angles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(flag->local_scale().x, 0.5f);
    auto* f = flag->find_component<MeshRenderer>();
    ASSERT_TRUE(f && f->model_mesh);
    EXPECT_EQ(f->model_mesh->data.vertices.size(), 3u);
    // Normals worked out from the triangle, which faces +z.
    EXPECT_FLOAT_EQ(f->model_mesh->data.vertices[0].normal[2], 1);
    Color glow = f->get_color(emission_color_property);
    EXPECT_FLOAT_EQ(glow.r, 1);
    EXPECT_FLOAT_EQ(glow.g, 0.5f);

    // The matrix of "Base" taken apart; it shares the tower's box.
    EXPECT_FLOAT_EQ(base->local_position().x, 3);
    EXPECT_FLOAT_EQ(base->local_scale().y, 2);
    // A w of 1 is the rotation that turns nothing: the matrix must come apart into a move and a
    // scale alone.
    EXPECT_NEAR(base->local_rotation().w, 1, 1e-6);
    // Compares pointers: two nodes that name the same mesh must share one copy of it, not hold
    // equal copies.
    EXPECT_EQ(base->find_component<MeshRenderer>()->model_mesh, r->model_mesh);
}

TEST(ModelImport, TheTowerFromTextAndBinaryFiles) {
    auto w = testing_support::quiet_world();
    Resources& res = *resources_of(*w);
    Entity* text = res.prefab("Models/tower");
    expect_tower(text);
    EXPECT_EQ(text->name(), "tower");
    EXPECT_TRUE(text->is_template());

    ModelResult glb = import_model(read_all(models() / "tower.glb"), models() / "tower.glb");
    ASSERT_EQ(glb.error, "");
    // The build call puts the materials it makes in this list, which owns them. It must stay alive
    // while the template's renderers are inspected.
    std::vector<std::unique_ptr<Material>> materials;
    expect_tower(build_model_template(*w, glb.model, "Models/tower_glb", materials));
    // Two materials for three drawn nodes, as the body and the base draw the same mesh.
    EXPECT_EQ(materials.size(), 2u);
}

TEST(ModelImport, ACopyInTheSceneIsPlacedAndDrawnWithTheSharedMesh) {
    auto w = testing_support::quiet_world();
    Entity* tower = resources_of(*w)->prefab("Models/tower");
    ASSERT_NE(tower, nullptr);
    Entity* copy = w->copy_object(*tower, {10, 0, 0}, Quat::identity());
    w->step();
    Entity* base = child(*copy, "Base");
    ASSERT_NE(base, nullptr);
    auto* r = base->find_component<MeshRenderer>();
    // Copying an object must not copy its geometry: both renderers point at the same mesh.
    EXPECT_EQ(r->model_mesh, child(*tower, "Base")->find_component<MeshRenderer>()->model_mesh);
    CullBox box = r->world_bounds();
    // The copy stands at x 10 and its base 3 further on, which makes 13. The mesh's half width of
    // 0.5 is doubled by the base's scale to give the 1 below.
    EXPECT_FLOAT_EQ(box.center.x, 13);
    EXPECT_FLOAT_EQ(box.extents.x, 1);
    // The copy's material can change without touching the model's.
    r->material().color = {0, 0, 1, 1};
    // The copy's red is now 0, so 0.8 here shows that the write went to a material of the copy's
    // own.
    EXPECT_FLOAT_EQ(child(*tower, "Base")->find_component<MeshRenderer>()->base_color().r, 0.8f);
}

// Variants of the tower written to a scratch folder, each with what its error message says.
class BadModels : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sixtyhunts-models-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir / "model");
        fs::copy_file(models() / "tower.bin", dir / "model" / "tower.bin");
        // A real, usable buffer one level up: the case that points to it must fail because of
        // where the file is, not because it is missing.
        fs::copy_file(models() / "tower.bin", dir / "outside.bin");
        good = parse_json_text(read_all(models() / "tower.gltf"));
    }
    void TearDown() override { fs::remove_all(dir); }
    // The text is both written to disk and passed in. The path matters too, because buffer names
    // are resolved from the model's folder and the binary cases need the .glb ending. The unnamed
    // stream closes at the end of its statement, so the file is complete before the import starts.
    ModelResult load(const std::string& text, const char* name = "bad.gltf") {
        std::ofstream(dir / "model" / name, std::ios::binary) << text;
        return import_model(text, dir / "model" / name);
    }
    fs::path dir;
    nlohmann::json good;
};

TEST_F(BadModels, EachGivesAClearErrorAndNoModel) {
    using J = nlohmann::json;
    struct Case {
        const char* what;
        // Edits the parsed model in place. It gets a copy of the good one, so changes never add up
        // from case to case.
        std::function<void(J&)> change;
        const char* message;
    } cases[] = {
        {"buffer above the folder", [](J& g) { g["buffers"][0]["uri"] = "../outside.bin"; },
         "outside"},
        {"absolute buffer path", [](J& g) { g["buffers"][0]["uri"] = "/etc/hostname"; }, "outside"},
        {"buffer by URL", [](J& g) { g["buffers"][0]["uri"] = "http://example.com/t.bin"; },
         "outside"},
        {"home folder", [](J& g) { g["buffers"][0]["uri"] = "~/t.bin"; }, "outside"},
        {"shell word", [](J& g) { g["buffers"][0]["uri"] = "$(touch x).bin"; }, "outside"},
        {"missing buffer", [](J& g) { g["buffers"][0]["uri"] = "nowhere.bin"; }, "nowhere.bin"},
        {"accessor past its view", [](J& g) { g["accessors"][0]["count"] = 500; }, ""},
        {"index past the vertices", [](J& g) { g["accessors"][3]["count"] = 2; }, "index"},
        {"no such accessor",
         [](J& g) { g["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 99; }, ""},
        {"view past its buffer", [](J& g) { g["bufferViews"][0]["byteOffset"] = 100000; }, ""},
        {"lines, not triangles", [](J& g) { g["meshes"][1]["primitives"][0]["mode"] = 1; },
         "triangles"},
        {"child cycle", [](J& g) { g["nodes"][1]["children"] = J::array({0}); }, ""},
        {"no such child", [](J& g) { g["nodes"][0]["children"] = J::array({42}); }, ""},
        {"no such mesh", [](J& g) { g["nodes"][0]["mesh"] = 7; }, ""},
        {"no such material", [](J& g) { g["meshes"][0]["primitives"][0]["material"] = 9; }, ""},
        {"wrong element type", [](J& g) { g["accessors"][0]["type"] = "VEC2"; }, "type"},
        {"no such scene", [](J& g) { g["scene"] = 5; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        J g = good;
        c.change(g);
        ModelResult r = load(g.dump());
        EXPECT_NE(r.error, "");
        // An empty message is found in every string, so those cases only ask for some error, which
        // the line above checks.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // A failure halfway through must not hand back the nodes or meshes read up to that point.
        EXPECT_TRUE(r.model.nodes.empty());
        EXPECT_TRUE(r.model.meshes.empty());
    }
    // The "shell word" case has `touch x` in its buffer name. A file called x here would mean that
    // the name had been run as a command.
    EXPECT_FALSE(fs::exists(dir / "model" / "x"));
    // The unchanged model loads from the same place, so every failure above is its change's.
    EXPECT_EQ(load(good.dump()).error, "");
}

TEST_F(BadModels, TruncatedAndDeepFilesAreRefused) {
    std::string text = good.dump();
    std::string glb = read_all(models() / "tower.glb");
    // Nothing at all, a few characters, half the text, and everything but the closing brace.
    for (size_t keep : {size_t{0}, size_t{10}, text.size() / 2, text.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_NE(load(text.substr(0, keep)).error, "");
    }
    // A .glb starts with a 12 byte header, followed by chunks that each have 8 bytes of their own.
    // Keeping 12 leaves a header without chunks, 40 ends inside the JSON chunk, and the last size
    // cuts the end off the final chunk.
    for (size_t keep : {size_t{0}, size_t{12}, size_t{40}, glb.size() / 2, glb.size() - 4}) {
        SCOPED_TRACE(keep);
        EXPECT_NE(load(glb.substr(0, keep), "bad.glb").error, "");
    }
    // The brackets balance, so this is valid JSON. It must be refused for its depth, with an error
    // and not by running out of stack.
    EXPECT_NE(load(std::string(100000, '[') + std::string(100000, ']')).error, "");
    // The whole binary file loads through the same helper, so the failures above come from the
    // cutting.
    EXPECT_EQ(load(glb, "good.glb").error, "");
}

TEST(ModelImport, ABadModelInTheResourceFoldersIsNothingWithAWarning) {
    fs::path dir =
        fs::temp_directory_path() / ("sixtyhunts-model-res-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "resources" / "Models");
    std::ofstream(dir / "resources" / "Models" / "broken.gltf")
        << R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 3}]})";
    WorldOptions options;
    options.echo_log = false;
    options.content_dir = dir;
    // The world gets its own content folder, so the broken file is found by the normal resource
    // lookup.
    auto w = app::make_world(options);
    EXPECT_EQ(resources_of(*w)->prefab("Models/broken"), nullptr);
    // The node asks for mesh 3 in a file that has no meshes, and the warning has to name that
    // number.
    EXPECT_TRUE(w->log().contains("mesh 3"));
    // The failed load must not leave a half-built template in the world.
    EXPECT_TRUE(w->templates().empty());
    fs::remove_all(dir);
}

}  // namespace
