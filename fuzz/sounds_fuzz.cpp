// Any sounds file text either fails to parse or fills the clips it can: every clip ends with no
// samples or with exactly its listed length of finite samples, whatever the file holds.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/core/json_text.h"
#include "platform/audio/sound_synth.h"

namespace {

struct ClipSize {
    const char* name;
    float length;
    int sample_rate;
};

// Short clips at a low rate keep each input cheap; the last two are sized past their range.
constexpr ClipSize clip_sizes[] = {{"hurt1", 0.1f, 8000},   {"hurt2", 0.05f, 8000},
                                   {"win", 0.2f, 8000},     {"shot_pistol", 0.08f, 11025},
                                   {"blast1", 0.25f, 8000}, {"empty", 0, 8000},
                                   {"huge", 1e6f, 44100},   {"no_rate", 0.1f, 0}};

engine::World& fuzz_world() {
    static std::unique_ptr<engine::World> world = [] {
        fuzz_support::headless_environment();
        engine::WorldOptions options;
        options.echo_log = false;
        auto w = std::make_unique<engine::World>(options);
        for (const ClipSize& c : clip_sizes) {
            auto& clip = w->assets().add<engine::AudioClip>(c.name);
            clip.length = c.length;
            clip.sample_rate = c.sample_rate;
        }
        return w;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& world = fuzz_world();
    nlohmann::json sounds;
    try {
        sounds = engine::parse_json_text(fuzz_support::text_of(data, size));
    } catch (const engine::JsonTextError&) {
        return 0;
    }
    const auto file = std::filesystem::temp_directory_path() / "sixtyhunts-fuzz" / "sounds.json";
    for (const ClipSize& c : clip_sizes)
        world.assets().edit<engine::AudioClip>(c.name)->samples = {};
    world.log().clear();
    int filled = engine::fill_sound_clips(world, sounds, file);
    int with_samples = 0;
    for (const ClipSize& c : clip_sizes) {
        const auto& samples = world.assets().find<engine::AudioClip>(c.name)->samples;
        if (samples.empty()) continue;
        ++with_samples;
        if (samples.size() != static_cast<size_t>(c.length * static_cast<float>(c.sample_rate)))
            __builtin_trap();
        for (float s : samples) {
            if (!std::isfinite(s)) __builtin_trap();
        }
    }
    // A clip is filled or reported: never more with samples than were filled.
    if (with_samples > filled) __builtin_trap();
    return 0;
}
