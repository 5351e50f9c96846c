// playerrotate: mouse (or pad) look about the vertical.
#include "player/player_rotate.h"

#include "platform/core/world.h"
#include "player/input_names.h"

namespace player {

void playerrotate::describe(engine::ClassBuilder<playerrotate>& b) {
    b.own("sensitivityX", &playerrotate::sensitivityX)
        .field("aimSens", &playerrotate::aimSens)
        .field("normalSens", &playerrotate::normalSens)
        .own("rotationX", &playerrotate::rotationX)
        .field("speed", &playerrotate::speed)
        .field("smooth", &playerrotate::smooth);
}

void playerrotate::update() {
    engine::World& w = world();
    sensitivityX = w.input().button(game::input::aim) ? aimSens : normalSens;
    rotationX =
        w.input().axis(game::input::mouse_x) * sensitivityX * smooth * (w.delta_time() * speed);
    // The body only ever turns about the vertical: pitch and roll are held at 0.
    engine::Entity& body = entity();
    body.set_local_euler_angles({0, body.local_euler_angles().y + rotationX, 0});
}

}  // namespace player
