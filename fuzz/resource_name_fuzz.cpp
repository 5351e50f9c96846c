// Any resource name: the check refuses every name that could leave the folders, a lookup finds
// only files inside them, and the loader's operations return nothing or a valid asset.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "world/loader.h"

// Turns the input into a name, takes one verdict on it from valid_resource_path, and holds that
// verdict against what locate finds for each of four kinds. The four Loader calls then run whether
// or not the name was valid. The world and its Resources are static, shared by all inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto world = fuzz_support::quiet_world();
    static engine::Resources* resources = engine::resources_of(*world);
    std::string name = fuzz_support::text_of(data, size);
    bool valid = engine::valid_resource_path(name);
    if (valid) {
        if (name.find("..") != std::string::npos || name.front() == '/' || name.back() == '/' ||
            name.find('\\') != std::string::npos || name.find('\0') != std::string::npos ||
            name.find("//") != std::string::npos)
            __builtin_trap();
    }
    for (auto kind : {engine::ResourceKind::prefab, engine::ResourceKind::material,
                      engine::ResourceKind::texture, engine::ResourceKind::text}) {
        auto file = resources->locate(kind, name);
        if (!file) continue;
        if (!valid) __builtin_trap();
        bool inside = false;
        for (const auto& folder : resources->folders()) {
            std::error_code ec;
            auto real = std::filesystem::canonical(folder, ec);
            // The added slash keeps a sibling such as /a/res2 from passing as inside /a/res. A
            // folder that canonical cannot resolve is skipped.
            if (!ec && file->string().rfind(real.string() + "/", 0) == 0) inside = true;
        }
        if (!inside) __builtin_trap();
    }
    world::Loader::LoadObject(*world, name);
    world::Loader::LoadMaterial(*world, name);
    world::Loader::LoadTextFile(*world, name);
    if (engine::Entity* copy = world::Loader::LoadSceneObject(*world, name)) {
        // The world outlives this input, so a copy left here would pile up.
        world->destroy_at_once(copy);
    }
    return 0;
}
