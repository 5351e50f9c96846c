// Obtiznost: scales a monster by the current mission's row of its difficulty table before its
// first frame (health, attack, chasing speed, the pace of its walk, how far it notices the
// player) and starts it standing or patrolling, at random, a tenth of a second after creation.
#pragma once

#include <string>

#include "enemies/difficulty_table.h"
#include "platform/ai/ai_agent.h"

namespace enemies {

class Obtiznost : public engine::Component {
public:
    static constexpr const char* class_label = "Obtiznost";
    static void describe(engine::ClassBuilder<Obtiznost>& b);

    // The name of the difficulty table; its rows are the world's shared records.
    std::string sco;
    engine::Ref<engine::ai::AIAgent> fsm;
    // Set once the monster has been scaled. It is copied with the monster's other values, so a
    // copy of a scaled monster is not scaled a second time.
    bool scaled = false;

    void awake() override;
    void start() override;
    void fields_changed() override { table_ = find_table(false); }

private:
    void chovani();
    DifficultyTable* find_table(bool report);
    void scale(const ObtiznostNastaveni& e, int level);
    void raise_detection(engine::ai::AIState* state, float by);

    DifficultyTable* table_ = nullptr;
};

}  // namespace enemies
