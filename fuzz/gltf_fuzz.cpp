// Any bytes read as a glTF model (the first byte picks text or binary) give an error or a model
// whose every index lies inside its mesh; a model builds into a template without trouble.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"
#include "platform/resources/model_import.h"

namespace {

// A folder with one buffer beside the model, so that external buffers can be found too.
const std::filesystem::path& model_folder() {
    static const std::filesystem::path folder = [] {
        fuzz_support::headless_environment();
        auto dir = std::filesystem::temp_directory_path() / "sixtyhunts-fuzz" / "gltf";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "tower.bin", std::ios::binary) << std::string(688, '\1');
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto world = fuzz_support::quiet_world();
    if (size == 0) return 0;
    bool binary = data[0] & 1;
    std::string bytes = fuzz_support::text_of(data + 1, size - 1);
    // Seeds are whole files: a binary one starts with its magic, so it keeps its first byte.
    if (size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "glTF") {
        binary = true;
        bytes = fuzz_support::text_of(data, size);
    } else if (data[0] == '{') {
        binary = false;
        bytes = fuzz_support::text_of(data, size);
    }
    auto file = model_folder() / (binary ? "model.glb" : "model.gltf");
    engine::ModelResult r = engine::import_model(bytes, file);
    if (!r.error.empty()) {
        if (!r.model.nodes.empty() || !r.model.meshes.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& parts : r.model.meshes) {
        for (const auto& part : parts) {
            size_t n = part.mesh->data.vertices.size();
            if (part.mesh->data.indices.size() % 3) __builtin_trap();
            for (uint32_t i : part.mesh->data.indices) {
                if (i >= n) __builtin_trap();
            }
        }
    }
    std::vector<std::unique_ptr<engine::Material>> materials;
    engine::Entity* root = engine::build_model_template(*world, r.model, "Models/fuzz", materials);
    world->destroy_at_once(root);
    return 0;
}
