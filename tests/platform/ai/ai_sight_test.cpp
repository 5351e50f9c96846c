// The target-in-sight trigger: within its distance and view angle, with no static collider on
// the ray from the eye; moving bodies do not hide the target.
#include "ai_test_world.h"
#include "platform/physics/physics.h"

namespace {

using namespace ai_testing;

// Sets up one player position per case, with or without a block in between, and reads the answer
// from the agent's state name, since the trigger leads from Idle to Seen. The player at (10, 0, 2)
// is about 79 degrees off straight ahead and goes unseen, so a viewAngle of 90 is the whole cone
// and not its reach to each side.
TEST(AiSight, TheTargetIsSeenWithinDistanceAndAngleAndNotThroughWalls) {
    const struct {
        const char* what;
        engine::Vec3 player;
        const char* blocker;  // "", "wall" or "crate"
        bool seen;
    } cases[] = {
        {"ahead", {0, 0, 10}, "", true},
        {"too far", {0, 0, 25}, "", false},
        {"behind", {0, 0, -10}, "", false},
        {"off to the side, outside the cone", {10, 0, 2}, "", false},
        {"inside the cone", {4, 0, 10}, "", true},
        {"behind a wall", {0, 0, 10}, "wall", false},
        {"behind a crate that moves", {0, 0, 10}, "crate", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AiWorld w;
        w.load_text(monster_scene(R"("states": [
            {"class": "Idle", "triggers": [{"class": "TargetInSight", "target": "Seen",
              "fields": {"distance": 20, "viewAngle": 90}}]},
            {"class": "Idle", "name": "Seen"}])"));
        w.object("Player")->set_position(c.player);
        if (std::string(c.blocker) != "") {
            Entity* block = w.world->create_object("Block");
            // Halfway to a player at z 10; three units high around 1.5, it covers heights 0 to 3.
            block->set_position({0, 1.5f, 5});
            block->add_component<engine::BoxCollider>()->size = {3, 3, 0.5f};
            if (std::string(c.blocker) == "crate") {
                // Without gravity the crate stays on the ray while the frames run.
                auto* body = block->add_component<engine::Rigidbody>();
                body->use_gravity = false;
            }
        }
        w.world->step_frames(2);
        EXPECT_EQ(w.agent("Monster")->current_state_name(), c.seen ? "Seen" : "Idle");
    }
}

}  // namespace
