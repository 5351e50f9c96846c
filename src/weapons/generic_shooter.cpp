// The reference firearm.
#include "weapons/generic_shooter.h"

#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/physics/physics.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace weapons {

using engine::Quat;

namespace {

// Most rounds a magazine or reserve starts with; a pickup may add beyond it in play.
constexpr int max_rounds = 100000;

}  // namespace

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
    b.handler("onstart", &genericShooter::onstart)
        .handler(game::message::draw, &genericShooter::doNormal)
        .handler(game::message::retract, &genericShooter::doRetract)
        .handler("aim1", &genericShooter::aim1)
        .handler("aim2", &genericShooter::aim2)
        .handler("Fire", &genericShooter::Fire)
        .handler("granat", &genericShooter::granat)
        .handler("reload", &genericShooter::reload);
}

// ---- helpers ------------------------------------------------------------------------------

engine::Animation* genericShooter::animation() const {
    return entity().find_component<engine::Animation>();
}

bool genericShooter::animation_playing() const {
    engine::Animation* a = animation();
    return a && a->is_playing();
}

float genericShooter::clip_length(const engine::AnimationClip* clip) const {
    engine::Animation* a = animation();
    const engine::AnimationState* s = a && clip ? a->state(clip->name) : nullptr;
    return s ? s->length() : 0.0f;
}

void genericShooter::play_on(engine::AudioSource* source, const engine::AudioClip* clip) {
    if (!source) return;
    source->clip = clip;
    source->loop = false;
    source->volume = 1;
    source->play();
}

void genericShooter::write_firer_settings() {
    engine::HitscanFirer* firer = rayfirer ? rayfirer->find_component<engine::HitscanFirer>() : nullptr;
    if (!firer) return;
    firer->spread = inaccuracy;
    firer->damage = damage;
    firer->range = range;
    firer->force = force;
    firer->projectile_count = projectilecount;
}

// ---- drawing and putting away -------------------------------------------------------------

void genericShooter::start() {
    ammoToReloadStatic = ammoToReload;
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
    if (engine::Animation* a = animation()) a->stop();
    onstart();
}

bool genericShooter::check_setup() {
    if (checked_) return usable_;
    checked_ = true;
    engine::Animation* a = animation();
    engine::RequiredRefs refs(*this);
    auto need = [&](bool ok, const char* what) { refs.need(ok, what); };
    need(a != nullptr, "an Animation on the weapon object");
    need(rayfirer && rayfirer->find_component<engine::HitscanFirer>(), "field \"rayfirer\" (an object with a HitscanFirer)");
    need(holder().complete(),
         "field \"player\" (the object with playercontroller and weaponselector)");
    refs.field(myAudioSource, "myAudioSource");
    refs.field(fireAudioSource, "fireAudioSource");
    const std::pair<const engine::AnimationClip*, const char*> clips[] = {
        {fireAnim, "field \"fireAnim\""}, {reloadAnim, "field \"reloadAnim\""},
        {readyAnim, "field \"readyAnim\""}, {hideAnim, "field \"hideAnim\""}};
    for (auto [clip, name] : clips) need(clip && a && a->state(clip->name), name);
    usable_ = refs.report("the weapon stays unusable");
    return usable_;
}

void genericShooter::onstart() {
    if (!check_setup()) return;
    if (myAudioSource) myAudioSource->stop();
    if (fireAudioSource) fireAudioSource->stop();
    write_firer_settings();
    if (engine::Animation* a = animation()) a->stop();
    if (isreloading) {
        reload();
        return;
    }
    if (clipShell) clipShell->set_active(true);
    play_on(myAudioSource.get(), readySound);
    if (engine::Animation* a = animation(); a && readyAnim) a->play(readyAnim->name);
    canaim = true;
    canfire = true;
}

void genericShooter::doRetract() {
    if (engine::Animation* a = animation(); a && hideAnim) a->play(hideAnim->name);
}

void genericShooter::aim1() {
    if (entity().active_in_tree()) aijm = !aijm;
}

void genericShooter::granat() {
    if (entity().active_in_tree() && !animation_playing()) start_throw();
}

// One throw at a time: a held button asks every frame, and a second routine would switch the
// arm off in the middle of the next throw.
void genericShooter::start_throw() {
    if (!throwing_.running()) throwing_ = start_routine(setThrowGrenade());
}

// ---- every frame --------------------------------------------------------------------------

void genericShooter::update() {
    if (!usable_) return;
    engine::World& w = world();
    float dt = w.delta_time();
    zoom_cameras(dt);
    if (w.input().button(game::input::throw_grenade) && !animation_playing()) start_throw();
    engine::Entity& model = entity();
    if (retract) {
        canaim = false;
        canfire = false;
        model.set_local_position(engine::move_towards(model.local_position(), retractPos, 5 * dt));
    }
    holder().show_ammo(currentammo, ammo);
    sway(dt);
    aim_or_hip(dt);
    if (currentammo <= 0) empty_or_reload();
    bool shoot = w.touch().button(game::touch::shoot);
    bool jump = w.input().button(game::input::jump);
    if (canfire && (shoot || (jump && !isreloading))) fire();
}

void genericShooter::zoom_cameras(float dt) {
    float t = engine::clamp01(2 * dt);
    if (engine::Camera* main = engine::main_camera(world()))
        main->field_of_view = engine::lerp(main->field_of_view, nextField, t);
    if (weaponcamera) weaponcamera->field_of_view = engine::lerp(weaponcamera->field_of_view, weaponnextfield, t);
}

void genericShooter::sway(float dt) {
    engine::World& w = world();
    float sdt = w.clock().smooth_delta_time;
    float x = w.input().axis(game::input::mouse_y) * 20 * sdt;
    if (holder().running()) {
        canfire = false;
        x += runXrotation;
    } else {
        canfire = true;
    }
    wantedrotation = {x, w.input().axis(game::input::mouse_x) * 20 * sdt, 0};
    engine::Entity& model = entity();
    model.set_local_rotation(engine::slerp(model.local_rotation(), Quat::euler(wantedrotation), 5 * dt));
}

void genericShooter::aim_or_hip(float dt) {
    bool running = holder().running();
    engine::Entity& model = entity();
    bool aiming = aijm && canaim && !running;
    inaccuracy = aiming ? spreadAim : spreadNormal;
    Vec3 target = aiming ? aimposition : normalposition;
    model.set_local_position(engine::move_towards(model.local_position(), target, speed * dt));
    weaponnextfield = aiming ? weaponaimFOV : weaponnormalFOV;
    nextField = aiming ? aimFOV : normalFOV;
    // Every shot uses the spread of the aiming state it is fired in.
    if (engine::HitscanFirer* firer = rayfirer ? rayfirer->find_component<engine::HitscanFirer>() : nullptr)
        firer->spread = inaccuracy;
}

void genericShooter::empty_or_reload() {
    if (ammo > 0) {
        reload();
        return;
    }
    canfire = false;
    canreload = false;
    engine::World& w = world();
    bool shoot = w.touch().button(game::touch::shoot);
    bool jump = w.input().button(game::input::jump);
    if (shoot || (jump && myAudioSource && !myAudioSource->is_playing())) {
        if (myAudioSource) myAudioSource->play_once(emptySound);
    } else {
        canreload = true;
    }
}

// ---- shooting and reloading ---------------------------------------------------------------

void genericShooter::fire() {
    if (!usable_ || !entity().active_in_tree() || animation_playing()) return;
    engine::World& w = world();
    engine::Entity& model = entity();
    Vec3 p = model.local_position();
    p.z += w.random().range(-0.05f, -0.01f);
    model.set_local_position(p);
    if (recoilCamera) recoilCamera->send_message(game::message::recoil, recoil);
    start_routine(flashthemuzzle());
    if (rayfirer) rayfirer->send_message(engine::kit::message::fire);
    if (fireAudioSource)
        engine::play_at_random_pitch(*fireAudioSource, fireSound, w.random(), 0.9f, 1.0f);
    if (engine::Animation* a = animation(); a && fireAnim) {
        if (engine::AnimationState* s = a->state(fireAnim->name)) s->speed = fireAnimSpeed;
        a->play(fireAnim->name);
    }
    currentammo -= 1;
    start_routine(ejectshell(shellejectdelay));
    if (currentammo <= 0) reload();
}

void genericShooter::reload() {
    if (!usable_ || animation_playing() || !canreload || isreloading) return;
    float L = clip_length(reloadAnim);
    start_routine(setreload(L));
    start_routine(deactivateShell(L * 0.5f));
    play_on(myAudioSource.get(), reloadSound);
    if (engine::Animation* a = animation(); a && reloadAnim) a->play(reloadAnim->name);
    int n = ammoToReload <= ammo ? ammoToReload : ammo;
    ammo -= n;
    currentammo += n;
    ammoToReload = ammoToReloadStatic;
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine genericShooter::setreload(float waitTime) {
    holder().lock_for_reload(true);
    canaim = false;
    isreloading = true;
    co_await engine::wait_seconds(waitTime);
    isreloading = false;
    canaim = true;
    holder().lock_for_reload(false);
}

engine::Routine genericShooter::deactivateShell(float waitTime) {
    if (clipShell) clipShell->set_active(false);
    co_await engine::wait_seconds(waitTime);
    if (clipShell) clipShell->set_active(true);
}

engine::Routine genericShooter::ejectshell(float waitTime) {
    co_await engine::wait_seconds(waitTime);
    engine::Entity* original = shell.get();
    engine::Entity* at = shellPos.get();
    if (!original || !at) co_return;
    engine::Entity* copy = world().copy_object(*original, at->position(), at->rotation());
    if (auto* body = copy->find_component<engine::Rigidbody>()) {
        body->add_relative_force({30, 80, 0});
        body->add_relative_torque({500, 20, 800});
    }
}

engine::Routine genericShooter::flashthemuzzle() {
    if (!muzzle) co_return;
    muzzle->set_local_euler_angles({0, 0, world().random().range(0.0f, 360.0f)});
    muzzle->set_active(true);
    co_await engine::wait_seconds(0.05f);
    if (muzzle) muzzle->set_active(false);
}

engine::Routine genericShooter::setThrowGrenade() {
    retract = true;
    engine::Entity* thrower = grenadethrower.get();
    if (thrower) {
        thrower->set_active(true);
        thrower->send_down(game::message::throw_grenade);
    }
    float length = 0;
    if (engine::Animation* a = thrower ? thrower->find_component<engine::Animation>() : nullptr) {
        if (const engine::AnimationState* s = a->state("throwAnim")) length = s->length();
    }
    co_await engine::wait_seconds(length);
    retract = false;
    canaim = true;
    if (grenadethrower) grenadethrower->set_active(false);
}

}  // namespace weapons
