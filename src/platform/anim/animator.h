// The animation state machine: named parameters that scripts write, states that each play a clip
// of the clip player on the same object, and transitions between them on conditions over the
// parameters and on the source clip's normalised time. It plays everything through that
// `Animation`, so curves, clip events, "animate only while visible" and frozen time work as they
// do for a clip played by hand.
//
// Scene form (fields of the "Animator" component):
//   "parameters":  [{"name": "speed", "type": "float", "default": 0},
//                   {"name": "attack", "type": "bool"}, {"name": "combo", "type": "int"},
//                   {"name": "jump", "type": "trigger"}]
//   "states":      [{"name": "Idle", "clip": "idle"},
//                   {"name": "Walk", "clip": "walk", "speed": 1, "speed_parameter": "speed"}]
//   "default_state": "Idle"                      (the first state when empty)
//   "transitions": [{"from": "Idle", "to": "Walk", "when": [["speed", ">", 0.1]], "fade": 0.25},
//                   {"from": "any state", "to": "Jump", "when": [["jump"]]},
//                   {"from": "Attack", "to": "Idle", "exit_time": 0.9, "fade": 0.1}]
// A parameter's "default" is optional (0 or false). A state's "clip" is the name the clip player
// lists the clip under; its speed is "speed" (1) times the float parameter "speed_parameter"
// when one is named. A condition is [parameter, ">" or "<", number] for a float or int,
// [parameter, "==" or "!=", whole number] for an int, [parameter, true or false] for a bool, or
// [parameter] for a trigger, which holds while the trigger is set and is consumed when its
// transition is taken. All conditions of a transition must hold; "exit_time" (optional) also
// asks the source state's normalised time to have reached it, and "fade" is the cross-fade in
// seconds (0: a cut). "from": "any state" leaves whatever state is current, except the one it
// leads to. Transitions are tried once per frame on scaled time, as the clip player advances in
// the presentation step (time scale 0 stops both), the any-state ones first, then the current
// state's, each list in order; the first that holds is taken, also while a cross-fade is under
// way. Entering a state starts its clip from the beginning. Switched on again, the machine starts
// over in the default state with its parameters as they were.
//
// Normalised time counts passes of the state's clip at its speed (2.5 is halfway through the
// third pass of a looping clip); a state whose clip has no length reads 1. A transition, state or
// default naming an unknown state, parameter or clip is an error at load that names the file
// and the object; the transition is dropped (a state keeps its name but plays nothing, a missing
// speed parameter leaves the plain speed), and the level still runs. So is a clip event of the
// Animation whose handler no component on the object has; that event is skipped. The machine
// runs while both it and the Animation are switched on.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"

namespace engine {

class Animation;

enum class AnimatorParameterType { float_value, int_value, bool_value, trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::float_value;
    float default_value = 0;  // bools and triggers: 0 or 1; ints: a whole number
    bool operator==(const AnimatorParameter&) const = default;
};

struct AnimatorStateEntry {
    std::string name;
    std::string clip;
    float speed = 1;
    std::string speed_parameter;
    bool operator==(const AnimatorStateEntry&) const = default;
};

enum class AnimatorTest { greater, less, equals, not_equals, is_true, is_false, is_set };

struct AnimatorCondition {
    std::string parameter;
    AnimatorTest test = AnimatorTest::is_set;
    float threshold = 0;
    bool operator==(const AnimatorCondition&) const = default;
};

struct AnimatorTransition {
    static constexpr const char* any_state = "any state";
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> when;
    float exit_time = -1;  // below 0: none
    float fade = 0;
    bool operator==(const AnimatorTransition&) const = default;
};

class Animator : public Component {
public:
    static constexpr const char* class_label = "Animator";
    static void describe(ClassBuilder<Animator>& b);

    // Scene fields.
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorStateEntry> states;
    std::string default_state;
    std::vector<AnimatorTransition> transitions;

    // Parameters. Writing one that is not declared, or is of another type, warns once naming the
    // object and the parameter and changes nothing; reading one reads 0 or false.
    void set_float(const std::string& name, float value);
    float get_float(const std::string& name);
    void set_bool(const std::string& name, bool value);
    bool get_bool(const std::string& name);
    void set_integer(const std::string& name, int value);
    int get_integer(const std::string& name);
    void set_trigger(const std::string& name);
    void reset_trigger(const std::string& name);
    bool has_parameter(const std::string& name) const;
    // The same with the declared type asked for: true only when it matches.
    bool has_parameter(const std::string& name, AnimatorParameterType type) const;

    // Read-outs.
    const std::string& current_state_name() const;
    float normalized_time() const { return static_cast<float>(normalized_time_); }
    bool in_transition() const { return fade_left_ > 0; }
    Animation* animation() const { return animation_.get(); }

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void fields_changed() override;
    // One frame of the machine; the clip player calls it just before it advances its clips.
    void drive(float dt);

private:
    int find_parameter(const std::string& name) const;
    int find_state(const std::string& name) const;
    float* parameter(const std::string& name, AnimatorParameterType type);
    void check();
    bool check_condition(const AnimatorCondition& c, const std::string& what,
                         const std::string& place);
    bool holds(const AnimatorTransition& t) const;
    void enter(int state, float fade);
    void play_current_clip(float fade);
    float clip_length(int state) const;
    float state_speed(int state) const;
    void take(const AnimatorTransition& t);
    void try_transitions();

    // Floats and ints as they are, bools and triggers as 0 or 1.
    std::vector<float> values_;
    std::vector<AnimatorTransition> usable_;  // the transitions that passed the load checks
    std::vector<bool> clip_known_;            // per state
    std::vector<int> speed_parameter_;        // per state, -1 for none
    std::vector<std::string> warned_;
    Ref<Animation> animation_;
    int current_ = -1;
    int default_index_ = 0;
    double normalized_time_ = 0;
    float fade_left_ = 0;
    bool clip_due_ = false;  // the current state's clip waits for the clip player to be ready
};

}  // namespace engine

namespace engine {

template <>
struct FieldCodec<AnimatorParameter> {
    static std::string type_name() { return "animator parameter"; }
    static void read(const Json& j, AnimatorParameter& out, FieldReader&);
    static Json write(const AnimatorParameter& v);
    static void copy(const AnimatorParameter& from, AnimatorParameter& to, const CopyMap&) {
        to = from;
    }
};

template <>
struct FieldCodec<AnimatorStateEntry> {
    static std::string type_name() { return "animator state"; }
    static void read(const Json& j, AnimatorStateEntry& out, FieldReader&);
    static Json write(const AnimatorStateEntry& v);
    static void copy(const AnimatorStateEntry& from, AnimatorStateEntry& to, const CopyMap&) {
        to = from;
    }
};

template <>
struct FieldCodec<AnimatorTransition> {
    static std::string type_name() { return "animator transition"; }
    static void read(const Json& j, AnimatorTransition& out, FieldReader&);
    static Json write(const AnimatorTransition& v);
    static void copy(const AnimatorTransition& from, AnimatorTransition& to, const CopyMap&) {
        to = from;
    }
};

}  // namespace engine
