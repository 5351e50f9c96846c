// camerarotate: mouse (or pad) pitch within limits, and the recoil kick.
#include "player/camera_rotate.h"

#include "platform/core/world.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace player {

void camerarotate::describe(engine::ClassBuilder<camerarotate>& b) {
    b.own("sensitivityY", &camerarotate::sensitivityY)
        .field("minimumY", &camerarotate::minimumY)
        .field("maximumY", &camerarotate::maximumY)
        .own("rotationY", &camerarotate::rotationY)
        .field("aimSens", &camerarotate::aimSens)
        .field("normalSens", &camerarotate::normalSens)
        .field("speed", &camerarotate::speed)
        .field("smooth", &camerarotate::smooth);
    b.handler(game::message::recoil, &camerarotate::dorecoil);
}

void camerarotate::update() {
    engine::World& w = world();
    // Where there is a window the pointer stays captured; touch screens ignore this.
    w.input().set_pointer_locked(true);
    sensitivityY = w.input().button(game::input::aim) ? aimSens : normalSens;
    rotationY +=
        w.input().axis(game::input::mouse_y) * sensitivityY * smooth * (w.delta_time() * speed);
    rotationY = engine::clamp(rotationY, minimumY, maximumY);
    engine::Entity& cam = entity();
    cam.set_local_euler_angles({-rotationY, cam.local_euler_angles().y, 0});
}

void camerarotate::dorecoil(float recoil) { rotationY += world().delta_time() * recoil * 20; }

}  // namespace player
