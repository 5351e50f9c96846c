// Named assets shared by every scene: audio clips, screen fonts, materials and animation clips.
// Scene files refer to them by name; they live as long as the world.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class AssetKind { audio_clip, font, material, animation_clip };

const char* asset_kind_name(AssetKind kind);

struct Asset {
    virtual ~Asset() = default;
    std::string name;
    AssetKind asset_kind = AssetKind::audio_clip;
};

struct AudioClip : Asset {
    static constexpr AssetKind kind = AssetKind::audio_clip;
    float length = 0;  // seconds at pitch 1
    // Mono samples at `sample_rate`, filled by the audio layer when it has a device; headless
    // runs need only the length.
    std::vector<float> samples;
    int sample_rate = 44100;
};

struct Font : Asset {
    static constexpr AssetKind kind = AssetKind::font;
    std::string file;
};

// Named material properties the renderer reads: the glow added to the lit colour, and the
// texture's scroll speed in texture widths per second.
inline constexpr const char* emission_color_property = "_EmissionColor";
inline constexpr const char* panning_property = "_panning";

struct Material : Asset {
    static constexpr AssetKind kind = AssetKind::material;
    Color color;
    std::string texture;  // a texture name for the renderer; empty for none
    // An image file found for the material (resource materials); drawn instead of `texture`.
    std::filesystem::path texture_file;
    std::map<std::string, float> floats;
    std::map<std::string, Color> colors;
};

struct AnimationEvent {
    float normalized_time = 0;
    std::string handler;
};

// Keys of one local transform channel of an object below the animated one ("" for itself):
// property is "position.x|y|z" or "rotation.x|y|z" (Euler degrees). Values between keys are
// linear; the value holds before the first and after the last key.
struct AnimationCurve {
    std::string path;
    std::string property;
    std::vector<std::pair<float, float>> keys;  // (seconds, value)
    float sample(float time) const;
};

struct AnimationClip : Asset {
    static constexpr AssetKind kind = AssetKind::animation_clip;
    // The name a clip player lists the clip under ("walk"), so that every monster's walk is
    // played by one name while the assets keep names of their own ("fat_ogre_walk"). Empty:
    // the asset's name.
    std::string state_name;
    const std::string& player_name() const { return state_name.empty() ? name : state_name; }
    float length = 0;
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::vector<AnimationCurve> curves;
};

class AssetRegistry {
public:
    template <class T>
    T& add(std::string name) {
        auto asset = std::make_unique<T>();
        asset->name = name;
        asset->asset_kind = T::kind;
        T& ref = *asset;
        assets_[{T::kind, std::move(name)}] = std::move(asset);
        return ref;
    }
    const Asset* find(AssetKind kind, const std::string& name) const;
    template <class T>
    const T* find(const std::string& name) const {
        return static_cast<const T*>(find(T::kind, name));
    }
    // Engine services fill in data of loaded assets (synthesised or decoded sound samples).
    template <class T>
    T* edit(const std::string& name) {
        return const_cast<T*>(find<T>(name));
    }
    size_t size() const { return assets_.size(); }

private:
    std::map<std::pair<AssetKind, std::string>, std::unique_ptr<Asset>> assets_;
};

}  // namespace engine
