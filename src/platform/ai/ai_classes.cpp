// State and trigger entries read from, written to and copied between agents.
#include "platform/ai/ai_classes.h"

#include <initializer_list>

namespace engine::ai {

// Turns JSON entries into live states and triggers, writes them back and copies them from one list
// to another. Reading looks the class name up in the world's AiClasses, makes the object, stores
// its ClassInfo in ai_class and then fills the fields through it. Writing and copying go by that
// stored pointer and need no registry, so ai_class has to be set on every object in a list. A bad
// entry throws a FieldError, and the levels it passes on the way out put their own place in front
// of the message.
AiClasses& ai_classes(World& world) {
    AiClasses* classes = world.system<AiClasses>();
    if (!classes) throw FieldError("the AI service is not installed in this world");
    return *classes;
}

namespace {

// The allowed list depends on the kind of entry: "triggers" passes for a state and is refused for
// a trigger, and "target" the other way round.
void check_keys(const Json& entry, std::initializer_list<const char*> allowed,
                const std::string& what) {
    for (auto& [key, value] : entry.items()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) throw FieldError(what + ": unknown key \"" + key + "\"");
    }
}

// A missing key and an empty string give the same result, which the readers replace with the
// default name when the key is "name". A null value is present but no string, so it is refused.
std::string text_key(const Json& entry, const char* key, const std::string& what) {
    if (!entry.contains(key)) return {};
    if (!entry[key].is_string()) throw FieldError(what + ": \"" + key + "\" must be a string");
    return entry[key].get<std::string>();
}

// The class an entry names, checked before anything is made.
const ClassInfo& entry_class(const Json& entry, const ClassRegistry& registry, const char* kind) {
    if (!entry.is_object() || !entry.contains("class") || !entry["class"].is_string())
        throw FieldError(std::string("a ") + kind + " entry needs a \"class\" name");
    std::string name = entry["class"].get<std::string>();
    const ClassInfo* info = registry.find(name);
    if (!info) throw FieldError(std::string("unknown ") + kind + " class \"" + name + "\"");
    return *info;
}

// Fields the entry leaves out keep the values the object was made with.
void read_fields(Component& target, const ClassInfo& info, const Json& entry, FieldReader& reader,
                 const std::string& what) {
    if (!entry.contains("fields")) return;
    const Json& fields = entry["fields"];
    if (!fields.is_object()) throw FieldError(what + ": \"fields\" must be an object");
    for (auto& [name, value] : fields.items()) {
        const FieldInfo* field = info.find_field(name);
        if (!field) throw FieldError(what + ": unknown field \"" + name + "\"");
        try {
            field->read(target, value, reader);
        } catch (const std::exception& e) {
            // Turning any standard exception into a FieldError lets the catch clauses further out,
            // which take FieldError only, still add their prefix.
            throw FieldError(what + "." + name + ": " + e.what());
        }
    }
}

Json write_fields(const Component& source, const ClassInfo& info) {
    Json fields = Json::object();
    for (const FieldInfo& f : info.fields) {
        // Saved data carries scene fields alone, while copy_fields takes every field whatever its
        // kind.
        if (f.kind == FieldKind::scene) fields[f.name] = f.write(source);
    }
    return fields;
}

void copy_fields(const Component& from, Component& to, const ClassInfo& info, const CopyMap& map) {
    for (const FieldInfo& f : info.fields) f.copy(from, to, map);
}

template <class T>
std::unique_ptr<T> make(const ClassInfo& info) {
    // The cast is unchecked; it relies on add_state and add_trigger accepting only classes derived
    // from the matching base.
    return std::unique_ptr<T>(static_cast<T*>(info.create().release()));
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::unique_ptr<AITrigger> read_trigger(const Json& entry, AiClasses& classes,
                                        FieldReader& reader) {
    const ClassInfo& info = entry_class(entry, classes.triggers(), "trigger");
    std::string what = "trigger " + in_quotes(info.name);
    check_keys(entry, {"class", "name", "target", "fields"}, what);
    auto trigger = make<AITrigger>(info);
    // This points at the registry's own entry, which has to stay in place as long as the trigger
    // lives.
    trigger->ai_class = &info;
    trigger->name = text_key(entry, "name", what);
    // default_name runs before the fields are read, so it sees the values the object was made with
    // and not the entry's.
    if (trigger->name.empty()) trigger->name = trigger->default_name();
    trigger->target = text_key(entry, "target", what);
    read_fields(*trigger, info, entry, reader, what);
    return trigger;
}

std::unique_ptr<AIState> read_state(const Json& entry, AiClasses& classes, FieldReader& reader) {
    const ClassInfo& info = entry_class(entry, classes.states(), "state");
    std::string what = "state " + in_quotes(info.name);
    check_keys(entry, {"class", "name", "fields", "triggers"}, what);
    auto state = make<AIState>(info);
    state->ai_class = &info;
    state->name = text_key(entry, "name", what);
    if (state->name.empty()) state->name = state->default_name();
    // From here on messages carry the display name instead of the class name, which tells two
    // states of one class apart.
    what = "state " + in_quotes(state->name);
    read_fields(*state, info, entry, reader, what);
    if (entry.contains("triggers")) {
        const Json& list = entry["triggers"];
        if (!list.is_array()) throw FieldError(what + ": \"triggers\" must be a list");
        for (const Json& t : list) {
            try {
                // List order is kept, which matters because the agent takes the first trigger that
                // fires. If one is refused, the half-built state is freed as the exception leaves.
                state->triggers.push_back(read_trigger(t, classes, reader));
            } catch (const FieldError& e) {
                throw FieldError(what + ": " + e.what());
            }
        }
    }
    return state;
}

// The keys are those read_trigger allows, so the result can be read back. The name is written even
// when it came from default_name.
Json write_trigger(const AITrigger& trigger) {
    return Json{{"class", trigger.ai_class->name},
                {"name", trigger.name},
                {"target", trigger.target},
                {"fields", write_fields(trigger, *trigger.ai_class)}};
}

Json write_state(const AIState& state) {
    Json triggers = Json::array();
    for (const auto& t : state.triggers) triggers.push_back(write_trigger(*t));
    return Json{{"class", state.ai_class->name},
                {"name", state.name},
                {"fields", write_fields(state, *state.ai_class)},
                {"triggers", triggers}};
}

std::unique_ptr<AITrigger> copy_trigger(const AITrigger& trigger, const CopyMap& map) {
    auto copy = make<AITrigger>(*trigger.ai_class);
    copy->ai_class = trigger.ai_class;
    copy->name = trigger.name;
    copy->target = trigger.target;
    copy_fields(trigger, *copy, *trigger.ai_class, map);
    return copy;
}

std::unique_ptr<AIState> copy_state(const AIState& state, const CopyMap& map) {
    auto copy = make<AIState>(*state.ai_class);
    copy->ai_class = state.ai_class;
    copy->name = state.name;
    // The trigger list is not a described field, so this leaves it empty and the loop below has to
    // copy the triggers one by one.
    copy_fields(state, *copy, *state.ai_class, map);
    for (const auto& t : state.triggers) copy->triggers.push_back(copy_trigger(*t, map));
    return copy;
}

}  // namespace engine::ai

namespace engine {

namespace {

// Every entry is read before the list changes, so a refused list leaves the old one.
template <class List, class ReadOne>
void read_list(const Json& j, List& out, const char* kind, ReadOne read_one) {
    if (!j.is_array())
        throw FieldError(std::string("expected a list of AI ") + kind + ", got " + json_kind(j));
    decltype(out.items) items;
    for (size_t i = 0; i < j.size(); ++i) {
        try {
            items.push_back(read_one(j[i]));
        } catch (const FieldError& e) {
            // Positions count from 0: an unknown key "foo" in a trigger of the third state comes
            // out as element 2: state "Guard": trigger "WithinDistance": unknown key "foo".
            throw FieldError("element " + std::to_string(i) + ": " + e.what());
        }
    }
    out.items = std::move(items);
}

}  // namespace

void FieldCodec<ai::StateList>::read(const Json& j, ai::StateList& out, FieldReader& reader) {
    ai::AiClasses& classes = ai::ai_classes(out.owner->world());
    read_list(j, out, "states", [&](const Json& e) { return ai::read_state(e, classes, reader); });
}

Json FieldCodec<ai::StateList>::write(const ai::StateList& v) {
    Json out = Json::array();
    for (const auto& s : v.items) out.push_back(ai::write_state(*s));
    return out;
}

void FieldCodec<ai::StateList>::copy(const ai::StateList& from, ai::StateList& to,
                                     const CopyMap& map) {
    // Clearing first makes this a replacement, and means that from and to must be different lists.
    // The owner is left alone, so the filled list still belongs to its own component.
    to.items.clear();
    for (const auto& s : from.items) to.items.push_back(ai::copy_state(*s, map));
}

void FieldCodec<ai::TriggerList>::read(const Json& j, ai::TriggerList& out, FieldReader& reader) {
    ai::AiClasses& classes = ai::ai_classes(out.owner->world());
    read_list(j, out, "triggers",
              [&](const Json& e) { return ai::read_trigger(e, classes, reader); });
}

Json FieldCodec<ai::TriggerList>::write(const ai::TriggerList& v) {
    Json out = Json::array();
    for (const auto& t : v.items) out.push_back(ai::write_trigger(*t));
    return out;
}

void FieldCodec<ai::TriggerList>::copy(const ai::TriggerList& from, ai::TriggerList& to,
                                       const CopyMap& map) {
    to.items.clear();
    for (const auto& t : from.items) to.items.push_back(ai::copy_trigger(*t, map));
}

void FieldCodec<ai::CacheMoment>::read(const Json& j, ai::CacheMoment& out, FieldReader&) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "on_creation") return void(out = ai::CacheMoment::on_creation);
        if (s == "on_change_of_state") return void(out = ai::CacheMoment::on_change_of_state);
        if (s == "every_frame") return void(out = ai::CacheMoment::every_frame);
    }
    // Reached for a value that is no string as well as for an unknown word; out keeps its old
    // value in both cases.
    throw FieldError("expected \"on_creation\", \"on_change_of_state\" or \"every_frame\", got " +
                     json_kind(j));
}

Json FieldCodec<ai::CacheMoment>::write(const ai::CacheMoment& v) {
    switch (v) {
        case ai::CacheMoment::on_creation: return "on_creation";
        case ai::CacheMoment::on_change_of_state: return "on_change_of_state";
        case ai::CacheMoment::every_frame: return "every_frame";
    }
    // Reached only for a value outside the enum, and read refuses the null this gives. A new
    // moment needs its word both here and in read.
    return nullptr;
}

}  // namespace engine
