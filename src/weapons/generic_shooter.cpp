// The reference firearm: its steps are the shared firearm steps as they stand.
#include "weapons/generic_shooter.h"

namespace weapons {

void genericShooter::describe(engine::ClassBuilder<genericShooter>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_magazine_size(b);
    describe_hitscan(b);
    describe_clips(b);
    describe_case(b);
    describe_rounds(b);
    b.field("muzzle", &genericShooter::muzzle).field("clipShell", &genericShooter::clipShell);
    describe_state(b);
    describe_tail(b);
}

}  // namespace weapons
