// The player subsystem's component classes, one line each.
#include "player/player_classes.h"

#include "platform/core/class_info.h"
#include "player/camera_rotate.h"
#include "player/controls_overlay.h"
#include "player/pickups.h"
#include "player/player_controller.h"
#include "player/player_rotate.h"
#include "player/throw_grenade.h"
#include "player/weapon_cycler.h"
#include "player/weapon_root.h"
#include "player/weapon_selector.h"

namespace player {

// add needs each complete type, so a new component takes its header above as well as a line here.
// The string is the name the class is registered under, and for the pickups and the overlay it
// repeats their class_label.
void register_player_classes(engine::ClassRegistry& registry) {
    registry.add<playercontroller>("playercontroller");
    registry.add<weaponselector>("weaponselector");
    registry.add<WeaponCycler>("WeaponCycler");
    registry.add<playerrotate>("playerrotate");
    registry.add<camerarotate>("camerarotate");
    registry.add<WeaponRoot>("WeaponRoot");
    registry.add<throwgrenade>("throwgrenade");
    // PickupBox itself has no line: its take is pure virtual, so only the three boxes derived from
    // it can be created.
    registry.add<Ammo>("Ammo");
    registry.add<HPScript>("HPScript");
    registry.add<ARScript>("ARScript");
    registry.add<ControlsOverlay>("ControlsOverlay");
}

}  // namespace player
