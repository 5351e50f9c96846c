// Projectiles: the marker that tells a monster's trigger volume it was struck by a projectile
// (its object goes one frame after its first collision, or after its first trigger contact with
// an object not tagged as the player), and the package's ranged projectile that a state fires.
#pragma once

#include "platform/ai/ai_state.h"

namespace engine::ai {

class ProjectileMarker : public Component {
public:
    static constexpr const char* class_label = "ProjectileMarker";
    static void describe(ClassBuilder<ProjectileMarker>& b);

    // Trigger contacts with objects of this tag do not spend the projectile.
    std::string sparedTag = "Player";

    void update() override;
    void on_collision_enter(const Collision& collision) override;
    void on_trigger_enter(Collider& other) override;
    bool spent() const { return spent_frame_ >= 0; }

private:
    void spend();
    int64_t spent_frame_ = -1;
};

// Flies straight ahead at `speed`; the first collider its path crosses ends the flight, and when
// that collider's object (or a parent) bears the target's tag it is sent "Damage" with the
// attack damage. It is removed after `lifetime` seconds at the latest.
class AIProjectile : public Component {
public:
    static constexpr const char* class_label = "AIProjectile";
    static void describe(ClassBuilder<AIProjectile>& b);

    float speed = 20;
    float lifetime = 5;
    // Own state: the blow it carries.
    float damage = 0;
    std::string targetTag;

    void launch(const AttackData& data);
    void update() override;
    const AttackData& attack() const { return attack_; }

private:
    bool launched_ = false;
    double launched_at_ = 0;
    AttackData attack_;
};

}  // namespace engine::ai
