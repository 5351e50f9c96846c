// Walking the player into a level's ladder and up over its top, as a person holding forward
// does, for the map tests.
#pragma once

#include <cmath>

#include "platform/core/world.h"
#include "player/player_controller.h"

namespace testing_support {

struct LadderClimb {
    bool reached = false;         // the ladder took hold of the player
    engine::Vec3 held_at;         // where the player was when it did (or stopped, if it never did)
    bool climbed = false;         // the player rose more than a unit
    bool still_on_ladder = true;  // after letting go of forward at the top
    engine::Vec3 end;             // where the player stands in the end
    bool grounded = false;
};

// Turns the player towards `foot`, holds forward until the ladder takes hold (at most
// `walk_frames`), keeps it held until the player leaves the ladder at the top (at most
// `climb_frames`), a few frames more, then lets go and waits for the player to settle.
inline LadderClimb climb_ladder(engine::World& world, engine::Entity& player,
                                const engine::Entity& foot, float frame_time, int walk_frames = 400,
                                int climb_frames = 300) {
    LadderClimb out;
    auto* pc = player.find_component<player::playercontroller>();
    engine::Vec3 to = foot.position() - player.position();
    player.set_euler_angles({0, std::atan2(to.x, to.z) * 180.0f / 3.14159265f, 0});
    world.input().set_axis("Vertical", 1);
    for (int frames = 0; !pc->climbladder && frames < walk_frames; ++frames)
        world.step_frames(1, frame_time);
    out.reached = pc->climbladder;
    out.held_at = player.position();
    if (!out.reached) {
        world.input().set_axis("Vertical", 0);
        return out;
    }
    for (int frames = 0; frames < climb_frames && !(out.climbed && !pc->climbladder); ++frames) {
        world.step_frames(1, frame_time);
        out.climbed = out.climbed || player.position().y > 1.0f;
    }
    world.step_frames(10, frame_time);
    world.input().set_axis("Vertical", 0);
    world.step_frames(30, frame_time);
    out.still_on_ladder = pc->climbladder;
    out.end = player.position();
    out.grounded = pc->prevGrounded;
    return out;
}

}  // namespace testing_support
