// The JSON formats of the resource folders other than templates: materials, sound recipes and
// physics materials. Each reader checks every key and value and reports the first problem.
#pragma once

#include <string>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"

namespace engine {

struct PhysicMaterial;

// {"color": [r,g,b(,a)], "texture": name, "emission": [r,g,b(,a)], "floats": {name: number},
//  "colors": {name: [r,g,b(,a)]}}; "emission" is the colour property "_EmissionColor".
bool read_material_json(const Json& data, Material& out, std::string& error);
// {"length": seconds, then a sound recipe: "layers" or one layer's keys, "pitch"}.
bool read_audio_json(const Json& data, AudioClip& out, std::string& error);
// {"dynamic_friction", "static_friction", "bounciness": numbers, "friction_combine",
//  "bounce_combine": "average" | "minimum" | "maximum" | "multiply"}.
bool read_physic_material_json(const Json& data, PhysicMaterial& out, std::string& error);

}  // namespace engine
