// Resource lookup: name checks, the search over the folders, lazy loading and the cache.
#include "platform/resources/resources.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/audio/sound_synth.h"
#include "platform/core/json_text.h"
#include "platform/core/scene_loader.h"
#include "platform/resources/model_import.h"
#include "platform/resources/resource_files.h"

namespace engine {

namespace fs = std::filesystem;

// Finds a resource by name in the overlay and content folders, loads it on first use and keeps the
// result. A typed lookup goes through load, which checks the name and the cache; on a first
// request locate picks the file and fill decodes it into the cache entry. Failures are kept too,
// as an entry whose pointers stay null, so a broken or missing file is not tried again. Folder
// order comes before extension order in the search, and both locate and any must keep to it so
// that they agree on the file.
const char* resource_kind_name(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::prefab: return "prefab";
        case ResourceKind::material: return "material";
        case ResourceKind::texture: return "texture";
        case ResourceKind::text: return "text file";
        case ResourceKind::audio: return "audio clip";
        case ResourceKind::physic_material: return "physics material";
    }
    return "resource";
}

namespace {

// Every extension the folders serve, in the order a name is tried.
constexpr std::array<const char*, 9> extensions = {".json", ".gltf", ".glb", ".png",  ".wav",
                                                   ".txt",  ".csv",  ".md",  ".bytes"};

// The empty test refuses a leading, trailing or doubled slash, each of which yields an empty
// segment.
bool segment_ok(std::string_view s) { return !s.empty() && valid_resource_name(std::string(s)); }

}  // namespace

// The extension decides first and the top folder matters only for .json, so a .png under
// Materials/ is still a texture. The comparison is case-sensitive: ".PNG" has no kind.
std::optional<ResourceKind> resource_kind_of(const fs::path& relative) {
    std::string ext = relative.extension().string();
    if (ext == ".gltf" || ext == ".glb") return ResourceKind::prefab;
    if (ext == ".png") return ResourceKind::texture;
    if (ext == ".wav") return ResourceKind::audio;
    if (ext == ".txt" || ext == ".csv" || ext == ".md" || ext == ".bytes")
        return ResourceKind::text;
    if (ext != ".json") return std::nullopt;
    // For a .json file directly in the resource folder the first component is the file name
    // itself, so "Prefabs.json" is text.
    std::string top = relative.begin() != relative.end() ? relative.begin()->string() : "";
    if (top == "Prefabs") return ResourceKind::prefab;
    if (top == "Materials") return ResourceKind::material;
    if (top == "Audio") return ResourceKind::audio;
    if (top == "PhysicMaterials") return ResourceKind::physic_material;
    return ResourceKind::text;
}

// Walks the name one segment at a time: "Prefabs/Effects/Explosion" has slashes at 7 and 15, so
// segments start at 0, 8 and 16. After a trailing slash `start` equals the size, which substr
// accepts, and the empty segment is refused.
bool valid_resource_path(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        std::string_view segment = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!segment_ok(segment)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// On failure `out` may hold the part read so far, so use it only when true is returned.
bool read_file_bounded(const fs::path& file, size_t max_bytes, std::string& out,
                       std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    out.clear();
    std::array<char, 64 * 1024> chunk;
    while (in) {
        // The last read usually comes up short and sets the fail bit, yet gcount still tells how
        // many bytes arrived; they are appended before the loop ends.
        in.read(chunk.data(), chunk.size());
        auto got = static_cast<size_t>(in.gcount());
        // Checked before appending, so `out` never grows past the limit; a file of exactly
        // max_bytes is accepted.
        if (out.size() + got > max_bytes) {
            error = "larger than " + std::to_string(max_bytes) + " bytes";
            return false;
        }
        out.append(chunk.data(), got);
    }
    // Reaching the end of the file also ends the loop, so only bad() marks a real read error here.
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    return true;
}

// The order of this list is the precedence: an overlay's file hides one of the same name in the
// content folder.
std::vector<fs::path> Resources::folders() const {
    std::vector<fs::path> out;
    for (const fs::path& overlay : world_.options().overlay_dirs)
        out.push_back(overlay / "resources");
    out.push_back(world_.options().content_dir / "resources");
    return out;
}

// emplace reports true only for a new key, so each key logs once. Callers prefix the key with the
// reason, which keeps two different warnings about one name apart.
void Resources::warn_once(const std::string& key, const std::string& line) {
    if (warned_.emplace(key, true).second) world_.log().warning(line);
}

// The file's real place, when it lies inside the folder's real place; a link that points
// elsewhere is refused.
std::optional<fs::path> Resources::inside_folder(const fs::path& folder, const fs::path& file,
                                                 const std::string& name) {
    std::error_code ec;
    // canonical follows symbolic links and removes ".." but needs the path to exist; an error here
    // ends in no result, without a warning.
    fs::path real_folder = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    fs::path real_file = fs::canonical(file, ec);
    if (ec) return std::nullopt;
    // Compares whole path components, not characters, so ".../resources2/a.png" does not count as
    // inside ".../resources". The file is inside only if every component of the folder was
    // matched.
    auto [f, r] =
        std::mismatch(real_folder.begin(), real_folder.end(), real_file.begin(), real_file.end());
    if (f != real_folder.end()) {
        warn_once("outside:" + name,
                  "resource \"" + name + "\" refused: it leads outside " + folder.string());
        return std::nullopt;
    }
    return real_file;
}

std::optional<fs::path> Resources::locate(ResourceKind kind, std::string_view name) {
    std::string n(name);
    if (!valid_resource_path(name)) {
        warn_once("bad:" + n, "bad resource name " + dump_json_safely(Json(n)));
        return std::nullopt;
    }
    for (const fs::path& folder : folders()) {
        for (const char* ext : extensions) {
            // The extension is appended, not replaced, so a name with a dot keeps it: "v1.2" is
            // tried as "v1.2.json".
            fs::path relative = fs::path(n + ext);
            // Skips extensions that would give another kind. "Audio/Hit" as audio tries Hit.json
            // before Hit.wav, so a recipe wins over a recording in the same folder.
            if (resource_kind_of(relative) != kind) continue;
            fs::path file = folder / relative;
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) continue;
            // The first regular file settles the search: if it is refused for leading outside,
            // later folders are not tried.
            return inside_folder(folder, file, n);
        }
    }
    return std::nullopt;
}

Resources::Entry& Resources::load(ResourceKind kind, std::string_view name) {
    // A refused name is not kept: only names that can be files take a place in the cache.
    if (!valid_resource_path(name)) {
        // Called only for its warning; the result is always empty for such a name.
        locate(kind, name);
        // Emptied on every use because all refused names share this one entry.
        refused_ = {};
        return refused_;
    }
    // The kind is part of the key, so one name can hold a separate entry per kind. std::map keeps
    // this reference valid while other entries are added.
    Entry& entry = entries_[{kind, std::string(name)}];
    if (entry.tried) return entry;
    // Set before loading, so a failure is remembered, and a lookup of the same key made during the
    // load gets the unfinished entry instead of starting the load again.
    entry.tried = true;
    if (std::optional<fs::path> file = locate(kind, name))
        fill(entry, kind, std::string(name), *file);
    return entry;
}

// Each branch stores its result in `entry` only after it succeeded; a refusal logs one warning and
// leaves the pointer null.
void Resources::fill(Entry& entry, ResourceKind kind, const std::string& name,
                     const fs::path& file) {
    auto refuse = [&](const std::string& why) {
        world_.log().warning(std::string(resource_kind_name(kind)) + " \"" + name + "\" (" +
                             file.string() + "): " + why);
    };
    // Counted before the read, so a file refused for its size counts as well.
    ++files_read_;
    std::string bytes, error;
    if (!read_file_bounded(file, max_file_bytes, bytes, error)) return refuse(error);
    if (kind == ResourceKind::text) {
        entry.text = std::make_unique<TextFile>(TextFile{name, std::move(bytes)});
        return;
    }
    if (kind == ResourceKind::texture) {
        int w = 0, h = 0, channels = 0;
        // stb_image takes the length as an int, hence the bound before the cast. Only the image's
        // header is examined; the texture keeps its path and size, not its pixels.
        if (bytes.size() > static_cast<size_t>(INT32_MAX) ||
            !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                   static_cast<int>(bytes.size()), &w, &h, &channels))
            return refuse("not a readable image");
        entry.texture = std::make_unique<Texture>(Texture{name, file, w, h});
        return;
    }
    if (kind == ResourceKind::audio && file.extension() == ".wav") {
        auto clip = std::make_unique<AudioClip>();
        clip->name = name;
        // Decodes from the file itself; the bytes read above serve only the size limit here.
        if (!decode_wav_file(file, *clip, error)) return refuse(error);
        entry.audio = std::move(clip);
        return;
    }
    if (kind == ResourceKind::prefab && file.extension() != ".json") {
        ModelResult model = import_model(bytes, file);
        if (!model.error.empty()) return refuse(model.error);
        try {
            // The materials are kept in the entry because they must outlive the template. Unlike
            // import_model, which reports through `error`, a failure of this step arrives as an
            // exception.
            entry.prefab = build_model_template(world_, model.model, name, entry.model_materials);
        } catch (const std::exception& e) {
            refuse(e.what());
        }
        return;
    }
    Json data;
    try {
        data = parse_json_text(bytes);
    } catch (const JsonTextError& e) {
        return refuse(std::string("not valid JSON: ") + e.what());
    }
    switch (kind) {
        case ResourceKind::prefab: try { entry.prefab = build_template_json(world_, data, file);
            } catch (const std::exception& e) {
                refuse(e.what());
            }
            return;
        case ResourceKind::material: {
            auto m = std::make_unique<Material>();
            // Read into a local object, so a half-filled material never reaches the cache.
            if (!read_material_json(data, *m, error)) return refuse(error);
            m->name = name;
            m->asset_kind = AssetKind::material;
            // A texture of the resource folders wins over a built-in or content texture name.
            if (!m->texture.empty()) {
                // With texture "brick" this looks for Textures/brick.png. If found, the path
                // replaces the name; if not, the name stays as it was.
                if (std::optional<fs::path> image =
                        locate(ResourceKind::texture, "Textures/" + m->texture)) {
                    m->texture_file = *image;
                    m->texture.clear();
                }
            }
            entry.material = std::move(m);
            return;
        }
        case ResourceKind::audio: {
            auto clip = std::make_unique<AudioClip>();
            // Set before reading, because synthesise derives its noise seed from the clip's name.
            clip->name = name;
            if (!read_audio_json(data, *clip, error)) return refuse(error);
            entry.audio = std::move(clip);
            return;
        }
        case ResourceKind::physic_material: {
            auto p = std::make_unique<PhysicMaterial>();
            if (!read_physic_material_json(data, *p, error)) return refuse(error);
            p->name = name;
            entry.physic = std::move(p);
            return;
        }
        default: return;
    }
}

Entity* Resources::prefab(std::string_view name) { return load(ResourceKind::prefab, name).prefab; }
// The pointer is borrowed: the cache entry owns the object, so callers must not delete it. The
// other typed lookups below work the same way.
const Material* Resources::material(std::string_view name) {
    return load(ResourceKind::material, name).material.get();
}
const Texture* Resources::texture(std::string_view name) {
    return load(ResourceKind::texture, name).texture.get();
}
const TextFile* Resources::text(std::string_view name) {
    return load(ResourceKind::text, name).text.get();
}
const AudioClip* Resources::audio(std::string_view name) {
    return load(ResourceKind::audio, name).audio.get();
}
const PhysicMaterial* Resources::physic_material(std::string_view name) {
    return load(ResourceKind::physic_material, name).physic.get();
}

// Follows the same order as locate, but lets the first existing file decide the kind. The typed
// lookup then repeats the search through the cache, which adds the check for links leading
// outside.
AnyResource Resources::any(std::string_view name) {
    if (!valid_resource_path(name)) {
        locate(ResourceKind::text, name);  // logs the refusal
        return {};
    }
    for (const fs::path& folder : folders()) {
        for (const char* ext : extensions) {
            std::error_code ec;
            fs::path relative = fs::path(std::string(name) + ext);
            std::optional<ResourceKind> kind = resource_kind_of(relative);
            if (!kind || !fs::is_regular_file(folder / relative, ec)) continue;
            switch (*kind) {
                case ResourceKind::prefab:
                    // Tested before returning, since a null pointer would make the variant hold an
                    // Entity* instead of monostate. A file that fails to load ends the search; no
                    // other extension or folder is tried.
                    if (Entity* e = prefab(name)) return e;
                    return {};
                case ResourceKind::material:
                    if (const Material* m = material(name)) return m;
                    return {};
                case ResourceKind::texture:
                    if (const Texture* t = texture(name)) return t;
                    return {};
                case ResourceKind::text:
                    if (const TextFile* t = text(name)) return t;
                    return {};
                case ResourceKind::audio:
                    if (const AudioClip* a = audio(name)) return a;
                    return {};
                case ResourceKind::physic_material:
                    if (const PhysicMaterial* p = physic_material(name)) return p;
                    return {};
            }
        }
    }
    return {};
}

Resources* resources_of(World& world) { return world.system<Resources>(); }

}  // namespace engine
