// crossbow: as the rocket launcher with an arrow and no muzzle flash. Each shot hides the arrow
// on the crossbow and leaves a copy of the flying-arrow template at its tip; the reload moves one
// arrow from the reserve at once and puts the arrow model back 60 % of the way through.
#pragma once

#include "weapons/launcher.h"

namespace weapons {

class crossbow : public Launcher {
public:
    static constexpr const char* class_label = "crossbow";
    static void describe(engine::ClassBuilder<crossbow>& b);

    crossbow() : Launcher(1) {}

    // Fields beyond the shared ones, placed in describe() after `recoil`.
    Ref<engine::Entity> arrow;
    Ref<engine::Entity> projectile;
    Ref<engine::Entity> projectilePos;

    void fire() override;
    void reload() override;

    engine::Routine setreload(float waitTime) override;

protected:
    void need_own(engine::RequiredRefs& refs) override;
    void show_load() override;
};

}  // namespace weapons
