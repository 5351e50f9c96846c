// The first-person weapon kit: one line per class.
#include "platform/kit/install.h"

#include "platform/core/world.h"
#include "platform/kit/flame_thrower.h"
#include "platform/kit/grenade.h"
#include "platform/kit/headbob.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/kit/ladder.h"
#include "platform/kit/melee_trigger.h"
#include "platform/kit/messages.h"
#include "platform/kit/projectile.h"

namespace engine::kit {

// Makes the kit known to a world: install adds the component classes to the world's registry, then
// has this function record the kit's messages and their argument types in the same registry's
// table.
void message::declare(MessageTable& table) {
    // The one message here with an argument: a float, with integer listed as a further type.
    // HitscanFirer sends it as a float.
    table.declare(damage, ArgType::floating, {ArgType::integer});
    table.declare(fire, ArgType::none);
    table.declare(fire_melee, ArgType::none);
    table.declare(retract, ArgType::none);
    table.declare(draw, ArgType::none);
    table.declare(throw_grenade, ArgType::none);
}

void install(World& world) {
    ClassRegistry& registry = world.registry();
    registry.add<Ladder>("Ladder");
    registry.add<HeadBob>("HeadBob");
    registry.add<HitscanFirer>("HitscanFirer");
    registry.add<Grenade>("Grenade");
    registry.add<TimedRemoval>("TimedRemoval");
    registry.add<MeleeDamageTrigger>("MeleeDamageTrigger");
    registry.add<Projectile>("Projectile");
    registry.add<FlameThrower>("FlameThrower");
    // These are the names that handlers bind to, such as fire in HitscanFirer and draw in
    // FlameThrower.
    message::declare(registry.messages());
}

}  // namespace engine::kit
