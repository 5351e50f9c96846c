// RPG: the rocket launcher. Each shot hides the rocket model on the launcher and leaves a copy of
// the flying-rocket template at the launcher's mouth; the reload moves one rocket from the
// reserve at once and puts the model back 40 % of the way through.
#pragma once

#include "weapons/launcher.h"

namespace weapons {

class RPG : public Launcher {
public:
    static constexpr const char* class_label = "RPG";
    static void describe(engine::ClassBuilder<RPG>& b);

    RPG() : Launcher(1) {}

    // Fields beyond the shared ones, placed in describe() after `recoil`.
    Ref<engine::Entity> rocket;
    Ref<engine::Entity> projectile;
    Ref<engine::Entity> projectilePos;
    Ref<engine::Entity> muzzle;

    void fire() override;
    void reload() override;

    engine::Routine setreload(float waitTime) override;
    engine::Routine flashthemuzzle();

protected:
    void need_own(engine::RequiredRefs& refs) override;
    void show_load() override;
};

}  // namespace weapons
