// The autoplay bot: plays a mission through the same named inputs a person gives (walk and
// strafe axes, look axes, the fire button). It reads only what a player sees on screen or knows
// of the world around them (positions, health, the ammunition line, whether a monster is down)
// and never writes game state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"

namespace app {

// `autoplay [--mission N] [--seed S] [--prefs FILE] [--max-seconds T] [--scene NAME] [--idle]`.
struct AutoplayOptions {
    int mission = 0;
    bool mission_given = false;
    uint32_t seed = 1;
    std::filesystem::path prefs_file;  // a fresh temporary store when empty
    float max_seconds = 600;
    // The level to play; empty: the one the main menu opens for the mission.
    std::string scene;
    // The bot gives no input at all: the mission runs with nobody at the controls.
    bool idle = false;
};

inline constexpr float autoplay_frame_time = 1.0f / 50.0f;
// The longest run --max-seconds may ask for: a day of game time.
inline constexpr float autoplay_max_seconds_limit = 86400;

// The level scene the main menu opens for a mission: "Hra", "Hra 2", "Hra 3", "Hra 4" in turn.
std::string mission_scene(int mission);

// Reads the arguments after `autoplay`; false with `error` set on anything it cannot use.
bool parse_autoplay_args(const std::vector<std::string>& args, AutoplayOptions& options,
                         std::string& error);

// Plays the mission; event lines and the summary go to `out`, problems to `err`. Returns 0 on a
// win, 1 on a death or time-out, 2 when the run could not start.
int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err);

class Bot {
public:
    explicit Bot(engine::World& world) : world_(world) {}

    // Looks at the world as it is now and sets the inputs for the next frame.
    void think(float frame_time);
    // Lets go of every input it holds.
    void let_go();

    // Shots seen on the ammunition line, counting down while the trigger is held.
    int shots_fired() const { return shots_; }

private:
    struct Goal {
        engine::Entity* object = nullptr;
        bool monster = false;
    };

    Goal choose_goal(engine::Entity& player) const;
    engine::Entity* nearest_monster(engine::Vec3 from) const;
    engine::Entity* nearest_box(engine::Vec3 from, bool health) const;
    // The next point to walk to on the way to `target`.
    engine::Vec3 next_waypoint(engine::Vec3 from, engine::Vec3 target, float frame_time);
    bool in_sight(engine::Vec3 eye, engine::Entity& monster) const;
    // The weapon in hand and its ammunition line: rounds in the magazine and in reserve.
    void count_shots(const void* weapon, int magazine, int reserve);
    void walk(engine::Entity& player, engine::Vec3 towards, float scale);
    void unstick(engine::Vec3 here, float frame_time);
    void look(engine::Entity& player, engine::Entity& camera, engine::Vec3 at, float frame_time,
              float& yaw_error, float& pitch_error);

    engine::World& world_;
    bool firing_ = false;
    int shots_ = 0;
    const void* last_weapon_ = nullptr;
    int last_magazine_ = 0;
    int last_reserve_ = 0;
    // The path to the current goal, planned again every so often.
    engine::NavPath path_;
    const engine::Entity* path_goal_ = nullptr;
    engine::Vec3 path_target_;
    float replan_in_ = 0;
    // Unsticking: where the player stood a while ago and how long the bot sidesteps.
    engine::Vec3 stuck_check_pos_;
    float stuck_check_in_ = 0;
    float sidestep_for_ = 0;
    float sidestep_dir_ = 1;
};

}  // namespace app
