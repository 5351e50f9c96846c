// Thumper: a launcher with two muzzles that fires through the hit-scan firer. The shot that
// empties it flashes the right muzzle, every other shot the left one. Its reload throws out the
// spent shells at once and loads in two steps, at 50 % and 70 % of the reload time.
#pragma once

#include "weapons/launcher.h"

namespace weapons {

class Thumper : public Launcher {
public:
    static constexpr const char* class_label = "Thumper";
    static void describe(engine::ClassBuilder<Thumper>& b);

    Thumper() : Launcher(20) {}

    // Fields beyond the shared ones; describe() gives their places.
    int projectilecount = 1;
    float inaccuracy = 0.02f;
    float spreadNormal = 0.08f;
    float spreadAim = 0.02f;
    float force = 500;
    float damage = 50;
    float range = 100;
    Ref<engine::Entity> shell;
    Ref<engine::Entity> shellPos;
    float shellejectdelay = 0;
    Ref<engine::Entity> muzzleLeft;
    Ref<engine::Entity> muzzleRight;
    Ref<engine::Entity> clipShellLeft;   // not used
    Ref<engine::Entity> clipShellRight;  // not used
    Ref<engine::Entity> rayfirer;

    void fire() override;
    void reload() override;

    engine::Routine setreload(float waitTime) override;
    engine::Routine ejectshell(float waitTime);
    engine::Routine flashthemuzzle();

protected:
    void need_own(engine::RequiredRefs& refs) override;
    void configure_firer() override;
    void use_spread(bool aiming) override;
};

}  // namespace weapons
