// playercontroller's movement steps: walking relative to the camera's heading, ladders, gravity,
// the camera height and the character controller's move. They run in the order the per-frame
// step gives; until the physics layer provides the character controller they leave the player
// where the scene put it.
#include "player/player_controller.h"

namespace player {

void playercontroller::turn_reference_to_camera() {}
void playercontroller::read_move_input() {}
void playercontroller::look_up_player_components() {}
void playercontroller::compute_local_velocity() {}
void playercontroller::climb_or_walk() {}
void playercontroller::ease_camera_height() {}
void playercontroller::move_character() {}
void playercontroller::record_grounded() {}

}  // namespace player
