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

#include "enemies/creeper.h"
#include "platform/ai/ai_agent.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "player/pickups.h"

namespace app {

// `autoplay [--mission N] [--seed S] [--prefs FILE] [--max-seconds T] [--scene NAME] [--idle]`,
// or `autoplay --campaign [--from N] [--to M] [--min-wins K] [--seed S] [--prefs FILE]
// [--max-seconds T]`.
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
    // The campaign: missions `from` to `to` in one game, through the menu and its shop; a run
    // counts as passed with `min_wins` won (every mission when negative).
    bool campaign = false;
    int from = 0;
    int to = 59;
    bool to_given = false;
    int min_wins = -1;
    int tries = 3;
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

// What a run watches between frames to tell the events apart: kills from the mission's counter,
// hits taken, boxes used near the player, the win panel and the player's death. Each event is a
// line on `out`, stamped with the game time.
// The object tagged "Player", kept from one frame to the next while it stays so: finding it walks
// the whole scene, which on the large maps costs a good part of a frame.
class PlayerLookup {
public:
    explicit PlayerLookup(engine::World& world) : world_(world) {}
    engine::Entity* get();

private:
    engine::World& world_;
    engine::Ref<engine::Entity> player_;
};

class MissionWatch {
public:
    MissionWatch(engine::World& world, std::ostream& out, int mission)
        : world_(world), out_(out), mission_(mission), player_(world) {}

    enum class End { none, win, death };

    // Compares the world with the last frame and prints what happened.
    End look();
    void line(const std::string& what, const std::string& detail);

    int kills() const { return kills_; }
    float health() const { return health_; }

private:
    void pickups(engine::Entity& player);

    struct Box {
        engine::Ref<player::PickupBox> box;
        const char* kind;
        bool reported;
    };

    engine::World& world_;
    std::ostream& out_;
    int mission_;
    PlayerLookup player_;
    bool seen_player_ = false;
    float last_health_ = 0;
    float last_armour_ = 0;
    float health_ = 0;
    int last_goal_ = -1;
    int kills_ = 0;
    std::vector<Box> boxes_;
    // Boxes are looked for afresh a few times a second: a walk over a large map every frame
    // costs more than the frame itself.
    double next_box_scan_ = -1;
};

class Bot {
public:
    explicit Bot(engine::World& world) : world_(world), player_(world) {}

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
    // The weapon in the player's hands and what the HUD's ammunition line says of it.
    struct Hands {
        engine::Entity* weapon = nullptr;
        bool firearm = false;  // counts rounds; a melee weapon never runs dry
        int magazine = 0;
        int reserve = 0;
        float range = 50;
        bool empty() const { return firearm && magazine <= 0 && reserve <= 0; }
    };

    Hands hands(engine::Entity& player) const;
    Goal choose_goal(engine::Entity& player, const Hands& hands) const;
    // An empty firearm is put away for the next slot; every slot empty sends it for ammunition.
    // Not while it walks to a box for ammunition.
    void switch_when_empty(engine::Entity& player, const Hands& hands, bool fighting,
                           float frame_time);
    // The monsters and boxes of the scene, looked for afresh a few times a second rather than
    // every frame; a killed monster or a used box drops out when its turn comes round.
    void scan(float frame_time);
    engine::Entity* nearest_monster(engine::Vec3 from) const;
    engine::Entity* nearest_box(engine::Vec3 from, bool health) const;
    // The next point to walk to on the way to `target`.
    engine::Vec3 next_waypoint(engine::Vec3 from, engine::Vec3 target, float frame_time);
    // Whether the ray from `eye` to the monster's `chest` (its aim point) reaches it first.
    bool in_sight(engine::Vec3 eye, engine::Entity& monster, engine::Vec3 chest) const;
    // Where a monster is aimed at: the middle of its body, walking or flying.
    engine::Vec3 aim_point(engine::Entity& monster) const;
    // The weapon in hand and its ammunition line: rounds in the magazine and in reserve.
    void count_shots(const void* weapon, int magazine, int reserve);
    void walk(engine::Entity& player, engine::Vec3 towards, float scale);
    void unstick(engine::Vec3 here, float frame_time);
    void look(engine::Entity& player, engine::Entity& camera, engine::Vec3 at, float frame_time,
              float& yaw_error, float& pitch_error);

    engine::World& world_;
    PlayerLookup player_;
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
    // Weapons found empty, forgotten every so often (an ammunition box fills the one in hand).
    std::vector<const engine::Entity*> empty_;
    float forget_empty_in_ = 0;
    float switch_wait_ = 0;
    bool cycling_ = false;
    std::vector<engine::Ref<engine::ai::AIAgent>> agents_;
    std::vector<engine::Ref<enemies::creeper>> roamers_;
    std::vector<engine::Ref<player::HPScript>> health_boxes_;
    std::vector<engine::Ref<player::Ammo>> ammo_boxes_;
    float scan_in_ = 0;
};

}  // namespace app
