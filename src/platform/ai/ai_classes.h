// The registry of state and trigger classes and the agent's lists of them as scene data. A list
// is read from JSON entries naming a class and a display name:
//   {"class": "Seek", "name": "Seek", "fields": {...}, "triggers": [
//       {"class": "WithinDistance", "name": "Close", "target": "Attack", "fields": {...}}]}
// An unknown class, key or field is a FieldError, which the loader reports with the file and
// the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ai/ai_state.h"
#include "platform/core/world.h"

namespace engine::ai {

// The world's state and trigger classes; engine::ai::install adds it with the stock classes,
// the game adds its own to it.
class AiClasses : public EngineSystem {
public:
    ClassRegistry& states() { return states_; }
    ClassRegistry& triggers() { return triggers_; }

    template <class T>
    void add_state(std::string name) {
        static_assert(std::is_base_of_v<AIState, T>);
        states_.add<T>(std::move(name));
    }
    template <class T>
    void add_trigger(std::string name) {
        static_assert(std::is_base_of_v<AITrigger, T>);
        triggers_.add<T>(std::move(name));
    }

private:
    ClassRegistry states_;
    ClassRegistry triggers_;
};

AiClasses& ai_classes(World& world);

// A list field that knows the component holding it, so that reading it finds the world's
// registry.
struct StateList {
    explicit StateList(Component* owner) : owner(owner) {}
    Component* owner;
    std::vector<std::unique_ptr<AIState>> items;
};

struct TriggerList {
    explicit TriggerList(Component* owner) : owner(owner) {}
    Component* owner;
    std::vector<std::unique_ptr<AITrigger>> items;
};

// Reading, writing and copying single entries (shared by both lists and the tests).
std::unique_ptr<AIState> read_state(const Json& entry, AiClasses& classes, FieldReader& reader);
std::unique_ptr<AITrigger> read_trigger(const Json& entry, AiClasses& classes, FieldReader& reader);
Json write_state(const AIState& state);
Json write_trigger(const AITrigger& trigger);
std::unique_ptr<AIState> copy_state(const AIState& state, const CopyMap& map);
std::unique_ptr<AITrigger> copy_trigger(const AITrigger& trigger, const CopyMap& map);

}  // namespace engine::ai

namespace engine {

template <>
struct FieldCodec<ai::StateList> {
    static std::string type_name() { return "list of AI states"; }
    static void read(const Json& j, ai::StateList& out, FieldReader& reader);
    static Json write(const ai::StateList& v);
    static void copy(const ai::StateList& from, ai::StateList& to, const CopyMap& map);
};

template <>
struct FieldCodec<ai::TriggerList> {
    static std::string type_name() { return "list of AI triggers"; }
    static void read(const Json& j, ai::TriggerList& out, FieldReader& reader);
    static Json write(const ai::TriggerList& v);
    static void copy(const ai::TriggerList& from, ai::TriggerList& to, const CopyMap& map);
};

}  // namespace engine
