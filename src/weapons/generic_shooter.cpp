// The reference firearm.
#include "weapons/generic_shooter.h"

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/physics/physics.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace weapons {

namespace {

// Most rounds a magazine or reserve starts with; a pickup may add beyond it in play.
constexpr int max_rounds = 100000;

}  // namespace

// Each range() bounds the field named just before it. ammoToReload starts at 1, as a magazine size
// of 0 would make every reload move nothing; ammo and currentammo may start at 0, which update()
// handles by reloading or clicking.
void genericShooter::describe(engine::ClassBuilder<genericShooter>& b) {
    b.field("normalposition", &genericShooter::normalposition)
        .field("aimposition", &genericShooter::aimposition)
        .field("retractPos", &genericShooter::retractPos)
        .field("aimFOV", &genericShooter::aimFOV)
        .field("normalFOV", &genericShooter::normalFOV)
        .field("weaponnormalFOV", &genericShooter::weaponnormalFOV)
        .field("weaponaimFOV", &genericShooter::weaponaimFOV)
        .field("speed", &genericShooter::speed)
        .field("myAudioSource", &genericShooter::myAudioSource)
        .field("fireAudioSource", &genericShooter::fireAudioSource)
        .field("emptySound", &genericShooter::emptySound)
        .field("fireSound", &genericShooter::fireSound)
        .field("readySound", &genericShooter::readySound)
        .field("reloadSound", &genericShooter::reloadSound)
        .field("ammoToReload", &genericShooter::ammoToReload)
        .range(1, max_rounds)
        .own("ammoToReloadStatic", &genericShooter::ammoToReloadStatic)
        .field("projectilecount", &genericShooter::projectilecount)
        .range(1, engine::HitscanFirer::max_projectile_count)
        .field("inaccuracy", &genericShooter::inaccuracy)
        .field("spreadNormal", &genericShooter::spreadNormal)
        .field("spreadAim", &genericShooter::spreadAim)
        .field("force", &genericShooter::force)
        .field("damage", &genericShooter::damage)
        .field("range", &genericShooter::range)
        .field("smoothdamping", &genericShooter::smoothdamping)
        .field("recoil", &genericShooter::recoil)
        .field("fireAnim", &genericShooter::fireAnim)
        .field("fireAnimSpeed", &genericShooter::fireAnimSpeed)
        .range(0.05, 20)
        .field("reloadAnim", &genericShooter::reloadAnim)
        .field("readyAnim", &genericShooter::readyAnim)
        .field("hideAnim", &genericShooter::hideAnim)
        .field("shell", &genericShooter::shell)
        .field("shellPos", &genericShooter::shellPos)
        .field("shellejectdelay", &genericShooter::shellejectdelay)
        .field("ammo", &genericShooter::ammo)
        .range(0, max_rounds)
        .field("currentammo", &genericShooter::currentammo)
        .range(0, max_rounds)
        .field("muzzle", &genericShooter::muzzle)
        .field("clipShell", &genericShooter::clipShell)
        .field("weaponcamera", &genericShooter::weaponcamera)
        .field("recoilCamera", &genericShooter::recoilCamera)
        .field("runXrotation", &genericShooter::runXrotation)
        .own("nextField", &genericShooter::nextField)
        .own("weaponnextfield", &genericShooter::weaponnextfield)
        .own("wantedrotation", &genericShooter::wantedrotation)
        .own("canaim", &genericShooter::canaim)
        .own("canfire", &genericShooter::canfire)
        .own("canreload", &genericShooter::canreload)
        .own("retract", &genericShooter::retract)
        .own("isreloading", &genericShooter::isreloading)
        .field("grenadethrower", &genericShooter::grenadethrower)
        .field("rayfirer", &genericShooter::rayfirer)
        .field("player", &genericShooter::player)
        .own("aijm", &genericShooter::aijm);
    // Senders reach these methods by the registered name, not the method name, so changing a
    // string here cuts off whoever sends it. A reload asked for this way passes the same refusal
    // test as one from update().
    b.handler("onstart", &genericShooter::onstart)
        .handler(game::message::draw, &genericShooter::doNormal)
        .handler(game::message::retract, &genericShooter::doRetract)
        .handler("aim1", &genericShooter::aim1)
        .handler("aim2", &genericShooter::aim2)
        .handler("Fire", &genericShooter::Fire)
        .handler("granat", &genericShooter::granat)
        .handler("reload", &genericShooter::reload);
}

// Copies the shot settings onto the firer, because the message fire() sends carries none of them.
// Only a draw calls this, so damage, range, force or projectilecount changed in play reach the
// firer at the next draw; the spread is also rewritten every frame by aim_or_hip().
void genericShooter::write_firer_settings() {
    engine::HitscanFirer* firer = firer_on(rayfirer);
    if (!firer) return;
    firer->spread = inaccuracy;
    firer->damage = damage;
    firer->range = range;
    firer->force = force;
    firer->projectile_count = projectilecount;
}

// ---- drawing and putting away -------------------------------------------------------------

void genericShooter::start() {
    // Must be saved before anything can reload, since reload() ends by writing this copy back into
    // ammoToReload.
    ammoToReloadStatic = ammoToReload;
    // The zoom targets begin at the hip values because update() zooms towards them before
    // aim_or_hip() has chosen any.
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
    stop_animation();
    onstart();
}

// Names the references the steps use without a test of their own, such as player. clipShell and
// recoilCamera are left out because they are tested wherever they are used, so a weapon may go
// without them.
bool genericShooter::check_setup() {
    engine::RequiredRefs refs(*this);
    need_player_and_animation(refs, player);
    refs.need(firer_on(rayfirer) != nullptr, "field \"rayfirer\" (an object with a HitscanFirer)");
    refs.field(myAudioSource, "myAudioSource");
    refs.field(fireAudioSource, "fireAudioSource");
    return check_once(refs, {{fireAnim, "fireAnim"},
                             {reloadAnim, "reloadAnim"},
                             {readyAnim, "readyAnim"},
                             {hideAnim, "hideAnim"}});
}

void genericShooter::onstart() {
    if (!check_setup()) return;
    if (myAudioSource) myAudioSource->stop();
    if (fireAudioSource) fireAudioSource->stop();
    write_firer_settings();
    stop_animation();
    // A draw during a reload stops here, with no ready sound or clip. reload() turns the call down
    // while isreloading is set, so no second batch of rounds moves and the running setreload()
    // still ends the lock.
    if (isreloading) {
        reload();
        return;
    }
    // A put-away can cut deactivateShell() off before it shows the model again, so the draw does
    // it.
    if (clipShell) clipShell->set_active(true);
    play_on(myAudioSource.get(), readySound);
    play_clip(readyAnim);
    // The flags go up at once, yet no shot leaves during the ready clip, because fire() refuses
    // while a clip plays.
    canaim = true;
    canfire = true;
}

void genericShooter::doRetract() { play_clip(hideAnim); }

// A switch asked for during the emptying shot puts the weapon away half a second later; a reload
// that began once the hide clip had ended is cut off there, with its routine. Its lock must not
// outlive it, or switching and climbing would stay locked for good and the weapon would refuse
// every later reload. The rounds it moved stay moved.
void genericShooter::on_disable() {
    if (!isreloading || entity().destroy_pending()) return;
    // The same three changes as the end of setreload(), which a cut-off routine never reaches. A
    // new lock added there needs its release here too.
    isreloading = false;
    canaim = true;
    holder(player).lock_for_reload(false);
}

void genericShooter::aim1() {
    // Only the wish to aim is flipped. aim_or_hip() also asks for canaim and a player who is not
    // running, so a weapon lowered by a reload or a run comes back up to aim by itself.
    if (entity().active_in_tree()) aijm = !aijm;
}

void genericShooter::granat() {
    if (entity().active_in_tree() && !animation_playing())
        start_throw(grenadethrower, retract, &canaim);
}

// ---- every frame --------------------------------------------------------------------------

void genericShooter::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    // These targets were set by aim_or_hip() in the frame before, so the zoom follows a change of
    // aim one frame late.
    zoom_cameras(dt, nextField, weaponnextfield, weaponcamera.get());
    if (throw_held() && !animation_playing()) start_throw(grenadethrower, retract, &canaim);
    if (retract) {
        canaim = false;
        canfire = false;
        move_model_towards(retractPos, 5 * dt);
    }
    holder(player).show_ammo(currentammo, ammo);
    sway(dt);
    aim_or_hip(dt);
    // Has to follow sway(), which sets canfire afresh each frame; the other way round, the false
    // set for an empty weapon would be lost before the trigger test below.
    if (currentammo <= 0) empty_or_reload();
    if (canfire && (shoot_held() || (jump_held() && !isreloading))) fire();
}

void genericShooter::sway(float dt) {
    float x = mouse_pitch_sway();
    if (holder(player).running()) {
        canfire = false;
        x += runXrotation;
    } else {
        canfire = true;
    }
    wantedrotation = sway_towards(x, dt);
}

void genericShooter::aim_or_hip(float dt) {
    // A reload clears canaim, which brings the weapon to the hip for its length while aijm keeps
    // the player's choice.
    bool aiming = aijm && canaim && !holder(player).running();
    inaccuracy = aiming ? spreadAim : spreadNormal;
    // Scaling by dt keeps the glide independent of the frame rate: speed 2 gives a step of 0.04 in
    // a frame of 0.02 s.
    move_model_towards(aiming ? aimposition : normalposition, speed * dt);
    weaponnextfield = aiming ? weaponaimFOV : weaponnormalFOV;
    nextField = aiming ? aimFOV : normalFOV;
    // Every shot uses the spread of the aiming state it is fired in.
    if (engine::HitscanFirer* firer = firer_on(rayfirer)) firer->spread = inaccuracy;
}

void genericShooter::empty_or_reload() {
    if (ammo > 0) {
        // A reserve refilled while the trigger was held clicking would otherwise leave reloads
        // refused for good.
        canreload = true;
        // Called every frame while the weapon is empty; reload() refuses until the shot clip has
        // ended, then accepts once.
        reload();
        return;
    }
    canfire = false;
    canreload = false;
    // The jump key clicks only when the source is silent, so holding it does not start a new click
    // over one still playing.
    if (shoot_held() || (jump_held() && myAudioSource && !myAudioSource->is_playing())) {
        if (myAudioSource) myAudioSource->play_once(emptySound);
    } else {
        canreload = true;
    }
}

// ---- shooting and reloading ---------------------------------------------------------------

void genericShooter::fire() {
    // Without a round there is no shot, so the count never goes below zero.
    if (!usable() || !entity().active_in_tree() || animation_playing() || currentammo <= 0) return;
    kick(-0.05f, -0.01f);
    if (recoilCamera) recoilCamera->send_message(game::message::recoil, recoil);
    start_routine(flashthemuzzle());
    if (rayfirer) rayfirer->send_message(engine::kit::message::fire);
    play_shot(fireAudioSource.get(), fireSound, 0.9f, 1.0f);
    // fire() refuses while this clip plays, so with the trigger held the clip's playing time sets
    // the rate of fire.
    play_clip(fireAnim, fireAnimSpeed);
    currentammo -= 1;
    start_routine(ejectshell(shellejectdelay));
    // Usually refused, as the shot clip has just started; update() asks again each frame while the
    // count is 0.
    if (currentammo <= 0) reload();
}

void genericShooter::reload() {
    if (!usable() || animation_playing() || !canreload || isreloading) return;
    float L = clip_length(reloadAnim);
    start_routine(setreload(L));
    // The model is away for the first half of the clip: with a clip of 2 s it returns after 1 s,
    // and the lock ends after 2 s.
    start_routine(deactivateShell(L * 0.5f));
    play_on(myAudioSource.get(), reloadSound);
    play_clip(reloadAnim);
    // Takes a full magazine or whatever is left. With ammoToReload 30, ammo 12 and currentammo 0,
    // n is 12, leaving 0 in reserve and 12 in the weapon. The rounds count at once, but the reload
    // clip still holds back the shot.
    int n = ammoToReload <= ammo ? ammoToReload : ammo;
    ammo -= n;
    currentammo += n;
    ammoToReload = ammoToReloadStatic;
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine genericShooter::setreload(float waitTime) {
    // Holds the player's lock and the aim for waitTime, the reload clip's length. isreloading also
    // makes reload() refuse a second start and update() ignore the jump key as a trigger.
    holder(player).lock_for_reload(true);
    canaim = false;
    isreloading = true;
    co_await engine::wait_seconds(waitTime);
    isreloading = false;
    canaim = true;
    holder(player).lock_for_reload(false);
}

engine::Routine genericShooter::deactivateShell(float waitTime) {
    if (clipShell) clipShell->set_active(false);
    co_await engine::wait_seconds(waitTime);
    // Tested again because the model may have gone during the wait.
    if (clipShell) clipShell->set_active(true);
}

// Not a coroutine itself: it hands on the routine eject_case() makes, which the caller must give
// to start_routine().
engine::Routine genericShooter::ejectshell(float waitTime) {
    return eject_case(waitTime, shell, shellPos, {30, 80, 0}, {500, 20, 800});
}

engine::Routine genericShooter::flashthemuzzle() { return flash(muzzle); }

engine::Routine genericShooter::setThrowGrenade() {
    return throw_grenade(grenadethrower, retract, &canaim);
}

}  // namespace weapons
