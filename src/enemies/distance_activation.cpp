// The distance holders' set-up and checks, and the knock-out's two halves.
#include "enemies/distance_activation.h"

#include <array>

#include "enemies/state_names.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "player/tags.h"

namespace enemies {

using engine::Entity;
using engine::FieldKind;

namespace {

// Indexed by the quality level.
constexpr std::array<int, 6> near_by_quality{40, 40, 50, 55, 60, 70};
// Level 3 gives 55 near and 80 far. At each level the far value is the larger, so a monster's
// model goes off before its agent does. activation_distances checks the level against
// near_by_quality's size alone, so both arrays must keep the same length.
constexpr std::array<int, 6> far_by_quality{65, 65, 70, 80, 85, 90};

// The names the model's clip player lists its clips under.
const std::string clip_idle = "idle";
const std::string clip_walk = "walk";
const std::string clip_run = "run";

// How fast the agent turns while it seeks and while it attacks, degrees per second.
constexpr float seek_turn_speed = 180;
constexpr float attack_turn_speed = 360;

// When the checks begin and how often they run, seconds.
constexpr float first_check = 1.0f;
constexpr float monster_check_every = 0.5f;
constexpr float prop_check_every = 1.0f;
// Shorter than first_check, so the delayed switch-off comes before the first distance check, which
// then brings back whatever is in range.
constexpr float parts_off_after = 0.2f;

// Only reports: the component goes on running, and its later calls pass over the empty reference.
void report_missing(const engine::Component& c, const char* field) {
    c.world().log().error(c.class_name() + " on \"" + c.entity().path() + "\": no object in " +
                          field + "; it is not switched");
}

// A null object is passed over, so callers can hand in an unset reference and still update their
// flag.
void switch_object(Entity* object, bool on) {
    if (object) object->set_active(on);
}

float distance_between(const Entity& a, const Entity& b) {
    return engine::distance(a.position(), b.position());
}

}  // namespace

// Level 2 gives 50 and 70. A level of -1 or 6 gives 0 and 0, and since no distance is below 0, the
// checks then switch nothing on.
ActivationDistances activation_distances(int quality_level) {
    if (quality_level < 0 || quality_level >= static_cast<int>(near_by_quality.size())) return {};
    auto q = static_cast<size_t>(quality_level);
    return {near_by_quality[q], far_by_quality[q]};
}

// ---- zapniObjekty ----------------------------------------------------------------------------

void zapniObjekty::describe(engine::ClassBuilder<zapniObjekty>& b) {
    // The handler names are what call_later and call_repeatedly use in start, so "progress" and
    // "VypniVzdaleny" must stay the same in both places.
    b.field("hrac", &zapniObjekty::hrac, FieldKind::own)
        .field("VzdalenyObjekt", &zapniObjekty::VzdalenyObjekt)
        .field("BlizkyObjekt", &zapniObjekty::BlizkyObjekt)
        .field("fsm", &zapniObjekty::fsm, FieldKind::own)
        .field("zaply", &zapniObjekty::zaply, FieldKind::own)
        .field("zaply2", &zapniObjekty::zaply2, FieldKind::own)
        .field("enable", &zapniObjekty::enable, FieldKind::own)
        .field("distance", &zapniObjekty::distance, FieldKind::own)
        .field("Blizko", &zapniObjekty::Blizko, FieldKind::own)
        .field("Daleko", &zapniObjekty::Daleko, FieldKind::own)
        .field("anim", &zapniObjekty::anim, FieldKind::own)
        .handler("progress", &zapniObjekty::progress)
        .handler("vypni", &zapniObjekty::vypni)
        .handler("zapni", &zapniObjekty::zapni)
        .handler("VypniVzdaleny", &zapniObjekty::VypniVzdaleny)
        .handler("zapniVzdaleny", &zapniObjekty::zapniVzdaleny);
}

// The agent is looked up on the far part itself. Without one, fsm stays empty, and both the clip
// choice and the removal of a dead monster are skipped.
void zapniObjekty::awake() {
    if (Entity* far_part = VzdalenyObjekt.get())
        fsm = far_part->find_component<engine::ai::AIAgent>();
}

void zapniObjekty::start() {
    ActivationDistances d = activation_distances(world().quality_level());
    Blizko = d.near;
    Daleko = d.far;
    hrac = world().first_tagged(game::tag::player);
    if (!VzdalenyObjekt) report_missing(*this, "VzdalenyObjekt");
    if (!BlizkyObjekt) report_missing(*this, "BlizkyObjekt");
    // The player is looked for on the model itself. If it has none, anim stays empty and
    // follow_state sets only the turn speeds.
    if (Entity* model = BlizkyObjekt.get()) {
        anim = model->find_component<engine::Animation>();
        if (engine::Animation* a = anim.get()) a->animate_only_while_visible = true;
    }
    // The near part goes off at once, the far part 0.2 seconds later. zaply2 is already false
    // during that gap, although the far part may still be on.
    vypni();
    call_later("VypniVzdaleny", parts_off_after);
    call_repeatedly("progress", first_check, monster_check_every);
}

// At level 3 the model comes on below 55 and goes off above it, and the agent's part does the same
// around 80. At exactly 55 or 80 neither branch is taken, so the part stays as it was.
void zapniObjekty::progress() {
    Entity* player = hrac.get();
    Entity* far_part = VzdalenyObjekt.get();
    // Measured from the far part, since that is what moves. If the player or the part is gone, the
    // last distance stays in force; before any measurement that is 0, which counts as near.
    if (player && far_part) distance = distance_between(*far_part, *player);
    follow_state();
    if (distance < static_cast<float>(Blizko) && !zaply) {
        zapni();
    } else if (distance > static_cast<float>(Blizko) && zaply) {
        vypni();
        // A dead monster goes for good once the player has left it behind.
        engine::ai::AIAgent* agent = fsm.get();
        // Reached only on the check that switches the model off. A monster that dies with its
        // model already off therefore stays until the player has come near and gone away again.
        if (agent && agent->current_state_name() == state_name::dead) world().destroy(&entity());
    }
    // Comes after the near test: a player who jumps from 90 to 50 between two checks gets the
    // model first and then the far part, and zapniVzdaleny picks the clip again.
    if (distance < static_cast<float>(Daleko) && !zaply2) zapniVzdaleny();
    else if (distance > static_cast<float>(Daleko) && zaply2) VypniVzdaleny();
}

// The turn speeds of seeking and attacking, and the model's clip for the agent's state; the clip
// is chosen only while the model is shown, since a switched-off player plays nothing.
void zapniObjekty::follow_state() {
    engine::ai::AIAgent* agent = fsm.get();
    engine::ai::AIState* state = agent ? agent->current_state() : nullptr;
    if (!state) return;
    engine::Animation* a = anim.get();
    // False without an animation player as well as for a clip the model lacks, so the choices
    // below need no null check of their own.
    auto has = [a](const std::string& clip) { return a && a->state(clip); };
    const std::string* clip = nullptr;
    if (state->name == state_name::patrol) {
        clip = &clip_walk;
    } else if (state->name == state_name::seek) {
        // Set before the model is looked at, so the turn speed holds even while the model is off.
        state->rotationSpeed = seek_turn_speed;
        clip = has(clip_run) ? &clip_run : &clip_walk;
    } else if (state->name == state_name::idle) {
        clip = has(clip_idle) ? &clip_idle : &clip_walk;
    } else if (state->name == state_name::attack) {
        state->rotationSpeed = attack_turn_speed;
    }
    // Attacking, being dead and other states leave clip null, so whatever is playing goes on.
    if (!clip || !a || !a->live()) return;
    // This runs every half second; without the test the same clip would be faded in again at each
    // check.
    if (!a->is_playing(*clip)) a->cross_fade(*clip);
}

// The flag follows the order given, not the object: it changes even when BlizkyObjekt is unset,
// which keeps progress from repeating the call.
void zapniObjekty::vypni() {
    switch_object(BlizkyObjekt.get(), false);
    zaply = false;
}

// The model must be on before show_state, because follow_state picks no clip for a player that is
// not live.
void zapniObjekty::zapni() {
    switch_object(BlizkyObjekt.get(), true);
    zaply = true;
    show_state();
}

void zapniObjekty::VypniVzdaleny() {
    switch_object(VzdalenyObjekt.get(), false);
    zaply2 = false;
}

void zapniObjekty::zapniVzdaleny() {
    switch_object(VzdalenyObjekt.get(), true);
    zaply2 = true;
    // The model under the far part may have been switched on while the far part was off.
    if (zaply) show_state();
}

// A model coming into view shows the state's clip at once, not the player's default until the
// next check; a dead monster's model lies down again rather than stand about in its idle clip.
void zapniObjekty::show_state() {
    // Handles the living states; the dead state matches none of its branches and gets its first
    // listed animation below.
    follow_state();
    engine::ai::AIAgent* agent = fsm.get();
    engine::ai::AIState* state = agent ? agent->current_state() : nullptr;
    if (state && state->name == state_name::dead && !state->animations.empty())
        agent->play_animation(state->animations.front());
}

// ---- zapniObjekt -----------------------------------------------------------------------------

void zapniObjekt::describe(engine::ClassBuilder<zapniObjekt>& b) {
    b.field("hrac", &zapniObjekt::hrac, FieldKind::own)
        .field("Objekt", &zapniObjekt::Objekt)
        .field("zaply", &zapniObjekt::zaply, FieldKind::own)
        .field("zaply2", &zapniObjekt::zaply2, FieldKind::own)
        .field("enable", &zapniObjekt::enable, FieldKind::own)
        .field("distance", &zapniObjekt::distance, FieldKind::own)
        .field("Blizko", &zapniObjekt::Blizko, FieldKind::own)
        .field("Daleko", &zapniObjekt::Daleko, FieldKind::own)
        .field("anim", &zapniObjekt::anim, FieldKind::own)
        .handler("progress", &zapniObjekt::progress)
        .handler("vypni", &zapniObjekt::vypni)
        .handler("zapni", &zapniObjekt::zapni);
}

// Uses the near distance alone, so Daleko stays 0. The object remains as placed for 0.2 seconds,
// then is off until the first check at one second, even with the player beside it.
void zapniObjekt::start() {
    Blizko = activation_distances(world().quality_level()).near;
    hrac = world().first_tagged(game::tag::player);
    if (!Objekt) report_missing(*this, "Objekt");
    call_later("vypni", parts_off_after);
    call_repeatedly("progress", first_check, prop_check_every);
}

// Measured from the object, not from the holder. At level 0 it comes on below 40 and goes off
// above 40; at exactly 40 nothing changes.
void zapniObjekt::progress() {
    Entity* player = hrac.get();
    Entity* object = Objekt.get();
    if (player && object) distance = distance_between(*object, *player);
    if (distance < static_cast<float>(Blizko) && !zaply) zapni();
    else if (distance > static_cast<float>(Blizko) && zaply) vypni();
}

void zapniObjekt::vypni() {
    switch_object(Objekt.get(), false);
    zaply = false;
}

void zapniObjekt::zapni() {
    switch_object(Objekt.get(), true);
    zaply = true;
}

// ---- vypniPostavu ----------------------------------------------------------------------------

void vypniPostavu::describe(engine::ClassBuilder<vypniPostavu>& b) {
    // "zapni" has to be a handler because the return after a knock-out is scheduled and cancelled
    // by that name.
    b.field("child", &vypniPostavu::child)
        .field("fsm", &vypniPostavu::fsm, FieldKind::own)
        .handler("vypni", &vypniPostavu::vypni)
        .handler("zapni", &vypniPostavu::zapni)
        .handler("Health", &vypniPostavu::Health);
}

void vypniPostavu::awake() { fsm = entity().find_component<engine::ai::AIAgent>(); }

void vypniPostavu::start() {
    if (!child) report_missing(*this, "child");
    if (!fsm)
        world().log().error("vypniPostavu on \"" + entity().path() +
                            "\": no AIAgent on the object; its health is left alone");
}

// Knock-outs at 0 and 6 seconds bring the monster back at 16: the second cancels the return due at
// 10. The collider, body, parent and agent are each optional, and a missing one skips only its own
// step.
void vypniPostavu::vypni() {
    if (auto* capsule = entity().find_component<engine::CapsuleCollider>())
        capsule->set_enabled(false);
    // An object without a parent lies where it was.
    if (Entity* parent = entity().parent()) entity().set_position(parent->position());
    if (auto* body = entity().find_component<engine::Rigidbody>()) body->is_kinematic = true;
    show_body(false);
    if (engine::ai::AIAgent* agent = fsm.get()) agent->health = 0;
    // Back ten seconds after the latest knock-out, not after the first of two.
    cancel_calls("zapni");
    call_later("zapni", knocked_out_for);
}

// Undoes the steps of vypni except the move: nothing here puts the monster back where it stood
// when knocked out.
void vypniPostavu::zapni() {
    if (auto* body = entity().find_component<engine::Rigidbody>()) body->is_kinematic = false;
    if (auto* capsule = entity().find_component<engine::CapsuleCollider>())
        capsule->set_enabled(true);
    Health();
    show_body(true);
}

// A flat 2, whatever the agent's maximum health is.
void vypniPostavu::Health() {
    if (engine::ai::AIAgent* agent = fsm.get()) agent->health = 2;
}

void vypniPostavu::show_body(bool shown) {
    Entity* body = child.get();
    if (!body) return;
    // Children after the second keep their state, and a body with fewer than two is handled by the
    // count test.
    for (size_t i = 0; i < 2 && i < body->child_count(); ++i) body->child(i)->set_active(shown);
}

}  // namespace enemies
