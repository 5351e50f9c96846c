// ExampleGotHitComponent: hits, the scheduled death check and the one-time death report.
#include "enemies/example_got_hit_component.h"

#include "enemies/state_names.h"
#include "platform/ai/projectile.h"
#include "platform/core/world.h"
#include "player/messages.h"
#include "player/tags.h"

namespace enemies {

using engine::FieldKind;

// Passes damage on to the monster's agent and watches for its dead state. Damage messages and
// marked projectiles both end in the agent's hit, and each Damage message also tests for death at
// once and schedules a later test. The first test that finds the dead state reports to the
// player's controller and switches the colliders off; the dead flag stops the later ones. The
// agent is found in awake, the hit box and controller in start.
void ExampleGotHitComponent::describe(engine::ClassBuilder<ExampleGotHitComponent>& b) {
    b.field("projectileDamage", &ExampleGotHitComponent::projectileDamage)
        .field("fsm", &ExampleGotHitComponent::fsm, FieldKind::own)
        .field("dead", &ExampleGotHitComponent::dead, FieldKind::own)
        .field("control", &ExampleGotHitComponent::control, FieldKind::own)
        .field("kollider", &ExampleGotHitComponent::kollider, FieldKind::own)
        .field("anim", &ExampleGotHitComponent::anim, FieldKind::own)
        .handler(game::message::damage, &ExampleGotHitComponent::Damage)
        .handler("deadCheck", &ExampleGotHitComponent::deadCheck)
        .handler("OnStartDefending", &ExampleGotHitComponent::OnStartDefending)
        .handler("OnStopDefending", &ExampleGotHitComponent::OnStopDefending);
}

void ExampleGotHitComponent::awake() {
    fsm = entity().find_component<engine::ai::AIAgent>();
    anim = entity().find_component<engine::Animation>();
    // The children are searched only when the object has no animation player of its own.
    if (!anim) anim = entity().find_in_children<engine::Animation>(true);
    if (!fsm)
        world().log().error("ExampleGotHitComponent on \"" + entity().path() +
                            "\": no AIAgent on the object; hits are not counted");
}

void ExampleGotHitComponent::start() {
    kollider = entity().find_component<engine::BoxCollider>();
    if (!kollider)
        world().log().error("ExampleGotHitComponent on \"" + entity().path() +
                            "\": no BoxCollider (hit box) on the object");
    engine::Entity* player_object = world().first_tagged(game::tag::player);
    control = player_object ? player_object->find_component<player::playercontroller>() : nullptr;
    if (!control)
        world().log().error("ExampleGotHitComponent on \"" + entity().path() +
                            "\": no playercontroller on an object tagged \"Player\"; deaths are "
                            "not reported");
}

void ExampleGotHitComponent::Damage(float dmg) {
    if (fsm) fsm->hit(dmg);
    // A burst of hits leaves one check, a second after the last of them.
    cancel_calls("deadCheck");
    // Hits at 0 and 0.4 seconds leave a single check, at 1.4. It catches a monster whose agent
    // turns to the dead state only after the hit.
    call_later("deadCheck", 1.0f);
    death_test();
}

void ExampleGotHitComponent::deadCheck() { death_test(); }

void ExampleGotHitComponent::death_test() {
    // Goes by the agent's state, not its health, so a monster at 0 health is not reported until
    // the agent has changed state.
    if (dead || !fsm || fsm->current_state_name() != state_name::dead) return;
    // Without a controller the death goes uncounted, but the body's colliders are still switched
    // off.
    if (control) control->odpocetKonce();
    dead = true;
    if (auto* body = entity().find_component<engine::CharacterController>())
        body->set_enabled(false);
    if (kollider) kollider->set_enabled(false);
}

// Each marked projectile costs the fixed projectileDamage of this component; other colliders are
// ignored.
void ExampleGotHitComponent::on_trigger_enter(engine::Collider& other) {
    if (fsm && other.entity().find_component<engine::ai::ProjectileMarker>())
        fsm->hit(projectileDamage);
}

}  // namespace enemies
