// Recipe synthesis and WAV decoding for audio clips.
#include "platform/sound_synth.h"

#include <SDL.h>

#include <cmath>
#include <fstream>

#include "platform/scene_loader.h"
#include "platform/world.h"

namespace engine {

namespace {

// Fills audio clips with mono float samples, either computed from JSON recipes or decoded from WAV
// files. load_sounds goes through the clips of one JSON file and sends each to load_wav or
// synthesise. synthesise clears the buffer, lets render_layer add each layer into it, and fades
// the result once all layers are mixed. A clip's length and sample rate must be set beforehand,
// since they decide the number of samples on both paths. The noise is seeded from the clip's name,
// so the same recipe and name give the same sound again.
struct Layer {
    std::string wave = "sine";
    float frequency = 440;
    float frequency_end = -1;  // below 0: no sweep
    float attack = 0.005f;
    float decay = 0.2f;  // time for the level to fall to a third, seconds
    float delay = 0;
    float volume = 0.5f;
    float lowpass = 1;  // 1 leaves noise bright, towards 0 darker
};

// Missing keys take the defaults of Layer. A value of the wrong type throws a Json exception,
// which synthesise catches.
Layer read_layer(const Json& j, float pitch) {
    Layer l;
    l.wave = j.value("wave", l.wave);
    l.frequency = j.value("frequency", l.frequency) * pitch;
    // Pitch scales both ends of a sweep, so their ratio stays the same. The -1 for "no sweep" is
    // not scaled.
    l.frequency_end = j.contains("frequency_end") ? j["frequency_end"].get<float>() * pitch : -1;
    l.attack = std::max(j.value("attack", l.attack), 0.0f);
    // The lower bound keeps the division by decay in render_layer finite.
    l.decay = std::max(j.value("decay", l.decay), 0.001f);
    l.delay = std::max(j.value("delay", l.delay), 0.0f);
    l.volume = j.value("volume", l.volume);
    // Kept above 0, because a factor of 0 would hold the smoothed signal at silence.
    l.lowpass = clamp(j.value("lowpass", l.lowpass), 0.001f, 1.0f);
    return l;
}

// Phase counts cycles, not radians; only its fraction is used. An unknown wave name falls through
// to the sine.
float oscillator(const std::string& wave, float phase, uint32_t& noise) {
    float p = phase - std::floor(phase);
    if (wave == "square") return p < 0.5f ? 1.0f : -1.0f;
    if (wave == "saw") return 2 * p - 1;
    // Runs from 1 at p = 0 through 0 at 0.25 to -1 at 0.5, then back up.
    if (wave == "triangle") return 4 * std::fabs(p - 0.5f) - 1;
    if (wave == "noise") {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; divided by 2^23 they span 0 to just under 2, so the
        // result lies from -1 to just under 1. Phase plays no part, so frequency does not affect
        // noise.
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1;
    }
    return std::sin(2 * pi * p);
}

// Adds to the samples already there, which is how layers mix; phase, filter and noise state start
// anew for each layer.
void render_layer(const Layer& l, AudioClip& clip, uint32_t seed) {
    const float rate = static_cast<float>(clip.sample_rate);
    float phase = 0, smoothed = 0;
    uint32_t noise = seed;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        float t = static_cast<float>(i) / rate - l.delay;
        if (t < 0) continue;
        // Exponential sweep from the start to the end frequency over the clip.
        float share = clip.length > 0 ? clamp01(t / clip.length) : 0;
        // The sweep is even in pitch, not in hertz: from 400 to 100 the frequency at share 0.5 is
        // 400 * 0.25^0.5 = 200.
        float f = l.frequency_end > 0 ? l.frequency * std::pow(l.frequency_end / l.frequency, share)
                                      : l.frequency;
        // Phase is accumulated rather than computed as t * f, so a changing frequency causes no
        // jumps in the wave.
        phase += f / rate;
        // Attack and decay both count from the layer's start. At t = decay the second factor is
        // exp(-1.1), about 0.33.
        float env = (l.attack > 0 ? clamp01(t / l.attack) : 1.0f) * std::exp(-t / l.decay * 1.1f);
        float v = oscillator(l.wave, phase, noise);
        // A one-pole low-pass filter: at 1 the output equals the input, at 0.5 it moves half the
        // remaining way each sample. It applies to every wave, not just noise.
        smoothed += (v - smoothed) * l.lowpass;
        clip.samples[i] += smoothed * env * l.volume;
    }
}

// An FNV-1a hash of the name, made odd so that it is never 0.
uint32_t name_seed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h | 1u;
}

// Ends fade over 5 ms so that no clip starts or stops with a click.
void fade_edges(AudioClip& clip) {
    auto n = clip.samples.size();
    // At 44100 Hz this is 220 samples; the n / 2 limit takes over for very short clips, and an
    // empty clip gives 0, so the loop is skipped.
    auto fade = std::min(n / 2, static_cast<size_t>(clip.sample_rate / 200));
    for (size_t i = 0; i < fade; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(fade);
        // The last sample gets gain 0 and earlier ones rise towards 1.
        clip.samples[n - 1 - i] *= g;
    }
}

// The caller must size clip.samples first, as that size sets the final length. On failure the
// samples are left unchanged.
bool load_wav(const std::filesystem::path& file, AudioClip& clip, std::string& error) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &data, &bytes)) {
        error = std::string("cannot read ") + file.string() + ": " + SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1,
                          clip.sample_rate) < 0) {
        SDL_FreeWAV(data);
        error = std::string("cannot convert ") + file.string() + ": " + SDL_GetError();
        return false;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len *
    // len_mult, not just the source bytes.
    std::vector<Uint8> buffer(static_cast<size_t>(bytes) *
                              static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::copy(data, data + bytes, buffer.begin());
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("cannot convert ") + file.string() + ": " + SDL_GetError();
        return false;
    }
    const auto* f = reinterpret_cast<const float*>(buffer.data());
    // len_cvt is the converted length in bytes, hence the division.
    std::vector<float> decoded(f, f + static_cast<size_t>(cvt.len_cvt) / sizeof(float));
    // The asset list's length rules, so that timing matches headless runs.
    size_t wanted = clip.samples.size();
    // A longer recording is cut and a shorter one padded with silence: 30000 samples in a clip of
    // 44100 gain 14100 zeros.
    decoded.resize(wanted, 0.0f);
    clip.samples = std::move(decoded);
    return true;
}

}  // namespace

bool synthesise(const Json& recipe, AudioClip& clip, std::string& error) {
    if (!recipe.is_object()) {
        error = "a recipe must be an object";
        return false;
    }
    float pitch = recipe.value("pitch", 1.0f);
    // A recipe without "layers" is itself the single layer. The const reference keeps the
    // temporary list alive until the function ends.
    const Json& layers = recipe.contains("layers") ? recipe["layers"] : Json::array({recipe});
    if (!layers.is_array() || layers.empty()) {
        error = "\"layers\" must be a list of layers";
        return false;
    }
    // Zeroed because layers add to it. Half a second at 44100 Hz gives 22050 samples; a negative
    // length gives none.
    clip.samples.assign(
        static_cast<size_t>(std::max(clip.length, 0.0f) * static_cast<float>(clip.sample_rate)),
        0.0f);
    uint32_t seed = name_seed(clip.name);
    try {
        // Each layer gets the next seed, so two noise layers do not repeat the same sequence.
        for (const Json& l : layers) render_layer(read_layer(l, pitch), clip, seed++);
    } catch (const Json::exception& e) {
        error = e.what();
        // Earlier layers may already be mixed in when a later one throws, so the partial sound is
        // dropped.
        clip.samples.clear();
        return false;
    }
    fade_edges(clip);
    return true;
}

// Returns how many clips were filled. A missing file is no error and gives 0; a bad clip is logged
// and the rest still load.
int load_sounds(World& world, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return 0;
    Json data;
    try {
        data = read_json_file(file);
    } catch (const SceneError& e) {
        world.log().error(e.what());
        return 0;
    }
    const Json recipes = data.value("recipes", Json::object());
    const Json clips = data.value("clips", Json::object());
    int filled = 0;
    for (auto& item : clips.items()) {
        const std::string& name = item.key();
        const Json& entry = item.value();
        auto fail = [&](const std::string& why) {
            world.log().warning(file.string() + ": clip \"" + name + "\": " + why);
        };
        AudioClip* clip = world.assets().edit<AudioClip>(name);
        if (!clip) {
            fail("not in the asset list");
            continue;
        }
        std::string error;
        bool ok = false;
        if (!entry.is_object()) {
            error = "expected an object";
        } else if (entry.contains("file")) {
            std::string wav = entry.value("file", std::string());
            // Gives load_wav its target length, and leaves the clip silent at that length if the
            // file cannot be used.
            clip->samples.assign(
                static_cast<size_t>(clip->length * static_cast<float>(clip->sample_rate)), 0.0f);
            if (!valid_resource_name(wav)) error = "bad file name \"" + wav + "\"";
            else ok = load_wav(file.parent_path() / "sounds" / wav, *clip, error);
        } else {
            Json recipe = entry;
            if (entry.contains("recipe")) {
                std::string r = entry.value("recipe", std::string());
                if (!recipes.contains(r)) {
                    fail("unknown recipe \"" + r + "\"");
                    continue;
                }
                recipe = recipes[r];
                // Replaces the recipe's own pitch rather than multiplying it: 2 in the recipe and
                // 1.5 here play at 1.5. The entry's other keys are ignored once a recipe is named.
                if (entry.contains("pitch")) recipe["pitch"] = entry["pitch"];
            }
            ok = synthesise(recipe, *clip, error);
        }
        if (ok) ++filled;
        else fail(error);
    }
    return filled;
}

}  // namespace engine
