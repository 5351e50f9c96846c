// The game's resource folders (content/resources/ and the same folder in every overlay): assets
// looked up by a relative name such as "Prefabs/Effects/Explosion", loaded on first use and kept
// for the world's life. A name never reaches outside its folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/world.h"

namespace engine {

// What a resource file holds, fixed by its extension and, for .json files, by the top folder:
// Prefabs/*.json object templates, Materials/*.json materials, Audio/*.json sound recipes,
// PhysicMaterials/*.json friction and bounce settings, other .json files text; *.gltf and *.glb
// models (object templates); *.png textures; *.wav sounds; *.txt, *.csv, *.md and *.bytes text.
enum class ResourceKind { prefab, material, texture, text, audio, physic_material };

const char* resource_kind_name(ResourceKind kind);
// The kind of a file at `relative` (with its extension) inside a resource folder; none for a
// file the folders do not serve.
std::optional<ResourceKind> resource_kind_of(const std::filesystem::path& relative);

// A resource name: segments of letters, digits, blanks, '_', '-' and '.' joined by '/', none
// empty, none starting with '.' or a blank, at most 256 characters. No "..", no absolute path, no
// backslash, no NUL.
bool valid_resource_path(std::string_view name);

struct Texture {
    std::string name;
    std::filesystem::path file;
    int width = 0;
    int height = 0;
};

struct TextFile {
    std::string name;
    std::string text;
};

// Friction and bounce of a surface; how two surfaces' values combine is "average", "minimum",
// "maximum" or "multiply".
struct PhysicMaterial {
    std::string name;
    float dynamic_friction = 0.6f;
    float static_friction = 0.6f;
    float bounciness = 0;
    std::string friction_combine = "average";
    std::string bounce_combine = "average";
};

// One resource of whatever kind was found; monostate when none.
using AnyResource = std::variant<std::monostate, Entity*, const Material*, const Texture*,
                                 const TextFile*, const AudioClip*, const PhysicMaterial*>;

class Resources : public EngineSystem {
public:
    // Files larger than this are refused whole.
    static constexpr size_t max_file_bytes = 32u << 20;

    explicit Resources(World& world) : world_(world) {}

    // The folders searched, first match wins: each overlay's resources/, then content's.
    std::vector<std::filesystem::path> folders() const;
    // The file holding the resource `name` of `kind`, inside one of the folders after symbolic
    // links are followed; none when there is no such file or the name is refused (logged once).
    std::optional<std::filesystem::path> locate(ResourceKind kind, std::string_view name);

    // Typed lookups: nothing when the name is bad, missing, of another kind or fails to load.
    // Problems are logged once per name. Templates live in the world's template store.
    Entity* prefab(std::string_view name);
    const Material* material(std::string_view name);
    const Texture* texture(std::string_view name);
    const TextFile* text(std::string_view name);
    const AudioClip* audio(std::string_view name);
    const PhysicMaterial* physic_material(std::string_view name);
    // Whatever kind the first file under the name holds.
    AnyResource any(std::string_view name);

    // How many files were read so far (a cached lookup reads none).
    int files_read() const { return files_read_; }

private:
    struct Entry {
        bool tried = false;
        Entity* prefab = nullptr;
        std::unique_ptr<Material> material;
        std::unique_ptr<Texture> texture;
        std::unique_ptr<TextFile> text;
        std::unique_ptr<AudioClip> audio;
        std::unique_ptr<PhysicMaterial> physic;
        std::vector<std::unique_ptr<Material>> model_materials;  // a model's, for its renderers
    };
    Entry& load(ResourceKind kind, std::string_view name);
    void fill(Entry& entry, ResourceKind kind, const std::string& name,
              const std::filesystem::path& file);
    std::optional<std::filesystem::path> inside_folder(const std::filesystem::path& folder,
                                                       const std::filesystem::path& file,
                                                       const std::string& name);
    void warn_once(const std::string& key, const std::string& line);

    World& world_;
    std::map<std::pair<ResourceKind, std::string>, Entry> entries_;
    Entry refused_;
    std::map<std::string, bool> warned_;
    int files_read_ = 0;
};

// The world's resource service; null when it was not installed.
Resources* resources_of(World& world);

// Reads a whole file of at most `max_bytes`; false with a reason otherwise.
bool read_file_bounded(const std::filesystem::path& file, size_t max_bytes, std::string& out,
                       std::string& error);

}  // namespace engine
