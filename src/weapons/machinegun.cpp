// The belt-fed machine gun.
#include "weapons/machinegun.h"

#include "platform/kit/hitscan_firer.h"

namespace weapons {

// The calls follow the declaration order of the fields in the header, so the shared runs alternate
// with this class's own fields. The shared parts name members as &W::name, so renaming or removing
// one of those fields breaks the build.
void machinegun::describe(engine::ClassBuilder<machinegun>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_magazine_size(b);
    b.field("bullet1", &machinegun::bullet1)
        .field("bullet2", &machinegun::bullet2)
        .field("bullet3", &machinegun::bullet3)
        .field("bullet4", &machinegun::bullet4)
        .field("bullet5", &machinegun::bullet5)
        .field("bullet6", &machinegun::bullet6)
        .field("bullet7", &machinegun::bullet7)
        .field("bullet8", &machinegun::bullet8)
        .own("nextbullet", &machinegun::nextbullet);
    describe_hitscan(b);
    describe_clips(b);
    b.field("shell", &machinegun::shell)
        .field("shellPos", &machinegun::shellPos)
        .field("shellejectdelay", &machinegun::shellejectdelay);
    describe_rounds(b);
    describe_state(b);
    b.field("rayfirer", &machinegun::rayfirer);
    describe_player(b);
    describe_handlers(b);
}

// Takes n from 1 to 8, unchecked; anything else reads outside the array. Returns the member
// itself, not a copy.
Ref<engine::Entity>& machinegun::belt(int n) {
    Ref<engine::Entity>* rounds[8] = {&bullet1, &bullet2, &bullet3, &bullet4,
                                      &bullet5, &bullet6, &bullet7, &bullet8};
    return *rounds[n - 1];
}

namespace {

// Accepts a null reference, because nextbullet is null while the belt holds eight or more rounds.
void show(const Ref<engine::Entity>& cartridge, bool shown) {
    if (cartridge) cartridge->set_active(shown);
}

}  // namespace

// ---- drawing and putting away -------------------------------------------------------------

bool machinegun::check_setup() {
    engine::RequiredRefs refs(*this);
    need_common(refs);
    refs.need(firer_on(rayfirer) != nullptr, "field \"rayfirer\" (an object with a HitscanFirer)");
    for (int n = 1; n <= 8; ++n) refs.field(belt(n), "bullet" + std::to_string(n));
    return check_clips(refs);
}

void machinegun::onstart() {
    if (!check_setup()) return;
    // Comes before begin_draw(), which can end the draw early, so the firer has its settings
    // either way.
    write_firer_settings();
    if (!begin_draw()) return;
    play_ready();
    canaim = true;
    canfire = true;
}

// ---- every frame --------------------------------------------------------------------------

void machinegun::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    frame_start(dt);
    // Sets canfire afresh each frame, so empty_or_reload() has to run later to block an empty
    // weapon, and pull_trigger() reads the result last.
    sway_with_run(mouse_pitch_sway(), dt);
    choose_spread(aim_or_hip(dt));
    show_belt();
    if (currentammo <= 0) empty_or_reload();
    pull_trigger();
}

void machinegun::show_belt() {
    int c = currentammo;
    // At 7 rounds the belt stays as the eight-round case left it, all cartridges shown and none
    // due to go.
    if (c == 7) return;
    if (c >= 8) {
        for (int n = 1; n <= 8; ++n) show(belt(n), true);
        nextbullet = nullptr;
        return;
    }
    // From 6 rounds down the belt shows one cartridge more than the rounds left; that one goes
    // with the next shot.
    int shown = c <= 0 ? 0 : c + 1;
    // With 6 rounds, shown is 7: bullet8 is hidden and bullet7 becomes nextbullet. At 0 all eight
    // are hidden.
    for (int n = shown + 1; n <= 8; ++n) show(belt(n), false);
    nextbullet = belt(c <= 0 ? 1 : c + 1);
}

// ---- shooting and reloading ---------------------------------------------------------------

void machinegun::fire() {
    if (!usable() || !entity().active_in_tree()) return;
    // A clip still playing refuses the shot, so a held trigger fires no faster than the fire
    // animation allows.
    if (animation_playing()) {
        show(nextbullet, true);
        return;
    }
    show(nextbullet, false);
    kick(-0.05f, 0.05f);
    start_routine(flashthemuzzle());
    send_recoil();
    if (rayfirer) rayfirer->send_message(engine::kit::message::fire);
    play_shot(fireAudioSource.get(), fireSound, 0.9f, 1.1f);
    play_fire_and_count();
    start_routine(ejectshell(shellejectdelay));
    if (currentammo <= 0) reload();
}

void machinegun::reload() {
    // An empty weapon asks for a reload every frame while the reserve lasts; these tests keep a
    // second one from starting.
    if (!usable() || animation_playing() || !canreload || isreloading) return;
    float L = clip_length(reloadAnim);
    // With a 2 second clip the rounds arrive after 0.7 seconds, while the lock lasts the full 2.
    start_routine(setammo(L * 0.35f));
    start_routine(setreload(L));
    play_reload();
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine machinegun::setammo(float waitTime) {
    co_await engine::wait_seconds(waitTime);
    // Adds to the rounds still loaded: 5 left, a size of 20 and a reserve of 200 give 25 and 180.
    take_rounds();
}

engine::Routine machinegun::ejectshell(float waitTime) {
    return eject_case(waitTime, shell, shellPos, {30, 80, 0}, {500, 20, 800});
}

}  // namespace weapons
