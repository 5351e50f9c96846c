// The agent's tick, its changes of state, hits, movement orders, sounds and animations.
#include "platform/ai/ai_agent.h"

#include <algorithm>

#include "platform/ai/messages.h"
#include "platform/ai/nav_motion.h"
#include "platform/ai/stock_states.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"

namespace engine::ai {

namespace {

// Entry steps that keep turning the agent to yet another state stop after this many.
constexpr int max_entry_chain = 8;

}  // namespace

// Rebuilds the target list only when the moment is the one this state asks for; at other moments
// the old list stays. An entity that carries two of the listed tags appears twice.
void AIState::refresh_finder(World& world, CacheMoment moment) {
    if (moment != cacheMoment) return;
    targets.clear();
    for (const std::string& tag : targetTags) {
        for (Entity* e : world.all_tagged(tag)) targets.emplace_back(e);
    }
}

// By default a state's next point is where the agent already stands, so it asks for no travel.
Vec3 AIState::next_movement_point(AIAgent& agent) { return agent.entity().position(); }

void AIAgent::describe(ClassBuilder<AIAgent>& b) {
    b.field("health", &AIAgent::health)
        .field("maxHealth", &AIAgent::maxHealth)
        .field("damageMultiplier", &AIAgent::damageMultiplier)
        .field("states", &AIAgent::states)
        .field("globalTriggers", &AIAgent::globalTriggers)
        .field("initialState", &AIAgent::initialState)
        .field("animationEntries", &AIAgent::animationEntries)
        .handler(message::next_patrol_point, &AIAgent::GetNextPatrolPoint)
        .handler("ChangeState", &AIAgent::ChangeState);
}

// Each of these lookups may find nothing, so every use of the navigation agent, animation or audio
// source checks for it first.
void AIAgent::awake() {
    nav_ = motion::find_nav_agent(entity());
    animation_ = entity().find_in_children<Animation>(true);
    audio_ = entity().find_component<AudioSource>();
    refresh_finders(CacheMoment::on_creation);
}

void AIAgent::start() {
    std::string where = "AIAgent on \"" + entity().path() + "\"";
    // No state is entered, so `current_` stays empty and update returns at once on each tick.
    if (states.items.empty()) {
        world().log().error(where + ": no states; the monster stands");
        return;
    }
    // The states still run without a navigation agent; move_towards then only turns the agent on
    // the spot.
    if (!nav_)
        world().log().error(where + ": no navigation agent on the object; the monster stands");
    check_trigger_targets();
    // The global triggers are set up once, before the first state is entered, whereas a state's
    // own triggers are set up again on each entry.
    for (auto& t : globalTriggers.items) t->setup(*this);
    AIState* first = initialState.empty() ? nullptr : find_state(initialState);
    if (!first && !initialState.empty())
        world().log().error(where + ": no state named \"" + initialState + "\" to start in");
    change_state(first ? *first : *states.items.front());
}

void AIAgent::on_disable() { switched_off_at_ = world().time(); }

// Shifts the agent's times by the span it was off, so that span does not count. Entered at 10,
// disabled at 12 and enabled at 20, the state's start becomes 18 and time_in_state still reads 2;
// a call due at 13 moves to 21.
void AIAgent::on_enable() {
    // A negative time means no on_disable came before this, so there is nothing to shift.
    if (switched_off_at_ < 0) return;
    double off_for = world().time() - switched_off_at_;
    switched_off_at_ = -1;
    entered_at_ += off_for;
    for (Scheduled& s : scheduled_) s.due += off_for;
}

// Only reports the bad names; evaluate_triggers passes over such triggers at run time.
void AIAgent::check_trigger_targets() const {
    auto check = [&](const AITrigger& t, const std::string& owner) {
        if (!find_state(t.target))
            world().log().error("AIAgent on \"" + entity().path() + "\": trigger \"" + t.name +
                                "\" of " + owner + " leads to \"" + t.target +
                                "\", which no state is named; it never switches");
    };
    for (const auto& t : globalTriggers.items) check(*t, "the agent");
    for (const auto& s : states.items) {
        for (const auto& t : s->triggers) check(*t, "state \"" + s->name + "\"");
    }
}

// A tick runs due calls, then global triggers, then the state's own, then the state's decision and
// action, and last the turn. A trigger that switches ends the tick, so the new state first decides
// and acts in the next update.
void AIAgent::update() {
    if (!current_) return;
    run_scheduled();
    // A scheduled call can change the agent's state, so the current one is checked again.
    if (!current_) return;
    // A turn-in-place order lasts one tick and must be given again by the state's action. One
    // given from a scheduled call is dropped here.
    facing_set_ = false;
    current_->refresh_finder(world(), CacheMoment::every_frame);
    if (evaluate_triggers(globalTriggers.items)) return;
    if (evaluate_triggers(current_->triggers)) return;
    // Held by reference so that decide and act run on the same state even if `current_` changes
    // between them.
    AIState& state = *current_;
    if (state.decide(*this)) state.act(*this);
    apply_turn();
}

// Triggers are tried in list order, and the first that fires and leads to another existing state
// wins; those after it are not evaluated this tick. True means a switch was asked for, which the
// target's admit may still turn down.
bool AIAgent::evaluate_triggers(std::vector<std::unique_ptr<AITrigger>>& triggers) {
    for (size_t i = 0; i < triggers.size(); ++i) {
        AITrigger& t = *triggers[i];
        if (!t.evaluate(*this)) continue;
        AIState* target = find_state(t.target);
        // A trigger that leads to the state in play has nothing to switch.
        if (!target || target == current_.get()) continue;
        change_state(*target);
        return true;
    }
    return false;
}

// One turn per tick: a turn-in-place order first, then the state's rotation target, then the
// nearest target when the state faces it.
void AIAgent::apply_turn() {
    if (facing_set_) {
        turn(facing_point_, facing_speed_);
    } else if (Entity* target = rotation_target_.get()) {
        turn(target->position(), rotation_target_speed_);
    } else if (current_ && current_->rotates_toward_target()) {
        if (Entity* nearest_target = nearest(current_->targets))
            turn(nearest_target->position(), current_->rotationSpeed);
    }
}

void AIAgent::turn(Vec3 point, float rotation_speed) {
    Vec3 flat = point - entity().position();
    // Dropping the height keeps the agent upright: it turns only about the vertical axis, even
    // toward a point above or below it.
    flat.y = 0;
    // A point straight overhead or at the agent's own position leaves no direction to normalise.
    if (flat.length() < 1e-4f) return;
    Quat goal = Quat::look_rotation(flat.normalized());
    entity().set_rotation(
        rotate_towards(entity().rotation(), goal, rotation_speed * world().delta_time()));
}

void AIAgent::hit(float damage) {
    GotHitState* got_hit = find_state_of<GotHitState>();
    // The got-hit state can refuse the whole hit, so this comes before any damage is taken.
    if (got_hit && !got_hit->accepts_hit(*this)) return;
    // Health stops at 0: with 10 health, a damage of 6 and a multiplier of 2 would otherwise leave
    // -2.
    health = std::max(0.0f, health - damage * damageMultiplier);
    // A hit taken while already in the got-hit state costs health but does not enter the state
    // again.
    if (got_hit && got_hit->switchOnHit && current_.get() != got_hit) change_state(*got_hit);
}

// True means the name was found, not that the state let the agent in.
bool AIAgent::change_state(std::string_view name) {
    AIState* state = find_state(name);
    if (!state) return false;
    change_state(*state);
    return true;
}

void AIAgent::change_state(AIState& state) {
    // A state's entry may call change_state again, so the counter measures how deep entries are
    // nested. Eight may be under way at once; a ninth is refused, which breaks a loop of two
    // states that keep sending the agent to each other.
    if (entry_chain_ >= max_entry_chain) {
        world().log().error("AIAgent on \"" + entity().path() +
                            "\": states keep turning the agent away on entry; it stays in \"" +
                            current_state_name() + "\"");
        return;
    }
    ++entry_chain_;
    enter(state);
    --entry_chain_;
}

void AIAgent::enter(AIState& state) {
    // Asked before anything changes, so a refusal leaves the old state running as it was.
    if (!state.admit(*this)) return;
    // The old state leaves while it is still the current one.
    if (AIState* old = current_.get()) old->leave(*this);
    // Entering the same state again keeps the earlier `previous_`, so it does not end up pointing
    // at the current state.
    if (current_.get() != &state) previous_ = current_;
    current_ = &state;
    entered_at_ = world().time();
    // The old state's turning orders are cleared before the new state's entry step, which may set
    // its own.
    rotation_target_.reset();
    facing_set_ = false;
    // The targets are refreshed before the triggers are set up and the state is entered, so both
    // can rely on the new list.
    state.refresh_finder(world(), CacheMoment::on_change_of_state);
    for (auto& t : state.triggers) t->setup(*this);
    state.enter(*this);
    // The entry step may already have moved the agent to another state; that state's animation
    // must not be replaced by this one's.
    if (current_.get() != &state || state.animations.empty()) return;
    int pick = world().random().range(0, static_cast<int>(state.animations.size()));
    play_animation(state.animations[static_cast<size_t>(pick)]);
}

const std::string& AIAgent::current_state_name() const {
    // The function returns a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    return current_ ? current_->name : none;
}

// When two states share a name, the first in the list is found.
AIState* AIAgent::find_state(std::string_view name) const {
    for (const auto& s : states.items) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

float AIAgent::time_in_state() const { return static_cast<float>(world().time() - entered_at_); }

// With a positive speed and a navigation agent this starts travel; otherwise it halts and leaves a
// turn-in-place order, which apply_turn carries out at the end of the tick.
void AIAgent::move_towards(Vec3 point, float movement_speed, float rotation_speed) {
    last_order_frame_ = world().frame_count();
    if (movement_speed > 0 && nav_) {
        motion::go(*nav_, point, movement_speed, rotation_speed);
        facing_set_ = false;
        return;
    }
    if (nav_) motion::halt(*nav_);
    facing_set_ = true;
    facing_point_ = point;
    facing_speed_ = rotation_speed;
}

void AIAgent::move_towards(const Entity& target, float movement_speed, float rotation_speed) {
    move_towards(target.position(), movement_speed, rotation_speed);
}

// Standing still leaves the turn to the state's rotation target or its nearest target.
void AIAgent::stand_still() {
    last_order_frame_ = world().frame_count();
    if (nav_) motion::halt(*nav_);
    facing_set_ = false;
}

// Unlike a turn-in-place order this holds over ticks, until it is replaced or a state is entered.
// Null hands the turn back to the state's nearest target.
void AIAgent::turn_towards(Entity* target, float rotation_speed) {
    rotation_target_ = target;
    rotation_target_speed_ = rotation_speed;
}

Entity* AIAgent::nearest(const std::vector<Ref<Entity>>& targets) const {
    Entity* best = nullptr;
    float best_distance = 0;
    Vec3 here = entity().position();
    for (const Ref<Entity>& ref : targets) {
        Entity* e = ref.get();
        // Targets that are gone or inactive are skipped, so a list cached long ago can still be
        // used; null comes back when none is left.
        if (!e || !e->active_in_tree()) continue;
        float d = distance(here, e->position());
        if (!best || d < best_distance) {
            best = e;
            best_distance = d;
        }
    }
    return best;
}

void AIAgent::play_state_sound() {
    if (current_ && current_->sound && audio_) audio_->play_once(current_->sound);
}

void AIAgent::play_animation(const std::string& entry) {
    Animation* anim = animation_.get();
    if (!anim || entry.empty()) return;
    for (const AnimationEntry& e : animationEntries) {
        if (e.name != entry) continue;
        // The speed is set before the clip starts. A clip with no entry in the list still plays,
        // at the speed it already has.
        if (AnimationState* s = anim->state(entry)) s->speed = e.speed;
    }
    // A clip that is already playing carries on instead of starting over.
    if (!anim->is_playing(entry)) anim->cross_fade(entry);
}

void AIAgent::refresh_finders(CacheMoment moment) {
    for (auto& s : states.items) s->refresh_finder(world(), moment);
}

// Keeps the owner's lifetime with the call, so that run_scheduled can drop the call if the owner
// has gone by then.
void AIAgent::schedule(const Object& owner, float delay, std::function<void()> fn) {
    scheduled_.push_back({owner.lifetime(), world().time() + delay, std::move(fn)});
}

void AIAgent::run_scheduled() {
    double now = world().time();
    std::vector<Scheduled> due;
    auto split = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                       [&](const Scheduled& s) { return s.due > now; });
    // Due calls are moved out before any runs, because a call may schedule another. One added with
    // a delay of 0 therefore waits for the next run.
    std::move(split, scheduled_.end(), std::back_inserter(due));
    scheduled_.erase(split, scheduled_.end());
    for (Scheduled& s : due) {
        // Checked just before each call, since an earlier one in the same batch may have destroyed
        // this owner.
        if (!s.owner.expired()) s.fn();
    }
}

void AIAgent::GetNextPatrolPoint() {
    // Every patrol state in the list moves on to its next point, whether or not it is the current
    // one.
    for (auto& s : states.items) {
        if (auto* patrol = dynamic_cast<PatrolState*>(s.get())) patrol->next_point(*this);
    }
}

}  // namespace engine::ai

namespace engine {

void FieldCodec<ai::AnimationEntry>::read(const Json& j, ai::AnimationEntry& out, FieldReader&) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        throw FieldError("expected {\"name\": clip, \"speed\": number}, got " + json_kind(j));
    // Any other key is an error, so a misspelt "speed" is reported and not silently ignored.
    for (auto& [key, value] : j.items()) {
        if (key != "name" && key != "speed") throw FieldError("unknown key \"" + key + "\"");
    }
    ai::AnimationEntry entry;
    entry.name = j["name"].get<std::string>();
    if (j.contains("speed")) entry.speed = json_to_float(j["speed"]);
    // Written only once everything has been read, so a failed read leaves `out` untouched.
    out = std::move(entry);
}

}  // namespace engine
