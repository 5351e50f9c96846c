// CountsAsKill's one report to the player's kill counter.
#include "enemies/counts_as_kill.h"

#include "platform/core/world.h"
#include "player/player_controller.h"
#include "player/tags.h"

namespace enemies {

// Reports one kill to the player's controller when the component starts. The reported flag is
// described as own state and guards against a second count.
void CountsAsKill::describe(engine::ClassBuilder<CountsAsKill>& b) {
    b.field("reported", &CountsAsKill::reported, engine::FieldKind::own);
}

void CountsAsKill::start() {
    if (reported) return;
    // Set before the player is looked up, so a start that finds no controller logs the error once
    // and is not tried again.
    reported = true;
    engine::Entity* player_object = world().first_tagged(game::tag::player);
    auto* control =
        player_object ? player_object->find_component<player::playercontroller>() : nullptr;
    if (!control) {
        world().log().error("CountsAsKill on \"" + entity().path() +
                            "\": no playercontroller on an object tagged \"Player\"; the kill is "
                            "not counted");
        return;
    }
    control->odpocetKonce();
}

}  // namespace enemies
