// The projectile weapon that ejects a case with every shot: the shared firearm steps, with a
// projectile copy and its case for the rays.
#include "weapons/slugger.h"

namespace weapons {

void slugger::describe(engine::ClassBuilder<slugger>& b) {
    describe_placement(b);
    describe_sounds(b);
    b.field("projectile", &slugger::projectile).field("projectilePos", &slugger::projectilePos);
    describe_magazine_size(b);
    b.field("shell", &slugger::shell)
        .field("shellPos", &slugger::shellPos)
        .field("clipShell", &slugger::clipShell)
        .field("shellejectdelay", &slugger::shellejectdelay);
    describe_recoil(b);
    describe_clips(b);
    describe_rounds(b);
    b.field("muzzle", &slugger::muzzle);
    describe_state(b);
    describe_tail(b);
}

void slugger::launch() {
    launch_projectile();
    start_routine(ejectshell(shellejectdelay));
}

engine::Routine slugger::ejectshell(float waitTime) {
    return eject_case(waitTime, shell, shellPos, {20, 80, 0}, {35, 45, 0});
}

}  // namespace weapons
