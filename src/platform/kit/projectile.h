// The kit's projectiles (rocket, arrow, energy ball, slug): a copy flies from where the weapon
// made it along its forward axis, stepped once per physics step with a ray over each step's path
// so that fast ones cannot pass through thin walls. Its flight ends at the first solid collider
// the ray meets or at the first trigger volume whose object (or a parent) takes "Damage", such
// as a monster's hit volume; other trigger volumes (pickups, ladders) are flown through. At the
// end of its flight it blasts through its explosion template, or sends "Damage" upwards from what
// it struck and then sticks there or goes. Objects tagged `ignore_tag` and everything below them
// (the player who fired it) are flown through. A projectile that never strikes anything is
// removed after `lifetime` seconds.
//
// The object carries a kinematic Rigidbody with a collider, so that trigger volumes see it, and
// the AI package's "ProjectileMarker", so that monsters take their projectile damage on contact.
// The projectile removes its object itself; it holds the marker switched off so that the marker
// does not also remove it after unrelated trigger contacts.
#pragma once

#include <string>

#include "platform/core/class_info.h"

namespace engine {

class Rigidbody;

class Projectile : public Component {
public:
    static constexpr const char* class_label = "Projectile";
    static void describe(ClassBuilder<Projectile>& b);

    float speed = 40;       // units per second at launch
    float gravity = 0;      // downward acceleration, units per second squared
    float damage = 50;      // "Damage" to what it strikes (not sent when it blasts)
    float force = 0;        // push on a struck rigid body along the flight
    float lifetime = 5;     // seconds of flight before it is removed
    bool explode = false;   // blasts through `explosion` at the end of its flight
    Ref<Entity> explosion;  // template of the blast, made at the point of impact
    bool stick = false;     // stays where it struck, moving with what it struck
    float stick_time = 10;  // seconds a stuck projectile stays
    int layer_mask = -1;    // layers its ray tests (a bit per layer; -1 for all)
    std::string ignore_tag = "Player";

    void awake() override;
    void start() override;
    void fixed_update() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;

    bool flying() const { return state_ == State::flying; }
    bool stuck() const { return state_ == State::stuck || state_ == State::sticking; }
    Vec3 velocity() const { return velocity_; }
    // How many times its flight ended: 0 or 1.
    int impacts() const { return impacts_; }
    // What ended its flight, while that object lives.
    Entity* struck() const { return struck_.get(); }

private:
    // After an impact the object stays where it struck until the frame's physics steps are
    // over, so that the trigger volume it struck (a monster's) still sees it and its marker.
    enum class State { waiting, flying, ending, sticking, stuck };
    bool check_setup();
    bool ignored(const Entity& e) const;
    void impact(Entity* target, Vec3 point, Rigidbody* body);
    // Leaves the physics: no more contacts, no more blocked rays.
    void leave_physics();

    State state_ = State::waiting;
    Vec3 velocity_;
    float flown_ = 0;
    int impacts_ = 0;
    Ref<Entity> struck_;
};

}  // namespace engine
