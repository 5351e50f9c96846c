// Obtiznost: the per-mission scaling of a monster and its random first state.
#include "enemies/obtiznost.h"

#include <algorithm>

#include "enemies/attack_state.h"
#include "enemies/state_names.h"
#include "menus/pref_keys.h"
#include "platform/ai/stock_states.h"
#include "platform/ai/stock_triggers.h"
#include "platform/core/world.h"

namespace enemies {

namespace {

using engine::ai::AIAgent;

// How much farther a monster notices the player on each mission.
constexpr float detection_per_level = 0.6f;
// The moving animation's speed follows the speed factor over this, and never drops below 1.
constexpr float animation_speed_divisor = 2.5f;
constexpr float min_animation_speed = 1;
// The animation entry of the monster's moving animation.
constexpr size_t moving_entry = 1;

// The first state of the class among the agents on the object and below it.
template <class S>
S* first_state_below(const engine::Entity& object) {
    for (AIAgent* agent : object.find_all_in_children<AIAgent>(true)) {
        if (S* s = agent->find_state_of<S>()) return s;
    }
    return nullptr;
}

}  // namespace

void Obtiznost::describe(engine::ClassBuilder<Obtiznost>& b) {
    b.field("sco", &Obtiznost::sco)
        .field("fsm", &Obtiznost::fsm, engine::FieldKind::own)
        .field("scaled", &Obtiznost::scaled)
        .handler("chovani", &Obtiznost::chovani);
}

void Obtiznost::awake() {
    fsm = entity().find_component<AIAgent>();
    if (!fsm)
        world().log().error("Obtiznost on \"" + entity().path() +
                            "\": no AIAgent on the object; the monster is not scaled");
    table_ = find_table(true);
    call_later("chovani", 0.1f);
}

DifficultyTable* Obtiznost::find_table(bool report) {
    DifficultyTables* tables = difficulty_tables(world());
    DifficultyTable* table = tables ? tables->find(sco) : nullptr;
    if (!table && report) {
        world().log().error("Obtiznost on \"" + entity().path() +
                            "\": no difficulty table named \"" + sco + "\" in " + difficulty_file +
                            "; the monster keeps its own values");
    }
    return table;
}

void Obtiznost::start() {
    if (scaled) return;
    scaled = true;
    if (!table_) return;
    auto& rows = table_->rows;
    // The first mission never speeds monsters up, whatever its row says; the shared record
    // itself is changed, so every monster reads it so.
    if (!rows.empty() && rows.front()) rows.front()->Rychlost = 1;
    int level = world().prefs().get_int(game::pref::mission);
    // A mission past the table's end (or a damaged negative one) keeps the monster as made.
    if (level < 0 || static_cast<size_t>(level) >= rows.size() || !rows[static_cast<size_t>(level)])
        return;
    if (fsm) scale(*rows[static_cast<size_t>(level)], level);
}

void Obtiznost::scale(const ObtiznostNastaveni& e, int level) {
    AIAgent& agent = *fsm;
    std::vector<std::string> missing;
    agent.health *= e.Zivot;
    agent.maxHealth *= e.Zivot;
    if (auto* attack = agent.find_state_of<AttackState>()) {
        attack->attackDamage *= e.Utok * 0.5f;
    } else {
        missing.push_back("no attack state");
    }
    if (auto* seek = agent.find_state_of<engine::ai::SeekState>()) {
        seek->movementSpeed *= e.Rychlost;
    } else {
        missing.push_back("no seek state");
    }
    float farther = static_cast<float>(level) * detection_per_level;
    auto* idle = first_state_below<engine::ai::IdleState>(entity());
    auto* patrol = first_state_below<engine::ai::PatrolState>(entity());
    if (!idle) missing.push_back("no idle state");
    if (!patrol) missing.push_back("no patrol state");
    raise_detection(idle, farther);
    raise_detection(patrol, farther);
    if (agent.animationEntries.size() > moving_entry) {
        float& speed = agent.animationEntries[moving_entry].speed;
        speed = std::max(min_animation_speed, speed * (e.Rychlost / animation_speed_divisor));
    } else {
        missing.push_back("fewer than two animation entries");
    }
    if (missing.empty()) return;
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    world().log().warning("Obtiznost on \"" + entity().path() + "\": " + list +
                          "; those parts are not scaled");
}

void Obtiznost::raise_detection(engine::ai::AIState* state, float by) {
    if (!state) return;
    for (auto& trigger : state->triggers) {
        if (auto* within = dynamic_cast<engine::ai::WithinDistanceTrigger*>(trigger.get()))
            within->distance += by;
    }
}

void Obtiznost::chovani() {
    if (!fsm) return;
    bool stand = world().random().range(0, 2) == 1;
    fsm->change_state(stand ? state_name::idle : state_name::patrol);
}

}  // namespace enemies
