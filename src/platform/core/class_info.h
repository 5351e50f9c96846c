// The registration table of a component class: its fields (name, type, scene or own, in
// declaration order) and its message and timed-call handlers by name. The same table drives scene
// loading, template copies, the scenario runner's get/set and the debug inspector.
#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/message_table.h"
#include "platform/core/object.h"

namespace engine {

using Json = nlohmann::json;

enum class FieldKind { scene, own };

// A value that does not fit its field; the loader adds the file and object path.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What reading a field needs from its surroundings: objects by path, templates, assets.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual Entity* object_at(const std::string& path) = 0;
    virtual Entity* template_named(const std::string& name) = 0;
    virtual const Asset* asset_named(AssetKind kind, const std::string& name) = 0;
};

// Maps originals to their copies while a template is copied.
struct CopyMap {
    std::unordered_map<const Object*, Object*> map;
    template <class T>
    T* remap(T* original) const {
        if (!original) return nullptr;
        auto it = map.find(original);
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

// A UI element's binding of an event to a handler of a component on a target object.
struct HandlerBinding {
    Ref<Entity> target;
    std::string handler;
    bool operator==(const HandlerBinding&) const = default;
};

template <class T, class = void>
struct FieldCodec;

std::string json_kind(const Json& j);
std::string object_reference_json(const Entity* object);

#define ENGINE_SIMPLE_CODEC(Type, Name, Check, Convert)                               \
    template <>                                                                       \
    struct FieldCodec<Type> {                                                         \
        static std::string type_name() { return Name; }                               \
        static void read(const Json& j, Type& out, FieldReader&) {                    \
            if (!(Check)) throw FieldError("expected " Name ", got " + json_kind(j)); \
            out = Convert;                                                            \
        }                                                                             \
        static Json write(const Type& v) { return v; }                                \
        static void copy(const Type& from, Type& to, const CopyMap&) { to = from; }   \
    };

ENGINE_SIMPLE_CODEC(bool, "bool", j.is_boolean(), j.get<bool>())
ENGINE_SIMPLE_CODEC(std::string, "string", j.is_string(), j.get<std::string>())
#undef ENGINE_SIMPLE_CODEC

// A JSON number as a float; empty when it is not a number or lies past float range, since the
// cast would be undefined.
std::optional<float> json_float(const Json& j);
// The same, with a number too large for a float an error rather than an infinity.
float json_to_float(const Json& j);

template <>
struct FieldCodec<float> {
    static std::string type_name() { return "float"; }
    static void read(const Json& j, float& out, FieldReader&) {
        if (!j.is_number()) throw FieldError("expected float, got " + json_kind(j));
        out = json_to_float(j);
    }
    static Json write(const float& v) { return v; }
    static void copy(const float& from, float& to, const CopyMap&) { to = from; }
};

template <>
struct FieldCodec<int> {
    static std::string type_name() { return "int"; }
    static void read(const Json& j, int& out, FieldReader&);
    static Json write(const int& v) { return v; }
    static void copy(const int& from, int& to, const CopyMap&) { to = from; }
};

template <>
struct FieldCodec<Vec3> {
    static std::string type_name() { return "vector"; }
    static void read(const Json& j, Vec3& out, FieldReader&);
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static void copy(const Vec3& from, Vec3& to, const CopyMap&) { to = from; }
};

template <>
struct FieldCodec<Quat> {
    static std::string type_name() { return "quaternion"; }
    // Euler angles in degrees [x, y, z], or [x, y, z, w] components.
    static void read(const Json& j, Quat& out, FieldReader&);
    static Json write(const Quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }
    static void copy(const Quat& from, Quat& to, const CopyMap&) { to = from; }
};

template <>
struct FieldCodec<Color> {
    static std::string type_name() { return "color"; }
    static void read(const Json& j, Color& out, FieldReader&);
    static Json write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void copy(const Color& from, Color& to, const CopyMap&) { to = from; }
};

Entity* read_object_reference(const Json& j, FieldReader& reader);

template <>
struct FieldCodec<Ref<Entity>> {
    static std::string type_name() { return "object reference"; }
    // A path inside the file ("Level/Player"), {"template": name}, or null.
    static void read(const Json& j, Ref<Entity>& out, FieldReader& reader) {
        out = read_object_reference(j, reader);
    }
    static Json write(const Ref<Entity>& v) { return object_reference_json(v.get()); }
    static void copy(const Ref<Entity>& from, Ref<Entity>& to, const CopyMap& map) {
        to = map.remap(from.get());
    }
};

template <class T>
std::string component_label() {
    if constexpr (requires { T::class_label; }) return T::class_label;
    else return "component";
}

// A reference to a component: the path of its object; the object's first component of the type.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string type_name() { return "reference to " + component_label<T>(); }
    static void read(const Json& j, Ref<T>& out, FieldReader& reader) {
        Entity* object = read_object_reference(j, reader);
        if (!object) {
            out = nullptr;
            return;
        }
        T* component = object->find_component<T>();
        if (!component) {
            throw FieldError("object \"" + object->path() + "\" has no " + component_label<T>());
        }
        out = component;
    }
    static Json write(const Ref<T>& v) { return object_reference_json(v ? &v->entity() : nullptr); }
    static void copy(const Ref<T>& from, Ref<T>& to, const CopyMap& map) {
        to = map.remap(from.get());
    }
};

// Assets live as long as the world, so fields hold plain pointers to them.
template <class T>
struct FieldCodec<const T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static std::string type_name() { return asset_kind_name(T::kind); }
    static void read(const Json& j, const T*& out, FieldReader& reader) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_string())
            throw FieldError("expected " + type_name() + " name, got " + json_kind(j));
        const Asset* asset = reader.asset_named(T::kind, j.get<std::string>());
        if (!asset)
            throw FieldError("unknown " + type_name() + " \"" + j.get<std::string>() + "\"");
        out = static_cast<const T*>(asset);
    }
    static Json write(const T* v) { return v ? Json(v->name) : Json(nullptr); }
    static void copy(const T* from, const T*& to, const CopyMap&) { to = from; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string type_name() { return "list of " + FieldCodec<T>::type_name(); }
    static void read(const Json& j, std::vector<T>& out, FieldReader& reader) {
        if (!j.is_array()) throw FieldError("expected " + type_name() + ", got " + json_kind(j));
        std::vector<T> values(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(j[i], values[i], reader);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        out = std::move(values);
    }
    static Json write(const std::vector<T>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::write(e));
        return out;
    }
    static void copy(const std::vector<T>& from, std::vector<T>& to, const CopyMap& map) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldCodec<T>::copy(from[i], to[i], map);
    }
};

template <>
struct FieldCodec<HandlerBinding> {
    static std::string type_name() { return "handler binding"; }
    // {"target": path, "handler": name}
    static void read(const Json& j, HandlerBinding& out, FieldReader& reader);
    static Json write(const HandlerBinding& b);
    static void copy(const HandlerBinding& from, HandlerBinding& to, const CopyMap& map) {
        to.target = map.remap(from.target.get());
        to.handler = from.handler;
    }
};

// The values a number field accepts, both ends included.
struct FieldRange {
    double min;
    double max;
};

struct FieldInfo {
    std::string name;
    std::string type_name;
    FieldKind kind;
    // Allowed values of a number, or of each number in a list or vector; given where a value
    // sizes work or memory.
    std::optional<FieldRange> range;
    std::function<void(Component&, const Json&, FieldReader&)> decode;
    std::function<Json(const Component&)> write;
    std::function<void(const Component&, Component&, const CopyMap&)> copy;

    // Sets the field from JSON (scene files, template overrides, the scenario runner, the kit):
    // a value outside the range is a FieldError naming the range, and leaves the field as it was.
    void read(Component& c, const Json& j, FieldReader& reader) const;
};

struct HandlerInfo {
    std::string name;
    ArgType arg;
    // Converts the value to the handler's argument; false (with a reason) when it cannot.
    std::function<bool(Component&, const Value&, std::string& why)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    bool has_update = false;
    bool has_late_update = false;
    bool has_fixed_update = false;
    bool has_presentation_update = false;

    const FieldInfo* find_field(std::string_view field) const;
    const HandlerInfo* find_handler(std::string_view handler) const;
};

// Argument conversion for handlers: a float sent to an int handler is truncated toward zero and
// held to the int range (NaN gives 0).
bool value_to_arg(const Value& v, int& out);
bool value_to_arg(const Value& v, float& out);
bool value_to_arg(const Value& v, bool& out);
bool value_to_arg(const Value& v, std::string& out);
bool value_to_arg(const Value& v, Ref<Entity>& out);
template <class T>
bool value_to_arg(const Value& v, T& out) {
    if (const auto* any = std::get_if<std::any>(&v.data)) {
        if (const T* t = std::any_cast<T>(any)) {
            out = *t;
            return true;
        }
    }
    return false;
}

template <class A>
constexpr ArgType arg_type_of() {
    using T = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<T, int>) return ArgType::integer;
    else if constexpr (std::is_same_v<T, float>) return ArgType::floating;
    else if constexpr (std::is_same_v<T, bool>) return ArgType::boolean;
    else if constexpr (std::is_same_v<T, std::string>) return ArgType::string;
    else if constexpr (std::is_same_v<T, Ref<Entity>>) return ArgType::object;
    else return ArgType::custom;
}

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class F, class C>
    ClassBuilder& field(const char* name, F C::*member, FieldKind kind = FieldKind::scene) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.type_name = FieldCodec<F>::type_name();
        f.kind = kind;
        f.decode = [member](Component& c, const Json& j, FieldReader& r) {
            FieldCodec<F>::read(j, static_cast<T&>(c).*member, r);
        };
        f.write = [member](const Component& c) {
            return FieldCodec<F>::write(static_cast<const T&>(c).*member);
        };
        f.copy = [member](const Component& from, Component& to, const CopyMap& map) {
            FieldCodec<F>::copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member,
                                map);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class F, class C>
    ClassBuilder& own(const char* name, F C::*member) {
        return field(name, member, FieldKind::own);
    }
    // Limits the field declared last to values from `min` to `max`.
    ClassBuilder& range(double min, double max) {
        assert(!info_.fields.empty() && min <= max);
        info_.fields.back().range = FieldRange{min, max};
        return *this;
    }

    template <class C>
    ClassBuilder& handler(std::string_view name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.handlers.push_back(
            {std::string(name), ArgType::none, [fn](Component& c, const Value&, std::string&) {
                 (static_cast<T&>(c).*fn)();
                 return true;
             }});
        return *this;
    }
    template <class C, class A>
    ClassBuilder& handler(std::string_view name, void (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using Arg = std::remove_cvref_t<A>;
        constexpr ArgType type = arg_type_of<Arg>();
        info_.handlers.push_back(
            {std::string(name), type, [fn](Component& c, const Value& v, std::string& why) {
                 Arg arg{};
                 if (v.type() != ArgType::none && !value_to_arg(v, arg)) {
                     why = std::string("expects ") + arg_type_name(type) + ", got " + v.describe();
                     return false;
                 }
                 (static_cast<T&>(c).*fn)(arg);
                 return true;
             }});
        return *this;
    }

private:
    ClassInfo& info_;
};

class ClassRegistry {
public:
    template <class T>
    void add(std::string name) {
        auto info = std::make_unique<ClassInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->create = [] { return std::make_unique<T>(); };
        info->has_update = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
        info->has_late_update = !std::is_same_v<decltype(&T::late_update), void (Component::*)()>;
        info->has_fixed_update = !std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>;
        info->has_presentation_update =
            !std::is_same_v<decltype(&T::presentation_update), void (Component::*)()>;
        ClassBuilder<T> builder(*info);
        T::describe(builder);
        by_type_[info->type] = info.get();
        by_name_[info->name] = std::move(info);
        stamp_ = next_stamp();
    }
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    // The same by type, remembered per class until any registry adds a class, so that the
    // engine's per-frame lookups need not hash and compare type names.
    template <class T>
    const ClassInfo* find() const {
        thread_local uint64_t seen = 0;
        thread_local const ClassInfo* info = nullptr;
        if (seen != stamp_) {
            info = find(typeid(T));
            seen = stamp_;
        }
        return info;
    }
    template <class T>
    const ClassInfo& info_of() const {
        const ClassInfo* info = find(typeid(T));
        if (!info)
            throw std::logic_error(std::string("component class not registered: ") +
                                   typeid(T).name());
        return *info;
    }
    std::vector<const ClassInfo*> all() const;

    // The declared messages, filled with the classes; check_handlers() tests every handler of a
    // declared message against its declaration.
    MessageTable& messages() { return messages_; }
    const MessageTable& messages() const { return messages_; }
    std::vector<std::string> check_handlers() const { return messages_.check(*this); }

private:
    // Unique over every registry and every addition.
    static uint64_t next_stamp() {
        static std::atomic<uint64_t> counter{0};
        return ++counter;
    }
    uint64_t stamp_ = next_stamp();
    MessageTable messages_;
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> by_name_;
    std::unordered_map<std::type_index, const ClassInfo*> by_type_;
};

}  // namespace engine
