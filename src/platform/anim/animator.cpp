// The animation state machine over the clip player on its object.
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/anim/animation.h"
#include "platform/core/world.h"

namespace engine {

namespace {

using Type = AnimatorParameterType;

// The words are the scene form's spelling of the types as well as log text: the parameter codec
// compares against them on read and emits them on write, so changing one changes what scene data
// is accepted.
const char* type_word(Type t) {
    switch (t) {
        case Type::float_value: return "float";
        case Type::int_value: return "int";
        case Type::bool_value: return "bool";
        case Type::trigger: return "trigger";
    }
    return "float";
}

// Refuses any key outside the list, so a misspelled optional key such as "exit_tme" is an error at
// load and does not quietly leave the default in place.
void check_keys(const Json& j, std::initializer_list<const char*> allowed, const char* what) {
    if (!j.is_object()) throw FieldError(std::string("an ") + what + " must be a JSON object");
    for (auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) throw FieldError(std::string(what) + ": unknown key \"" + key + "\"");
    }
}

// An absent optional key gives an empty string, which the callers take as "not given". A key that
// is present must hold a string even when optional, and a required key may still hold an empty
// one.
std::string text(const Json& j, const char* key, bool required, const char* what) {
    if (!j.contains(key)) {
        if (required) throw FieldError(std::string(what) + " needs \"" + key + "\"");
        return {};
    }
    if (!j[key].is_string())
        throw FieldError(std::string(what) + ": \"" + key + "\" must be a string");
    return j[key].get<std::string>();
}

// The fallback is returned without a check, so a caller can pass a value that it would refuse from
// the scene, as exit_time does with -1.
float number(const Json& j, const char* key, float fallback, const char* what) {
    if (!j.contains(key)) return fallback;
    std::optional<float> v = json_float(j[key]);
    if (!v || !std::isfinite(*v))
        throw FieldError(std::string(what) + ": \"" + key + "\" must be a number");
    return *v;
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

struct TestWord {
    const char* word;
    AnimatorTest test;
};
// Used in both directions: read_condition looks up the test by its word, write_condition the word
// by its test.
const TestWord number_tests[] = {{">", AnimatorTest::greater},
                                 {"<", AnimatorTest::less},
                                 {"==", AnimatorTest::equals},
                                 {"!=", AnimatorTest::not_equals}};

// The number of elements picks the kind of test: ["jump"] becomes is_set, ["attack", true] becomes
// is_true, and ["speed", ">", 0.1] becomes greater with threshold 0.1. Whether the parameter
// exists and has a fitting type is left to check_condition, since the parameter list is not at
// hand here.
AnimatorCondition read_condition(const Json& j) {
    if (!j.is_array() || j.empty() || j.size() > 3 || !j[0].is_string())
        throw FieldError(
            "a condition is [parameter, test, number], [parameter, true|false] or [parameter]");
    AnimatorCondition c;
    c.parameter = j[0].get<std::string>();
    if (j.size() == 1) {
        c.test = AnimatorTest::is_set;
    } else if (j.size() == 2) {
        if (!j[1].is_boolean())
            throw FieldError("condition on " + in_quotes(c.parameter) + ": expected true or false");
        c.test = j[1].get<bool>() ? AnimatorTest::is_true : AnimatorTest::is_false;
    } else {
        const TestWord* found = nullptr;
        if (j[1].is_string()) {
            for (const TestWord& t : number_tests) found = j[1] == t.word ? &t : found;
        }
        if (!found)
            throw FieldError("condition on " + in_quotes(c.parameter) +
                             ": the test must be \">\", \"<\", \"==\" or \"!=\"");
        c.test = found->test;
        std::optional<float> v = json_float(j[2]);
        if (!v || !std::isfinite(*v))
            throw FieldError("condition on " + in_quotes(c.parameter) + ": expected a number");
        // Parameter values and thresholds are compared as floats, which hold every whole number
        // exactly up to 2^24 = 16777216; equality on fractions would hinge on rounding. The number
        // must also be written as an integer, so 0.5 is refused here but accepted after ">" or
        // "<".
        bool whole = c.test == AnimatorTest::equals || c.test == AnimatorTest::not_equals;
        if (whole && (!j[2].is_number_integer() || std::fabs(*v) > 16777216.0f))
            throw FieldError("condition on " + in_quotes(c.parameter) +
                             ": \"==\" and \"!=\" compare with a whole number");
        c.threshold = *v;
    }
    return c;
}

Json write_condition(const AnimatorCondition& c) {
    // These three tests carry no threshold, so they are written before the word table is searched.
    switch (c.test) {
        case AnimatorTest::is_set: return Json::array({c.parameter});
        case AnimatorTest::is_true: return Json::array({c.parameter, true});
        case AnimatorTest::is_false: return Json::array({c.parameter, false});
        default: break;
    }
    for (const TestWord& t : number_tests) {
        if (t.test == c.test) return Json::array({c.parameter, t.word, c.threshold});
    }
    return Json::array({c.parameter});
}

// Where a load-time message points: the file when the world knows it, and the object.
std::string place_of(const Component& c) {
    std::string place = "object " + in_quotes(c.entity().path()) + ": Animator";
    const std::string& file = c.world().loading_source();
    return file.empty() ? place : file + ": " + place;
}

}  // namespace

// ---- scene data ---------------------------------------------------------------------------

void FieldCodec<AnimatorParameter>::read(const Json& j, AnimatorParameter& out, FieldReader&) {
    const char* what = "animator parameter";
    check_keys(j, {"name", "type", "default"}, what);
    // Filled as a local and moved to `out` at the very end, so a FieldError thrown on the way
    // leaves the caller's value as it was. The state and transition readers do the same.
    AnimatorParameter p;
    p.name = text(j, "name", true, what);
    std::string type = text(j, "type", true, what);
    bool found = false;
    for (Type t : {Type::float_value, Type::int_value, Type::bool_value, Type::trigger}) {
        if (type == type_word(t)) {
            p.type = t;
            found = true;
        }
    }
    if (!found)
        throw FieldError("parameter " + in_quotes(p.name) +
                         ": \"type\" must be \"float\", \"int\", \"bool\" or \"trigger\"");
    if (j.contains("default")) {
        const Json& d = j["default"];
        std::string where = "parameter " + in_quotes(p.name) + ": \"default\"";
        if (p.type == Type::float_value) {
            p.default_value = number(j, "default", 0, what);
        } else if (p.type == Type::int_value) {
            // The integer check comes first because the conversions after it need a number. The
            // bounds are plus and minus 2^24, within which the cast to float loses nothing.
            if (!d.is_number_integer() || d.get<int64_t>() < -(1 << 24) ||
                d.get<int64_t>() > (1 << 24))
                throw FieldError(where + " must be a whole number of at most 16777216");
            p.default_value = static_cast<float>(d.get<int64_t>());
        } else {
            // Triggers share this branch with bools, so a trigger may be declared already set:
            // "default": true stores 1, and a transition testing it can be taken without any
            // script call.
            if (!d.is_boolean()) throw FieldError(where + " must be true or false");
            p.default_value = d.get<bool>() ? 1.0f : 0.0f;
        }
    }
    out = std::move(p);
}

Json FieldCodec<AnimatorParameter>::write(const AnimatorParameter& v) {
    Json d;
    // The default is written in the JSON kind that read asks for by type: a number, a whole
    // number, or true/false for both bools and triggers.
    if (v.type == Type::float_value) d = v.default_value;
    else if (v.type == Type::int_value) d = static_cast<int>(v.default_value);
    else d = v.default_value != 0;
    return Json{{"name", v.name}, {"type", type_word(v.type)}, {"default", d}};
}

void FieldCodec<AnimatorStateEntry>::read(const Json& j, AnimatorStateEntry& out, FieldReader&) {
    const char* what = "animator state";
    check_keys(j, {"name", "clip", "speed", "speed_parameter"}, what);
    AnimatorStateEntry s;
    s.name = text(j, "name", true, what);
    // The clip may be left out: check() then reports nothing, and the state simply has no clip to
    // play.
    s.clip = text(j, "clip", false, what);
    s.speed = number(j, "speed", 1, what);
    s.speed_parameter = text(j, "speed_parameter", false, what);
    out = std::move(s);
}

Json FieldCodec<AnimatorStateEntry>::write(const AnimatorStateEntry& v) {
    Json out{{"name", v.name}, {"clip", v.clip}, {"speed", v.speed}};
    if (!v.speed_parameter.empty()) out["speed_parameter"] = v.speed_parameter;
    return out;
}

void FieldCodec<AnimatorTransition>::read(const Json& j, AnimatorTransition& out, FieldReader&) {
    const char* what = "animator transition";
    check_keys(j, {"from", "to", "when", "exit_time", "fade"}, what);
    AnimatorTransition t;
    t.from = text(j, "from", true, what);
    t.to = text(j, "to", true, what);
    if (j.contains("when")) {
        if (!j["when"].is_array())
            throw FieldError("transition to " + in_quotes(t.to) + ": \"when\" must be a list");
        for (const Json& c : j["when"]) {
            // A condition's own error does not say where it stands, so it is rethrown with the
            // transition's target in front.
            try {
                t.when.push_back(read_condition(c));
            } catch (const FieldError& e) {
                throw FieldError("transition to " + in_quotes(t.to) + ": " + e.what());
            }
        }
    }
    t.exit_time = number(j, "exit_time", -1, what);
    // A negative exit_time means "none" inside the program, so one written in the scene is
    // refused; otherwise it would silently switch the exit condition off.
    if (j.contains("exit_time") && t.exit_time < 0)
        throw FieldError("transition to " + in_quotes(t.to) + ": \"exit_time\" must be 0 or more");
    t.fade = number(j, "fade", 0, what);
    if (t.fade < 0)
        throw FieldError("transition to " + in_quotes(t.to) + ": \"fade\" must be 0 or more");
    out = std::move(t);
}

Json FieldCodec<AnimatorTransition>::write(const AnimatorTransition& v) {
    Json when = Json::array();
    for (const AnimatorCondition& c : v.when) when.push_back(write_condition(c));
    Json out{{"from", v.from}, {"to", v.to}, {"when", when}, {"fade", v.fade}};
    // Left out when there is none, because read refuses the -1 that stands for it.
    if (v.exit_time >= 0) out["exit_time"] = v.exit_time;
    return out;
}

void Animator::describe(ClassBuilder<Animator>& b) {
    b.field("parameters", &Animator::parameters)
        .field("states", &Animator::states)
        .field("default_state", &Animator::default_state)
        .field("transitions", &Animator::transitions);
}

// ---- load checks --------------------------------------------------------------------------

int Animator::find_parameter(const std::string& name) const {
    // The search also stops at the end of `values_`, so a found index is valid in both vectors
    // even while `parameters` is longer, as it is before check() has run. Of two parameters with
    // one name, the first is found.
    for (size_t i = 0; i < parameters.size() && i < values_.size(); ++i) {
        if (parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Gives the first match, or -1. check() uses both facts: a state whose own index does not come
// back is a duplicate, and a negative result is an unknown name.
int Animator::find_state(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// holds() and take() index `values_` with the result of find_parameter without testing for -1, so
// a condition on an undeclared parameter must be turned away here. Ints take all four number
// tests, floats only the two orderings, bools is_true and is_false, and triggers only is_set.
bool Animator::check_condition(const AnimatorCondition& c, const std::string& what,
                               const std::string& place) {
    int p = find_parameter(c.parameter);
    if (p < 0) {
        world().log().error(place + ": " + what + " tests " + in_quotes(c.parameter) +
                            ", which is no parameter; the transition is dropped");
        return false;
    }
    Type type = parameters[static_cast<size_t>(p)].type;
    bool fits = false;
    switch (c.test) {
        case AnimatorTest::greater:
        case AnimatorTest::less: fits = type == Type::float_value || type == Type::int_value; break;
        case AnimatorTest::equals:
        case AnimatorTest::not_equals: fits = type == Type::int_value; break;
        case AnimatorTest::is_true:
        case AnimatorTest::is_false: fits = type == Type::bool_value; break;
        case AnimatorTest::is_set: fits = type == Type::trigger; break;
    }
    if (!fits)
        world().log().error(place + ": " + what + " tests " + in_quotes(c.parameter) +
                            " in a way a " + type_word(type) +
                            " parameter cannot be tested; the transition is dropped");
    return fits;
}

// Declared names are checked against one another and against the clip player once the scene's
// fields are all read; whatever names nothing is left out, so the level still runs.
void Animator::check() {
    std::string place = place_of(*this);
    Log& log = world().log();
    animation_ = entity().find_component<Animation>();
    if (!animation_) log.error(place + ": no Animation on the object to play the states' clips");

    // This must come before every find_parameter call below, since that search goes no further
    // than `values_` reaches. When check() runs again after a field change, it also puts the
    // parameters back to their declared defaults, dropping what scripts had written.
    values_.clear();
    for (const AnimatorParameter& p : parameters) values_.push_back(p.default_value);
    for (size_t i = 0; i < parameters.size(); ++i) {
        // With names a, b, a, index 2 finds 0, so the third entry is reported; it keeps its slot,
        // but no lookup by name reaches it.
        if (static_cast<size_t>(find_parameter(parameters[i].name)) != i)
            log.error(place + ": parameter " + in_quotes(parameters[i].name) +
                      " is declared twice; the first one counts");
    }

    // Both lists run parallel to `states` and are indexed by state number, so they are resized
    // together whenever the states may have changed.
    clip_known_.assign(states.size(), false);
    speed_parameter_.assign(states.size(), -1);
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimatorStateEntry& s = states[i];
        if (static_cast<size_t>(find_state(s.name)) != i)
            log.error(place + ": state " + in_quotes(s.name) +
                      " is declared twice; transitions lead to the first one");
        if (!s.clip.empty()) {
            clip_known_[i] = animation_ && animation_->lists_clip(s.clip);
            // With no Animation at all, the one error above stands for every state.
            if (animation_ && !clip_known_[i])
                log.error(place + ": state " + in_quotes(s.name) + " plays clip " +
                          in_quotes(s.clip) +
                          ", which the Animation does not have; the state plays nothing");
        }
        if (!s.speed_parameter.empty()) {
            int p = find_parameter(s.speed_parameter);
            if (p >= 0 && parameters[static_cast<size_t>(p)].type == Type::float_value)
                speed_parameter_[i] = p;
            else
                log.error(place + ": state " + in_quotes(s.name) + " takes its speed from " +
                          in_quotes(s.speed_parameter) +
                          ", which is no float parameter; it plays at its own speed");
        }
    }

    // With no states, 0 is no valid index either; on_enable tests for that case and uses -1.
    default_index_ = 0;
    if (!default_state.empty()) {
        int d = find_state(default_state);
        if (d >= 0) default_index_ = d;
        else
            log.error(place + ": the default state " + in_quotes(default_state) +
                      " is no state; the first state is the default");
    }

    // The machine runs on these copies, while `transitions` keeps the full list as given. An edit
    // to `transitions` therefore has no effect until check() runs again.
    usable_.clear();
    for (const AnimatorTransition& t : transitions) {
        std::string what = "the transition from " + in_quotes(t.from) + " to " + in_quotes(t.to);
        bool good = true;
        if (t.from != AnimatorTransition::any_state && find_state(t.from) < 0) {
            log.error(place + ": " + what + " leaves " + in_quotes(t.from) +
                      ", which is no state; the transition is dropped");
            good = false;
        }
        if (find_state(t.to) < 0) {
            log.error(place + ": " + what + " leads to " + in_quotes(t.to) +
                      ", which is no state; the transition is dropped");
            good = false;
        }
        // check_condition stands to the left of && so that it runs for each condition and reports
        // each bad one, even when the transition is already lost.
        for (const AnimatorCondition& c : t.when) good = check_condition(c, what, place) && good;
        if (good) usable_.push_back(t);
    }
}

void Animator::awake() { check(); }

// A write from outside (a scenario's "set") is checked like the scene's own values.
void Animator::fields_changed() {
    check();
    // `current_` is an index into the old list of states and may now be wrong or out of range, so
    // a live machine is sent back to its default state.
    if (live()) on_enable();
}

// ---- parameters ---------------------------------------------------------------------------

float* Animator::parameter(const std::string& name, AnimatorParameterType type) {
    // Shared by the getters and setters below. The pointer leads into `values_` and goes stale
    // when check() refills that list, so callers use it at once. The warning key joins type and
    // name: asking for "speed" as a float and later as an int gives two warnings, while repeating
    // either gives no more.
    int p = find_parameter(name);
    if (p >= 0 && parameters[static_cast<size_t>(p)].type == type)
        return &values_[static_cast<size_t>(p)];
    std::string key = std::string(type_word(type)) + " " + name;
    if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
        warned_.push_back(key);
        world().log().warning("Animator on " + in_quotes(entity().path()) + " has no " +
                              type_word(type) + " parameter " + in_quotes(name));
    }
    return nullptr;
}

void Animator::set_float(const std::string& name, float value) {
    if (float* v = parameter(name, Type::float_value)) *v = value;
}

float Animator::get_float(const std::string& name) {
    float* v = parameter(name, Type::float_value);
    return v ? *v : 0.0f;
}

void Animator::set_bool(const std::string& name, bool value) {
    if (float* v = parameter(name, Type::bool_value)) *v = value ? 1.0f : 0.0f;
}

bool Animator::get_bool(const std::string& name) {
    float* v = parameter(name, Type::bool_value);
    return v && *v != 0;
}

void Animator::set_integer(const std::string& name, int value) {
    // Stored as a float like every other parameter; whole numbers up to 16777216 in size are held
    // exactly.
    if (float* v = parameter(name, Type::int_value)) *v = static_cast<float>(value);
}

int Animator::get_integer(const std::string& name) {
    float* v = parameter(name, Type::int_value);
    return v ? static_cast<int>(*v) : 0;
}

// Setting a trigger twice before it is consumed counts once. It stays set until take() or
// reset_trigger clears it, or check() refills the values, so a trigger set too early can still
// fire later.
void Animator::set_trigger(const std::string& name) {
    if (float* v = parameter(name, Type::trigger)) *v = 1;
}

void Animator::reset_trigger(const std::string& name) {
    if (float* v = parameter(name, Type::trigger)) *v = 0;
}

// Neither overload warns, unlike the getters, so code can use them to ask about optional
// parameters without filling the log.
bool Animator::has_parameter(const std::string& name) const { return find_parameter(name) >= 0; }

bool Animator::has_parameter(const std::string& name, AnimatorParameterType type) const {
    int p = find_parameter(name);
    return p >= 0 && parameters[static_cast<size_t>(p)].type == type;
}

// ---- the machine --------------------------------------------------------------------------

const std::string& Animator::current_state_name() const {
    // A reference is returned, so the empty name for "no state" has to outlive the call.
    static const std::string none;
    return current_ >= 0 ? states[static_cast<size_t>(current_)].name : none;
}

// Every way of having nothing to play ends in 0: no current state, no usable clip, no Animation,
// or no such player state. drive() reads 0 as "already finished".
float Animator::clip_length(int state) const {
    if (state < 0 || !clip_known_[static_cast<size_t>(state)] || !animation_) return 0;
    const AnimationState* s = animation_->state(states[static_cast<size_t>(state)].clip);
    return s ? s->length() : 0.0f;
}

float Animator::state_speed(int state) const {
    // Needs a valid state number, as there is no test for -1 here; drive() and play_current_clip
    // return early when there is none. A state speed of 1.5 with a parameter at 2 gives 3, and a
    // negative product is kept, which makes drive() count the normalised time downwards.
    const auto i = static_cast<size_t>(state);
    float speed = states[i].speed;
    if (speed_parameter_[i] >= 0) speed *= values_[static_cast<size_t>(speed_parameter_[i])];
    // A speed past float range holds the clip rather than fill its time with infinities.
    return std::isfinite(speed) ? speed : 0.0f;
}

// Each switch-on starts again from the default state, as the clip player stops its clips when
// switched off; the clip starts with the first frame the player advances.
void Animator::on_enable() {
    current_ = states.empty() ? -1 : default_index_;
    normalized_time_ = 0;
    fade_left_ = 0;
    clip_due_ = current_ >= 0;
    if (Animation* a = animation_.get()) a->set_driver(this);
}

void Animator::on_disable() {
    // Lets go only if the player still points here, so switching this machine off does not cut
    // loose another Animator that has since taken over.
    if (Animation* a = animation_.get(); a && a->driver() == this) a->set_driver(nullptr);
}

void Animator::play_current_clip(float fade) {
    // Cleared before the early returns, so a state without a playable clip is not tried again on
    // each frame.
    clip_due_ = false;
    if (current_ < 0 || !animation_ || !clip_known_[static_cast<size_t>(current_)]) return;
    const std::string& clip = states[static_cast<size_t>(current_)].clip;
    AnimationState* s = animation_->state(clip);
    if (!s) return;
    // Read before the clip is started, because afterwards the flag no longer tells whether it was
    // already playing. cross_fade lets a playing clip carry on from where it is, so the rewind
    // below is needed to enter the state at its beginning.
    bool was_playing = s->enabled;
    if (fade > 0) animation_->cross_fade(clip, fade);
    else animation_->play(clip);
    // A clip still fading out, or shared with the state left, starts again from its beginning.
    if (was_playing) s->time = 0;
    s->speed = state_speed(current_);
}

// `current_` is set first because play_current_clip reads it. A fade still under way is replaced
// by the new one, not added to it.
void Animator::enter(int state, float fade) {
    current_ = state;
    normalized_time_ = 0;
    fade_left_ = fade;
    play_current_clip(fade);
}

bool Animator::holds(const AnimatorTransition& t) const {
    // Normalised time is not wrapped, so an exit_time of 0.9 still holds at 2.5 passes. A state
    // with no clip length reads 1 after its first driven frame, so there an exit_time up to 1 is
    // met and a larger one is not.
    if (t.exit_time >= 0 && normalized_time_ < t.exit_time) return false;
    // With no conditions the loop is skipped, so a transition with neither conditions nor an
    // exit_time holds at once.
    for (const AnimatorCondition& c : t.when) {
        float v = values_[static_cast<size_t>(find_parameter(c.parameter))];
        bool ok = false;
        switch (c.test) {
            case AnimatorTest::greater: ok = v > c.threshold; break;
            case AnimatorTest::less: ok = v < c.threshold; break;
            case AnimatorTest::equals: ok = v == c.threshold; break;
            case AnimatorTest::not_equals: ok = v != c.threshold; break;
            case AnimatorTest::is_true:
            case AnimatorTest::is_set: ok = v != 0; break;
            case AnimatorTest::is_false: ok = v == 0; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::take(const AnimatorTransition& t) {
    // Only triggers are cleared, and only those this transition tests; other triggers stay set for
    // later transitions. Bools and numbers keep their values, so their conditions can hold again
    // in the next frame.
    for (const AnimatorCondition& c : t.when) {
        if (c.test == AnimatorTest::is_set)
            values_[static_cast<size_t>(find_parameter(c.parameter))] = 0;
    }
    enter(find_state(t.to), t.fade);
}

// Called by the clip player just before it advances its clips by `dt`: transitions are tried on
// the clip's time so far, then the state's time moves on as its clip is about to.
void Animator::drive(float dt) {
    if (current_ < 0) return;
    // Done before the frozen-time return, so a machine switched on at time scale 0 still has its
    // first clip started, standing at its beginning.
    if (clip_due_) play_current_clip(0);
    // Frozen time stops the machine whole: no clip advance, no transition.
    if (dt <= 0) return;
    // Tried before time moves, so an exit_time is seen one frame after it is reached: with a 1 s
    // clip, frames of 0.25 s and exit_time 0.5, the second call brings the time to 0.5 and the
    // third takes the transition. The new state then gets this frame's time as well.
    try_transitions();
    // The fade counts down with the clip player's weights, which move in this frame too; what a
    // sum of frame times leaves over is no fade.
    fade_left_ -= dt;
    // A fade of 0.25 with frames of 0.1 leaves about 0.15, then 0.05, then drops below zero and is
    // set to 0, so in_transition() turns false in the third frame, the one that took the
    // transition included.
    if (fade_left_ < 1e-5f) fade_left_ = 0;
    // Worked out after the transitions, since `current_` may just have changed, and in every frame
    // with time, so a change to the speed parameter reaches a clip that is already playing.
    float speed = state_speed(current_);
    if (animation_ && clip_known_[static_cast<size_t>(current_)]) {
        if (AnimationState* s = animation_->state(states[static_cast<size_t>(current_)].clip))
            s->speed = speed;
    }
    float length = clip_length(current_);
    // A frame of 0.5 s at speed 2 on a 4 s clip adds 0.25. The sum is never reduced to 0..1, so it
    // counts whole passes. The else branch sets 1 outright, so a state without length counts as
    // played through once.
    if (length > 0) normalized_time_ += static_cast<double>(dt) * speed / length;
    else normalized_time_ = 1;
}

// Returns on the first transition taken, so at most one state change happens per frame and the new
// state's own transitions wait for the next. `current_` must be a real state, which drive() has
// made sure of.
void Animator::try_transitions() {
    const std::string& here = states[static_cast<size_t>(current_)].name;
    for (const AnimatorTransition& t : usable_) {
        // Without the test on `here`, an any-state transition whose condition stays true, such as
        // a bool, would restart its own target in each frame. The second loop has no such test, so
        // a transition written from a state to itself does restart it.
        if (t.from == AnimatorTransition::any_state && t.to != here && holds(t)) return take(t);
    }
    for (const AnimatorTransition& t : usable_) {
        if (t.from == here && holds(t)) return take(t);
    }
}

}  // namespace engine
