// The one optional argument a named message, timed call or UI binding carries.
#pragma once

#include <any>
#include <string>
#include <variant>

#include "platform/core/ref.h"

namespace engine {

class Entity;

enum class ArgType { none, integer, floating, boolean, string, object, custom };

const char* arg_type_name(ArgType type);

struct Value {
    // Custom payloads (a struct such as attack data) travel in std::any.
    std::variant<std::monostate, int, float, bool, std::string, Ref<Entity>, std::any> data;

    Value() = default;
    Value(int v) : data(v) {}
    Value(float v) : data(v) {}
    Value(double v) : data(static_cast<float>(v)) {}
    Value(bool v) : data(v) {}
    Value(const char* v) : data(std::string(v)) {}
    Value(std::string v) : data(std::move(v)) {}
    Value(Ref<Entity> v) : data(std::move(v)) {}
    Value(Entity* v) : data(Ref<Entity>(v)) {}
    template <class T>
    static Value custom(T payload) {
        Value v;
        v.data = std::any(std::move(payload));
        return v;
    }

    ArgType type() const { return static_cast<ArgType>(data.index()); }
    std::string describe() const;
};

}  // namespace engine
