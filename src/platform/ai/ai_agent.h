// The AI agent: a monster's health and its state machine. Each frame it evaluates its global
// triggers, then its current state's triggers in list order; the first that fires switches it to
// that trigger's target state. When none fires, the state's decide step is asked and, on true,
// its act step runs. It moves through the navigation agent on its object and plays its states'
// animation entries on the clip player on its object or below it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ai/ai_classes.h"
#include "platform/ai/ai_state.h"

namespace engine {
class Animation;
class AudioSource;
class NavAgent;
}  // namespace engine

namespace engine::ai {

// A named clip of the agent's clip player with the speed it plays at.
struct AnimationEntry {
    std::string name;
    float speed = 1;
    bool operator==(const AnimationEntry&) const = default;
};

class GotHitState;

class AIAgent : public Component {
public:
    static constexpr const char* class_label = "AIAgent";
    static void describe(ClassBuilder<AIAgent>& b);

    // Scene fields.
    float health = 100;
    float maxHealth = 100;
    float damageMultiplier = 1;
    StateList states{this};
    TriggerList globalTriggers{this};
    std::string initialState;  // a state's name; the first state when empty
    std::vector<AnimationEntry> animationEntries;

    void awake() override;
    void start() override;
    void update() override;
    // A switched-off agent is frozen: its time in state and its scheduled steps wait for it.
    void on_enable() override;
    void on_disable() override;

    // A hit of `damage` (times the damage multiplier), when the got-hit state accepts it; the
    // agent may switch into its got-hit state.
    void hit(float damage);
    // Leaves the current state and enters the named one; false (nothing changes) when no state
    // bears the name.
    bool change_state(std::string_view name);
    void change_state(AIState& state);

    AIState* current_state() const { return current_.get(); }
    AIState* previous_state() const { return previous_.get(); }
    // The current state's display name; empty before the first state is entered.
    const std::string& current_state_name() const;
    AIState* find_state(std::string_view name) const;
    template <class T>
    T* find_state_of() const {
        for (const auto& s : states.items) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    float time_in_state() const;

    // Movement through the navigation agent. A movement speed of 0 turns the agent in place.
    void move_towards(Vec3 point, float movement_speed, float rotation_speed);
    void move_towards(const Entity& target, float movement_speed, float rotation_speed);
    // Stops; the state's rotation target or nearest target still turns it.
    void stand_still();
    // Keeps turning towards `target` while the current state lasts.
    void turn_towards(Entity* target, float rotation_speed);
    // The nearest live target by straight-line distance, or null.
    Entity* nearest(const std::vector<Ref<Entity>>& targets) const;

    void play_state_sound();
    // Plays the entry's clip at the entry's speed; a playing clip carries on.
    void play_animation(const std::string& entry);
    // Every state's finder collects afresh when `moment` is its own.
    void refresh_finders(CacheMoment moment);

    // Calls `fn` after `delay` seconds of scaled time, unless `owner` (a state or trigger of
    // this agent) has gone by then.
    void schedule(const Object& owner, float delay, std::function<void()> fn);
    size_t scheduled_count() const { return scheduled_.size(); }

    // The frame of the last movement order (-1 before the first).
    int64_t last_move_order_frame() const { return last_order_frame_; }

    NavAgent* nav_agent() const { return nav_.get(); }
    Animation* animation() const { return animation_.get(); }

    // "GetNextPatrolPoint": the patrol states head for their next point.
    void GetNextPatrolPoint();
    // The change of state by name as a handler, for scenarios and scene bindings.
    void ChangeState(std::string name) { change_state(name); }

private:
    struct Scheduled {
        std::weak_ptr<char> owner;
        double due;
        std::function<void()> fn;
    };
    void enter(AIState& state);
    bool evaluate_triggers(std::vector<std::unique_ptr<AITrigger>>& triggers);
    void run_scheduled();
    void apply_turn();
    void turn(Vec3 point, float rotation_speed);
    void check_trigger_targets() const;

    Ref<AIState> current_;
    Ref<AIState> previous_;
    double entered_at_ = 0;
    Ref<Entity> rotation_target_;
    float rotation_target_speed_ = 0;
    Ref<NavAgent> nav_;
    Ref<Animation> animation_;
    Ref<AudioSource> audio_;
    std::vector<Scheduled> scheduled_;
    int entry_chain_ = 0;
    bool facing_set_ = false;
    Vec3 facing_point_;
    float facing_speed_ = 0;
    int64_t last_order_frame_ = -1;
    double switched_off_at_ = -1;  // below 0: not switched off since it last ran
};

}  // namespace engine::ai

namespace engine {

template <>
struct FieldCodec<ai::AnimationEntry> {
    static std::string type_name() { return "animation entry"; }
    // {"name": clip, "speed": number}
    static void read(const Json& j, ai::AnimationEntry& out, FieldReader&);
    static Json write(const ai::AnimationEntry& v) {
        return Json{{"name", v.name}, {"speed", v.speed}};
    }
    static void copy(const ai::AnimationEntry& from, ai::AnimationEntry& to, const CopyMap&) {
        to = from;
    }
};

}  // namespace engine
