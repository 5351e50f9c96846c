// Recipe synthesis and WAV decoding for audio clips.
#include "platform/audio/sound_synth.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/core/scene_loader.h"
#include "platform/core/world.h"

namespace engine {

namespace {

// Ranges of the values that size a clip's samples, the work of rendering it or its level.
constexpr float max_clip_seconds = 60;
// Together with the length limit these rates bound memory: 60 s at 192000 samples per second is
// 11,520,000 floats, the most that size_samples will allocate.
constexpr int min_sample_rate = 8000;
constexpr int max_sample_rate = 192000;
constexpr size_t max_layers = 16;
// Applies to the value as written in the recipe, before pitch multiplies it; 20000 at pitch 10
// renders at 200000. A lower limit above zero also keeps the ratio taken for a sweep in
// render_layer free of division by zero.
constexpr float min_frequency = 1;
constexpr float max_frequency = 20000;
constexpr float min_pitch = 0.1f;
constexpr float max_pitch = 10;
// Loud enough for any layer; the most layers at the most volume still add up to finite samples.
constexpr float max_volume = 4;
// Still a real limit: a JSON number such as 1e300 fits a double but not a float, and read_number
// refuses it before the cast.
constexpr float any = std::numeric_limits<float>::max();

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// Six significant digits keep messages short; the value of `any` prints as 3.40282e+38.
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Reads the number `key` of `j` into `out` when it is there; false with a reason when it is not
// a number or lies outside lo to hi.
bool read_number(const Json& j, const char* key, float lo, float hi, float& out,
                 std::string& error) {
    auto it = j.find(key);
    // A missing key counts as success and leaves `out` alone, so whatever the caller put there
    // beforehand is the default.
    if (it == j.end()) return true;
    if (!it->is_number()) {
        error = quoted(key) + " must be a number";
        return false;
    }
    double v = it->get<double>();
    // Compared as a double, before narrowing, because casting a value past float range is
    // undefined. The negated form also refuses NaN, for which both comparisons are false.
    if (!(v >= lo && v <= hi)) {
        error = quoted(key) + " must be between " + number_text(lo) + " and " + number_text(hi) +
                ", not " + number_text(v);
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// Same contract as read_number: a missing key succeeds and keeps `out`, so a caller that needs the
// key must test for it first.
bool read_text(const Json& j, const char* key, std::string& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) {
        error = quoted(key) + " must be a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// One voice of a recipe. The initial values are the defaults for absent keys, so a layer written
// as {} is a 440 Hz sine at half volume.
struct Layer {
    std::string wave = "sine";
    float frequency = 440;
    float frequency_end = -1;  // below 0: no sweep
    // Seconds of linear rise from silence; 0 starts at full level.
    float attack = 0.005f;
    float decay = 0.2f;  // time for the level to fall to a third, seconds
    float delay = 0;
    float volume = 0.5f;
    float lowpass = 1;  // 1 leaves noise bright, towards 0 darker
};

// Fills one layer and brings it into the ranges render_layer relies on: positive frequency,
// non-zero decay, lowpass within 0.001 to 1.
bool read_layer(const Json& j, float pitch, Layer& l, std::string& error) {
    if (!j.is_object()) {
        error = "a layer must be an object";
        return false;
    }
    // The chain stops at the first bad key, so the error names that one. Times and lowpass accept
    // any float here because they are clamped below instead of refused.
    if (!read_text(j, "wave", l.wave, error) ||
        !read_number(j, "frequency", min_frequency, max_frequency, l.frequency, error) ||
        !read_number(j, "frequency_end", min_frequency, max_frequency, l.frequency_end, error) ||
        !read_number(j, "attack", -any, any, l.attack, error) ||
        !read_number(j, "decay", -any, any, l.decay, error) ||
        !read_number(j, "delay", -any, any, l.delay, error) ||
        !read_number(j, "volume", 0, max_volume, l.volume, error) ||
        !read_number(j, "lowpass", -any, any, l.lowpass, error))
        return false;
    // Both ends of a sweep are scaled alike, which keeps its interval: 440 to 880 at pitch 2
    // becomes 880 to 1760.
    l.frequency *= pitch;
    if (l.frequency_end > 0) l.frequency_end *= pitch;
    l.attack = std::max(l.attack, 0.0f);
    // render_layer divides by decay; zero would break the division and a negative value would make
    // the level grow instead of fall.
    l.decay = std::max(l.decay, 0.001f);
    l.delay = std::max(l.delay, 0.0f);
    // At 0 the filter would never leave silence, and above 1 it would overshoot its input.
    l.lowpass = clamp(l.lowpass, 0.001f, 1.0f);
    return true;
}

// Zeroed samples for the clip's listed length, once the length and rate are within range.
bool size_samples(AudioClip& clip, std::string& error) {
    // Written as a negation so that a NaN length is refused as well. A length of 0 passes and
    // gives a clip with no samples.
    if (!(clip.length >= 0 && clip.length <= max_clip_seconds)) {
        error = "length " + number_text(clip.length) + " s is outside 0 to " +
                number_text(max_clip_seconds) + " s";
        return false;
    }
    if (clip.sample_rate < min_sample_rate || clip.sample_rate > max_sample_rate) {
        error = "sample rate " + std::to_string(clip.sample_rate) + " is outside " +
                std::to_string(min_sample_rate) + " to " + std::to_string(max_sample_rate);
        return false;
    }
    // The product is cut to a whole count: 0.25 s at 44100 gives 11025 samples. They must start at
    // zero because render_layer adds to them.
    clip.samples.assign(static_cast<size_t>(clip.length * static_cast<float>(clip.sample_rate)),
                        0.0f);
    return true;
}

// Takes phase in cycles, not radians, and returns a level from -1 to 1. At phase 2.25 the wrapped
// position is 0.25: square gives 1, saw -0.5, triangle 0 and sine 1. A wave name that matches none
// of the tests gives a sine.
float oscillator(const std::string& wave, float phase, uint32_t& noise) {
    float p = phase - std::floor(phase);
    if (wave == "square") return p < 0.5f ? 1.0f : -1.0f;
    if (wave == "saw") return 2 * p - 1;
    if (wave == "triangle") return 4 * std::fabs(p - 0.5f) - 1;
    if (wave == "noise") {
        // A linear congruential step that relies on unsigned wrap-around. The state belongs to the
        // caller, so each call moves the sequence on.
        noise = noise * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly: 0 to 16777215 over 8388608, less
        // 1, runs from -1 to just under 1.
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1;
    }
    return std::sin(2 * pi * p);
}

// Mixes one layer into samples that size_samples has already laid out; the same layer, clip and
// seed give the same result.
void render_layer(const Layer& l, AudioClip& clip, uint32_t seed) {
    const float rate = static_cast<float>(clip.sample_rate);
    float phase = 0, smoothed = 0;
    uint32_t noise = seed;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        float t = static_cast<float>(i) / rate - l.delay;
        // Phase, filter and noise stand still until the delay has passed, so a delayed layer
        // begins its wave from the start. A delay beyond the clip's end adds nothing.
        if (t < 0) continue;
        // Exponential sweep from the start to the end frequency over the clip.
        float share = clip.length > 0 ? clamp01(t / clip.length) : 0;
        // Equal times cover equal ratios: with no delay, a sweep from 200 to 800 passes 400
        // halfway, not 500.
        float f = l.frequency_end > 0 ? l.frequency * std::pow(l.frequency_end / l.frequency, share)
                                      : l.frequency;
        // Phase is summed step by step instead of computed as frequency times time, so a changing
        // frequency bends the wave without jumps.
        phase += f / rate;
        // The fall runs from the layer's start, during the attack too. After `decay` seconds the
        // exponential is e^-1.1, about 0.33. Testing attack first avoids 0 / 0 at the first
        // sample.
        float env = (l.attack > 0 ? clamp01(t / l.attack) : 1.0f) * std::exp(-t / l.decay * 1.1f);
        float v = oscillator(l.wave, phase, noise);
        // One-pole low-pass: each sample moves the output by the fraction `lowpass` towards the
        // new value. It acts on every wave, not just noise.
        smoothed += (v - smoothed) * l.lowpass;
        // Layers add up with no limiting here, so the sum can go beyond -1 to 1.
        clip.samples[i] += smoothed * env * l.volume;
    }
}

// FNV-1a hash of the clip's name, so a clip's noise is the same in every run while clips of
// different names normally differ.
uint32_t name_seed(const std::string& name) {
    uint32_t h = 2166136261u;
    // The cast gives bytes above 127 the same hash whether char is signed or not.
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h | 1u;
}

// Ends fade over 5 ms so that no clip starts or stops with a click.
void fade_edges(AudioClip& clip) {
    auto n = clip.samples.size();
    // 5 ms is 220 samples at 44100; a clip shorter than twice that uses half its samples. An empty
    // clip gives 0 and skips the loop.
    auto fade = std::min(n / 2, static_cast<size_t>(clip.sample_rate / 200));
    for (size_t i = 0; i < fade; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(fade);
        clip.samples[n - 1 - i] *= g;
    }
}

// Decodes a WAV file to mono float samples at the clip's rate; `keep_length` holds them to the
// clip's listed length, otherwise the clip takes the file's own length (up to the longest clip).
bool load_wav(const std::filesystem::path& file, AudioClip& clip, std::string& error,
              bool keep_length = true) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &data, &bytes)) {
        error = std::string("cannot read ") + file.string() + ": " + SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    // Only a negative result is an error; 0 means the file already has the wanted format, and
    // SDL_ConvertAudio then just reports the length unchanged.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1,
                          clip.sample_rate) < 0) {
        SDL_FreeWAV(data);
        error = std::string("cannot convert ") + file.string() + ": " + SDL_GetError();
        return false;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate stage, which is
    // len_mult times the input.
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
    // len_cvt is the byte count after conversion; the rest of the buffer is scratch space and must
    // not be read as samples.
    std::vector<float> decoded(f, f + static_cast<size_t>(cvt.len_cvt) / sizeof(float));
    // The asset list's length rules, so that timing matches headless runs.
    size_t longest = static_cast<size_t>(max_clip_seconds * static_cast<float>(clip.sample_rate));
    if (!keep_length && decoded.size() > longest) {
        error = file.string() + " is longer than " + number_text(max_clip_seconds) + " s";
        return false;
    }
    // With keep_length the size comes from clip.samples, so size_samples must have run before. For
    // a clip of 44100 samples, a file of 17640 is padded with silence and one of 88200 is cut.
    size_t wanted = keep_length ? clip.samples.size() : decoded.size();
    decoded.resize(wanted, 0.0f);
    if (!keep_length)
        clip.length = static_cast<float>(wanted) / static_cast<float>(clip.sample_rate);
    clip.samples = std::move(decoded);
    return true;
}

}  // namespace

bool decode_wav_file(const std::filesystem::path& file, AudioClip& clip, std::string& error) {
    clip.samples.clear();
    return load_wav(file, clip, error, false);
}

bool synthesise(const Json& recipe, AudioClip& clip, std::string& error) {
    clip.samples.clear();
    if (!recipe.is_object()) {
        error = "a recipe must be an object";
        return false;
    }
    float pitch = 1;
    if (!read_number(recipe, "pitch", min_pitch, max_pitch, pitch, error)) return false;
    // A recipe without "layers" is itself the single layer. The conditional yields a copy, which
    // the reference keeps alive until the function ends.
    const Json& layers = recipe.contains("layers") ? recipe["layers"] : Json::array({recipe});
    if (!layers.is_array() || layers.empty()) {
        error = "\"layers\" must be a list of layers";
        return false;
    }
    if (layers.size() > max_layers) {
        error = "\"layers\" may hold at most " + std::to_string(max_layers) + " layers, not " +
                std::to_string(layers.size());
        return false;
    }
    // Every layer is read before any is rendered, so that a bad one leaves the clip silent.
    std::vector<Layer> read(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!read_layer(layers[i], pitch, read[i], error)) {
            error = "layer " + std::to_string(i + 1) + ": " + error;
            return false;
        }
    }
    if (!size_samples(clip, error)) return false;
    // Consecutive seeds give two noise layers of one clip different sequences.
    uint32_t seed = name_seed(clip.name);
    for (const Layer& l : read) render_layer(l, clip, seed++);
    // Runs once on the finished mix; calling it per layer would fade the earlier layers again.
    fade_edges(clip);
    return true;
}

namespace {

// Fills one clip from its entry in the sounds file; false with a reason, the clip then silent.
bool fill_clip(const Json& entry, const Json& recipes, const std::filesystem::path& file,
               AudioClip& clip, std::string& error) {
    if (!entry.is_object()) {
        error = "expected an object";
        return false;
    }
    // "file" takes precedence: when it is present, "recipe", "layers" and "pitch" are not looked
    // at.
    if (entry.contains("file")) {
        std::string wav;
        if (!read_text(entry, "file", wav, error)) return false;
        if (!valid_resource_name(wav)) {
            error = "bad file name \"" + wav + "\"";
            return false;
        }
        // Sizing comes first because load_wav fits the decoded sound to the number of samples
        // already there.
        return size_samples(clip, error) &&
               load_wav(file.parent_path() / "sounds" / wav, clip, error);
    }
    if (!entry.contains("recipe")) return synthesise(entry, clip, error);
    std::string name;
    if (!read_text(entry, "recipe", name, error)) return false;
    if (!recipes.contains(name)) {
        error = "unknown recipe \"" + name + "\"";
        return false;
    }
    // A copy, so that this clip's pitch does not reach other clips using the same recipe.
    Json recipe = recipes[name];
    if (entry.contains("pitch")) {
        float pitch = 1;
        if (!read_number(entry, "pitch", min_pitch, max_pitch, pitch, error)) return false;
        // The clip's pitch replaces the recipe's own and is not multiplied with it. A recipe that
        // is no object is left for synthesise to refuse.
        if (recipe.is_object()) recipe["pitch"] = entry["pitch"];
    }
    return synthesise(recipe, clip, error);
}

}  // namespace

int fill_sound_clips(World& world, const Json& sounds, const std::filesystem::path& file) {
    auto warn = [&](const std::string& why) { world.log().warning(file.string() + ": " + why); };
    if (!sounds.is_object()) {
        warn("a sounds file must be an object");
        return 0;
    }
    Json recipes = sounds.value("recipes", Json::object());
    if (!recipes.is_object()) {
        warn("\"recipes\" must be an object of named recipes");
        // Carries on with no recipes, so clips with their own layers or WAV file are still filled.
        recipes = Json::object();
    }
    const Json& clips = sounds.contains("clips") ? sounds["clips"] : Json::object();
    if (!clips.is_object()) {
        warn("\"clips\" must be an object of named clips");
        return 0;
    }
    int filled = 0;
    for (const auto& [name, entry] : clips.items()) {
        AudioClip* clip = world.assets().edit<AudioClip>(name);
        if (!clip) {
            warn("clip \"" + name + "\": not in the asset list");
            continue;
        }
        std::string error;
        if (fill_clip(entry, recipes, file, *clip, error)) {
            ++filled;
        } else {
            // A WAV that fails to load leaves the zeroed samples from size_samples behind;
            // clearing them makes every failed clip empty alike.
            clip->samples.clear();
            warn("clip \"" + name + "\": " + error);
        }
    }
    return filled;
}

int load_sounds(World& world, const std::filesystem::path& file) {
    std::error_code ec;
    // A missing sounds file is no problem and logs nothing. The error_code overload keeps a failed
    // lookup from throwing; it also counts as missing.
    if (!std::filesystem::exists(file, ec)) return 0;
    try {
        return fill_sound_clips(world, read_json_file(file), file);
    } catch (const SceneError& e) {
        world.log().error(e.what());
        return 0;
    }
}

}  // namespace engine
