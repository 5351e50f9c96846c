// The projectile weapon without cases: the shared firearm steps, with a projectile copy for the
// rays and no case.
#include "weapons/pulser.h"

namespace weapons {

void pulser::describe(engine::ClassBuilder<pulser>& b) {
    describe_placement(b);
    describe_sounds(b);
    b.field("projectile", &pulser::projectile).field("projectilePos", &pulser::projectilePos);
    describe_magazine_size(b);
    describe_recoil(b);
    describe_clips(b);
    describe_rounds(b);
    b.field("muzzle", &pulser::muzzle);
    describe_state(b);
    describe_tail(b);
}

}  // namespace weapons
