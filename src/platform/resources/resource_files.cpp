// Readers of the material, sound and physics-material files.
#include "platform/resources/resource_files.h"

#include <cmath>
#include <initializer_list>

#include "platform/audio/sound_synth.h"
#include "platform/resources/resources.h"

namespace engine {

namespace {

// Fills materials, sound clips and physics materials from parsed JSON, stopping at the first
// problem with a message in `error`. The two material readers first pass the object through
// only_keys, so a misspelt key is reported, then hand each value to a small checker that writes
// its target only when the value passes. The sound reader checks the length itself and leaves the
// rest to synthesise. Absent optional keys leave the target's defaults in place. A failing reader
// may already have set some fields of `out`, so the caller must drop that object when false comes
// back.
bool only_keys(const Json& data, std::initializer_list<const char*> keys, std::string& error) {
    if (!data.is_object()) {
        error = "must be a JSON object";
        return false;
    }
    for (auto& [key, value] : data.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) {
            error = "unknown key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// The isfinite test is needed because NaN compares false against both bounds and would otherwise
// pass. The bounds themselves are allowed, and `out` keeps its value on refusal.
bool number(const Json& j, const std::string& key, float lo, float hi, float& out,
            std::string& error) {
    std::optional<float> f = json_float(j);
    if (!f || !std::isfinite(*f) || *f < lo || *f > hi) {
        error = "\"" + key + "\" must be a number from " + std::to_string(lo) + " to " +
                std::to_string(hi);
        return false;
    }
    out = *f;
    return true;
}

// Colours may be brighter than 1 (emission), never negative or endless.
bool color(const Json& j, const std::string& key, Color& out, std::string& error) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) {
        error = "\"" + key + "\" must be [r, g, b] or [r, g, b, a]";
        return false;
    }
    // Alpha starts at 1, so [1, 0.5, 0] becomes (1, 0.5, 0, 1); a fourth element replaces it. The
    // size check above keeps the loop inside `c`.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!number(j[i], key, 0, 1e4f, c[i], error)) return false;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// An absent key counts as success and leaves `out` alone; only a value of the wrong type fails.
bool text(const Json& data, const char* key, std::string& out, std::string& error) {
    if (!data.contains(key)) return true;
    if (!data[key].is_string()) {
        error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    out = data[key].get<std::string>();
    return true;
}

bool combine_mode(const std::string& mode) {
    return mode == "average" || mode == "minimum" || mode == "maximum" || mode == "multiply";
}

}  // namespace

bool read_material_json(const Json& data, Material& out, std::string& error) {
    if (!only_keys(data, {"color", "texture", "emission", "floats", "colors"}, error)) return false;
    if (data.contains("color") && !color(data["color"], "color", out.color, error)) return false;
    if (!text(data, "texture", out.texture, error)) return false;
    if (!out.texture.empty() && !valid_resource_path(out.texture)) {
        error = "bad texture name";
        return false;
    }
    // Both sections must be objects before either is walked, since items() would also iterate over
    // an array, with its indices as keys.
    for (const char* section : {"floats", "colors"}) {
        if (!data.contains(section)) continue;
        if (!data[section].is_object()) {
            error = std::string("\"") + section + "\" must be an object";
            return false;
        }
    }
    if (data.contains("floats")) {
        for (auto& [key, value] : data["floats"].items()) {
            float f = 0;
            if (!number(value, key, -1e6f, 1e6f, f, error)) return false;
            out.floats[key] = f;
        }
    }
    if (data.contains("colors")) {
        for (auto& [key, value] : data["colors"].items()) {
            Color c;
            if (!color(value, key, c, error)) return false;
            out.colors[key] = c;
        }
    }
    // Runs after "colors", so if both set the emission property, the value given here replaces the
    // earlier one.
    if (data.contains("emission")) {
        Color c;
        if (!color(data["emission"], "emission", c, error)) return false;
        out.colors[emission_color_property] = c;
    }
    return true;
}

bool read_audio_json(const Json& data, AudioClip& out, std::string& error) {
    if (!data.is_object() || !data.contains("length")) {
        error = "a sound needs \"length\" in seconds";
        return false;
    }
    // The length has to be in the clip before synthesise runs, which sizes the sample buffer from
    // it.
    if (!number(data["length"], "length", 0, 600, out.length, error)) return false;
    // A copy, because `data` is const and the recipe is passed on without "length".
    Json recipe = data;
    recipe.erase("length");
    return synthesise(recipe, out, error);
}

bool read_physic_material_json(const Json& data, PhysicMaterial& out, std::string& error) {
    if (!only_keys(data,
                   {"dynamic_friction", "static_friction", "bounciness", "friction_combine",
                    "bounce_combine"},
                   error))
        return false;
    if (data.contains("dynamic_friction") &&
        !number(data["dynamic_friction"], "dynamic_friction", 0, 1e3f, out.dynamic_friction, error))
        return false;
    if (data.contains("static_friction") &&
        !number(data["static_friction"], "static_friction", 0, 1e3f, out.static_friction, error))
        return false;
    if (data.contains("bounciness") &&
        !number(data["bounciness"], "bounciness", 0, 1, out.bounciness, error))
        return false;
    if (!text(data, "friction_combine", out.friction_combine, error) ||
        !text(data, "bounce_combine", out.bounce_combine, error))
        return false;
    // Tests the resulting fields rather than the keys, so on a fresh PhysicMaterial a mode left
    // out passes with its default, "average".
    if (!combine_mode(out.friction_combine) || !combine_mode(out.bounce_combine)) {
        error = "a combine mode must be \"average\", \"minimum\", \"maximum\" or \"multiply\"";
        return false;
    }
    return true;
}

}  // namespace engine
