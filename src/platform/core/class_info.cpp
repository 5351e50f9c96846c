// Field codecs, handler argument conversion and the class registry.
#include "platform/core/class_info.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/world.h"

namespace engine {

// Turns JSON into typed component fields, sent values into handler arguments, and names into
// registered classes, fields, handlers and assets. A field is read through FieldInfo::read, which
// checks the range and then runs the decoder that ends in a FieldCodec; what does not fit is
// thrown as a FieldError. Handler arguments report failure differently: value_to_arg returns false
// and the calling side words the reason from the type name and Value::describe. The find functions
// return null for what they do not know, and their results stay owned by the registry or class
// table.
const char* arg_type_name(ArgType type) {
    switch (type) {
        case ArgType::none: return "nothing";
        case ArgType::integer: return "int";
        case ArgType::floating: return "float";
        case ArgType::boolean: return "bool";
        case ArgType::string: return "string";
        case ArgType::object: return "object reference";
        case ArgType::custom: return "custom value";
    }
    return "?";
}

std::string Value::describe() const {
    switch (type()) {
        case ArgType::none: return "nothing";
        case ArgType::integer: return "int " + std::to_string(std::get<int>(data));
        case ArgType::floating: return "float " + std::to_string(std::get<float>(data));
        case ArgType::boolean: return std::get<bool>(data) ? "bool true" : "bool false";
        case ArgType::string: return "string \"" + std::get<std::string>(data) + "\"";
        case ArgType::object: {
            // A reference can hold no object, so the pointer is tested before its path is asked
            // for.
            Entity* o = std::get<Ref<Entity>>(data).get();
            return o ? "object \"" + o->path() + "\"" : "empty object reference";
        }
        case ArgType::custom: return "custom value";
    }
    return "?";
}

const char* asset_kind_name(AssetKind kind) {
    switch (kind) {
        case AssetKind::audio_clip: return "audio clip";
        case AssetKind::font: return "font";
        case AssetKind::material: return "material";
        case AssetKind::animation_clip: return "animation clip";
    }
    return "asset";
}

// Kind and name together form the key, so a font and a material may share a name. The typed find
// and edit rely on this when they cast the result without a check.
const Asset* AssetRegistry::find(AssetKind kind, const std::string& name) const {
    auto it = assets_.find({kind, name});
    return it == assets_.end() ? nullptr : it->second.get();
}

std::string json_kind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "a value";
    }
}

// Null is written as an empty string, which read_object_reference turns back into null.
std::string object_reference_json(const Entity* object) {
    return object ? object->path() : std::string();
}

std::optional<float> json_float(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    double v = j.get<double>();
    // The negated test refuses NaN and infinity along with numbers that are too large: 1e39 gives
    // no value, while 1e-60 passes and becomes 0.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(v);
}

// Throws for a non-number too, with the same range message, so callers test is_number first to
// give a fitting error.
float json_to_float(const Json& j) {
    if (std::optional<float> f = json_float(j)) return *f;
    throw FieldError(j.dump() + " is out of float range");
}

void FieldCodec<int>::read(const Json& j, int& out, FieldReader&) {
    // A number written with a fraction point is accepted when it is whole: 3.0 reads as 3, and 3.5
    // is refused.
    bool whole = j.is_number_integer() ||
                 (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>());
    if (!whole) throw FieldError("expected int, got " + json_kind(j));
    // A double holds every 32-bit int exactly, so the limits are compared without rounding, and
    // before a cast that would be undefined outside them.
    double v = j.get<double>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw FieldError(j.dump() + " is out of int range");
    out = static_cast<int>(v);
}

// Writes one float per list element and leaves the rest of `out` as it was, so callers preset
// defaults there. `out` needs room for max_count values. Callers pass a local array, so a bad
// element leaves the field itself unchanged.
static void read_floats(const Json& j, float* out, size_t min_count, size_t max_count,
                        const char* what) {
    if (!j.is_array() || j.size() < min_count || j.size() > max_count)
        throw FieldError(std::string("expected ") + what + ", got " + json_kind(j));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ": element " +
                                                std::to_string(i) + " is " + json_kind(j[i]));
        out[i] = json_to_float(j[i]);
    }
}

void FieldCodec<Vec3>::read(const Json& j, Vec3& out, FieldReader&) {
    float v[3];
    read_floats(j, v, 3, 3, "vector [x, y, z]");
    out = {v[0], v[1], v[2]};
}

void FieldCodec<Quat>::read(const Json& j, Quat& out, FieldReader&) {
    float v[4] = {0, 0, 0, 1};
    read_floats(j, v, 3, 4, "rotation [x, y, z] in degrees or [x, y, z, w]");
    // The number of elements picks the form: [0, 90, 0] is three angles in degrees, [0, 0, 0, 1]
    // the four components of a quaternion.
    out = j.size() == 3 ? Quat::euler(v[0], v[1], v[2]) : Quat{v[0], v[1], v[2], v[3]}.normalized();
}

void FieldCodec<Color>::read(const Json& j, Color& out, FieldReader&) {
    // Alpha stays 1 when only three numbers are given: [1, 0, 0] becomes (1, 0, 0, 1).
    float v[4] = {1, 1, 1, 1};
    read_floats(j, v, 3, 4, "color [r, g, b] or [r, g, b, a]");
    out = {v[0], v[1], v[2], v[3]};
}

// Null and the empty string both mean no object and are not errors. Paths and template names are
// resolved by the reader, so this works for any source of objects.
Entity* read_object_reference(const Json& j, FieldReader& reader) {
    if (j.is_null()) return nullptr;
    if (j.is_string()) {
        if (j.get<std::string>().empty()) return nullptr;
        return reader.object_at(j.get<std::string>());
    }
    // Exactly one key is allowed, so a template reference with extra keys ends in the error below.
    if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string())
        return reader.template_named(j["template"].get<std::string>());
    throw FieldError("expected an object path, {\"template\": name} or null, got " + json_kind(j));
}

void FieldCodec<HandlerBinding>::read(const Json& j, HandlerBinding& out, FieldReader& reader) {
    // The order matters: indexing a const JSON object by a missing key is undefined, so contains
    // must be tested first.
    if (!j.is_object() || !j.contains("target") || !j.contains("handler") ||
        !j["handler"].is_string())
        throw FieldError("expected {\"target\": path, \"handler\": name}");
    Entity* target = read_object_reference(j["target"], reader);
    std::string handler = j["handler"].get<std::string>();
    // A plain object reference may be null, but a binding must have something to call.
    if (!target) throw FieldError("handler binding without a target");
    bool found = false;
    // The handler may be on any component of the target, so those components must already exist
    // when the binding is read. Its argument type is not compared here.
    for (const auto& c : target->components()) found = found || c->class_info().find_handler(handler);
    if (!found)
        throw FieldError("no handler \"" + handler + "\" on \"" + target->path() + "\"");
    // Assigned after all checks, so a refused binding leaves `out` as it was.
    out.target = target;
    out.handler = std::move(handler);
}

Json FieldCodec<HandlerBinding>::write(const HandlerBinding& b) {
    return Json{{"target", object_reference_json(b.target.get())}, {"handler", b.handler}};
}

// The widest of the conversions: it takes whole numbers, floats and bools. A value of kind none is
// refused by all of these overloads; ClassBuilder's handlers handle it beforehand by passing a
// default argument.
bool value_to_arg(const Value& v, int& out) {
    switch (v.type()) {
        case ArgType::integer: out = std::get<int>(v.data); return true;
        // Truncation toward zero, as the game's handlers of whole numbers expect.
        case ArgType::floating: out = saturate_to_int(std::get<float>(v.data)); return true;
        case ArgType::boolean: out = std::get<bool>(v.data) ? 1 : 0; return true;
        default: return false;
    }
}

// Bools are refused here, unlike for int. Whole numbers beyond 16777216 may be rounded, as a float
// has 24 bits of precision.
bool value_to_arg(const Value& v, float& out) {
    switch (v.type()) {
        case ArgType::integer: out = static_cast<float>(std::get<int>(v.data)); return true;
        case ArgType::floating: out = std::get<float>(v.data); return true;
        default: return false;
    }
}

bool value_to_arg(const Value& v, bool& out) {
    if (v.type() != ArgType::boolean) return false;
    out = std::get<bool>(v.data);
    return true;
}

bool value_to_arg(const Value& v, std::string& out) {
    if (v.type() != ArgType::string) return false;
    out = std::get<std::string>(v.data);
    return true;
}

// An empty reference converts successfully, so a handler taking an object can receive null.
bool value_to_arg(const Value& v, Ref<Entity>& out) {
    if (v.type() != ArgType::object) return false;
    out = std::get<Ref<Entity>>(v.data);
    return true;
}

namespace {

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Every number of the value, those inside lists and vectors too, must lie within the range.
void check_range(const Json& j, const FieldRange& range) {
    if (j.is_array()) {
        // Descends to any depth: with a range of 0 to 100, [[1, 2, 3], [4, 5, 600]] is refused
        // because of 600.
        for (const Json& element : j) check_range(element, range);
        return;
    }
    // Other kinds pass, leaving the decoder to report the wrong type in its own words.
    if (!j.is_number()) return;
    double v = j.get<double>();
    if (v < range.min || v > range.max) {
        throw FieldError(j.dump() + " is outside the allowed range " + number_text(range.min) +
                         " to " + number_text(range.max));
    }
}

}  // namespace

// Without a range the value goes straight to the decoder. A FieldError from either step passes on
// to the caller.
void FieldInfo::read(Component& c, const Json& j, FieldReader& reader) const {
    // Checked before decoding, so that a refused value changes nothing.
    if (range) check_range(j, *range);
    decode(c, j, reader);
}

// Searches in declaration order, so the first of two equal names wins. The pointer refers into the
// vector and is valid only until fields are added.
const FieldInfo* ClassInfo::find_field(std::string_view field) const {
    for (const auto& f : fields) {
        if (f.name == field) return &f;
    }
    return nullptr;
}

const HandlerInfo* ClassInfo::find_handler(std::string_view handler) const {
    for (const auto& h : handlers) {
        if (h.name == handler) return &h;
    }
    return nullptr;
}

// The map compares with std::less<>, so a string_view is looked up without building a string.
const ClassInfo* ClassRegistry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

// by_type_ holds plain pointers to the entries that by_name_ owns.
const ClassInfo* ClassRegistry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

// The list is in name order, as the map keeps it, not in order of registration.
std::vector<const ClassInfo*> ClassRegistry::all() const {
    std::vector<const ClassInfo*> out;
    for (const auto& [name, info] : by_name_) out.push_back(info.get());
    return out;
}

}  // namespace engine
