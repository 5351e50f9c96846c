// The belt-fed machine gun.
#include "weapons/machinegun.h"

namespace weapons {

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
    describe_case(b);
    describe_rounds(b);
    b.field("muzzle", &machinegun::muzzle);
    describe_state(b);
    describe_tail(b);
}

Ref<engine::Entity>& machinegun::belt(int n) {
    Ref<engine::Entity>* rounds[8] = {&bullet1, &bullet2, &bullet3, &bullet4,
                                      &bullet5, &bullet6, &bullet7, &bullet8};
    return *rounds[n - 1];
}

namespace {

void show(const Ref<engine::Entity>& cartridge, bool shown) {
    if (cartridge) cartridge->set_active(shown);
}

}  // namespace

// ---- the set-up check ---------------------------------------------------------------------

void machinegun::need_own(engine::RequiredRefs& refs) {
    for (int n = 1; n <= 8; ++n) refs.field(belt(n), "bullet" + std::to_string(n));
}

// ---- every frame --------------------------------------------------------------------------

void machinegun::show_rounds() {
    int c = currentammo;
    if (c == 7) return;
    if (c >= 8) {
        for (int n = 1; n <= 8; ++n) show(belt(n), true);
        nextbullet = nullptr;
        return;
    }
    // From 6 rounds down the belt shows one cartridge more than the rounds left; that one goes
    // with the next shot.
    int shown = c <= 0 ? 0 : c + 1;
    for (int n = shown + 1; n <= 8; ++n) show(belt(n), false);
    nextbullet = belt(c <= 0 ? 1 : c + 1);
}

// ---- shooting and reloading ---------------------------------------------------------------

void machinegun::fire() {
    if (!usable() || !entity().active_in_tree()) return;
    if (animation_playing()) {
        show(nextbullet, true);
        return;
    }
    if (currentammo <= 0) return;
    show(nextbullet, false);
    kick(-0.05f, 0.05f);
    start_routine(flashthemuzzle());
    send_recoil();
    fire_rays();
    shot_sound_and_clip(fireAnimSpeed, 1.1f);
    start_routine(ejectshell(shellejectdelay));
    end_shot();
}

void machinegun::reload() {
    if (!may_reload()) return;
    float L = clip_length(reloadAnim);
    start_routine(setammo(L * 0.35f));
    start_routine(setreload(L));
    play_reload();
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine machinegun::setammo(float waitTime) {
    co_await engine::wait_seconds(waitTime);
    take_rounds();
}

}  // namespace weapons
