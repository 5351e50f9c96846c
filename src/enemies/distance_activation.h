// Distance activation: holders that switch monsters and props on and off by their distance to
// the player, with thresholds from the graphics quality level, and the knock-out of a monster
// for ten seconds (vypniPostavu).
#pragma once

#include "platform/ai/ai_agent.h"
#include "platform/anim/animation.h"

namespace enemies {

// Near and far distances for a quality level; levels outside 0 to 5 give 0 and 0.
struct ActivationDistances {
    int near = 0;
    int far = 0;
};
ActivationDistances activation_distances(int quality_level);

// A monster as two parts: the far part (the object with the agent, which thinks and moves) is
// on within `Daleko` of the player, the near part (the animated model) within `Blizko`. It also
// picks the model's clip from the agent's state. The holder itself stays active.
class zapniObjekty : public engine::Component {
public:
    static constexpr const char* class_label = "zapniObjekty";
    static void describe(engine::ClassBuilder<zapniObjekty>& b);

    engine::Ref<engine::Entity> hrac;
    engine::Ref<engine::Entity> VzdalenyObjekt;
    engine::Ref<engine::Entity> BlizkyObjekt;
    engine::Ref<engine::ai::AIAgent> fsm;
    bool zaply = false;
    bool zaply2 = false;
    bool enable = false;
    float distance = 0;
    int Blizko = 0;
    int Daleko = 0;
    engine::Ref<engine::Animation> anim;

    void awake() override;
    void start() override;

    // The near part off / on.
    void vypni();
    void zapni();

private:
    void progress();
    void VypniVzdaleny();
    void zapniVzdaleny();
    void follow_state();
    void show_state();
};

// A single object switched on within the near distance of the player.
class zapniObjekt : public engine::Component {
public:
    static constexpr const char* class_label = "zapniObjekt";
    static void describe(engine::ClassBuilder<zapniObjekt>& b);

    engine::Ref<engine::Entity> hrac;
    engine::Ref<engine::Entity> Objekt;
    bool zaply = false;
    bool zaply2 = false;
    bool enable = false;
    float distance = 0;
    int Blizko = 0;
    int Daleko = 0;
    engine::Ref<engine::Animation> anim;

    void start() override;

    void vypni();
    void zapni();

private:
    void progress();
};

// Knocks the monster on its object out for ten seconds: no capsule, held kinematic at its
// parent's place, the first two children of `child` hidden, no health; then back with a sliver
// of health. A second knock-out while it lies restarts the ten seconds.
class vypniPostavu : public engine::Component {
public:
    static constexpr const char* class_label = "vypniPostavu";
    static void describe(engine::ClassBuilder<vypniPostavu>& b);
    static constexpr float knocked_out_for = 10.0f;

    engine::Ref<engine::Entity> child;
    engine::Ref<engine::ai::AIAgent> fsm;

    void awake() override;
    void start() override;

    void vypni();

private:
    void zapni();
    void Health();
    void show_body(bool shown);
};

}  // namespace enemies
