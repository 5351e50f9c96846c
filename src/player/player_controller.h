// playercontroller: the player object's central script. Its vitals (health and armour, hits,
// regeneration, HUD lines, pain overlay, hurt sounds, death) and the settings it applies when a
// level starts live in player_controller.cpp; walking, ladders, gravity and camera height in
// player_movement.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/ui/labels.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "platform/core/routine.h"
#include "player/player_part.h"

namespace engine {
class CharacterController;
}

namespace player {

class playerrotate;
class weaponselector;

using engine::Entity;
using engine::Quat;
using engine::Ref;
using engine::Vec3;

class playercontroller : public engine::Component {
public:
    static constexpr const char* class_label = "playercontroller";
    static void describe(engine::ClassBuilder<playercontroller>& b);

    // Fields in declaration order; the scene editor's values unless marked own.
    Ref<engine::Entity> mycamera;
    Ref<engine::Entity> reference;  // own
    float jumpHeight = 2;
    float jumpinterval = 1.5f;
    float nextjump = 1.2f;  // own
    float MaxARpoints = 3000;
    float maxhitpoints = 1000;
    float hitpoints = 1000;
    float ARpoints = 1000;
    float regen = 100;
    Ref<engine::Text> healthtext;
    Ref<engine::Text> ARMORtext;
    std::vector<const engine::AudioClip*> hurtsounds;
    Ref<engine::Image> painflashtexture;
    float alpha = 0;  // own
    Ref<engine::Entity> recoilCamera;
    float gravity = 20;
    float rotatespeed = 4;
    float speed = 0;  // own
    float normalspeed = 4;
    float runspeed = 8;
    float crouchspeed = 1;
    float crouchHeight = 1;
    bool crouching = false;  // own
    float normalHeight = 2;
    float camerahighposition = 1.75f;
    float cameralowposition = 0.9f;
    float cameranewpositionY = 0;     // own
    Vec3 cameranewposition;           // own
    float cameranextposition = 0;     // own
    float dampTime = 2;
    float moveAmount = 0;  // own
    float smoothSpeed = 2;
    Vec3 forward{0, 0, 1};  // own
    Vec3 moveDirection;     // own
    Vec3 right;             // own
    float movespeed = 0;    // own
    Vec3 localvelocity;
    bool climbladder = false;
    Quat ladderRotation;
    Vec3 ladderposition;
    Vec3 ladderforward;
    Vec3 climbdirection;
    float climbspeed = 2;
    bool canclimb = true;
    Vec3 addVector;  // own
    bool running = false;
    bool canrun = true;
    Ref<engine::AudioSource> myAudioSource;
    Vec3 targetDirection;  // own
    Ref<engine::Entity> playermesh;
    Vec3 playermeshNormalPosition;
    Vec3 playermeshForwardPosition;
    Ref<engine::Entity> playerskinnedmesh;
    bool canrun2 = true;  // own
    bool hideselectedweapon = false;
    Vec3 targetVelocity;  // own
    float falldamage = 0;
    float airTime = 0;  // own
    float falltreshold = 2;
    bool prevGrounded = false;  // own
    Ref<engine::Entity> Deadplayer;
    Ref<engine::Text> dinoTokill;
    Ref<engine::Text> prachy;
    // The mission table (content/missions.json), filled when the player wakes.
    std::vector<int> pole;                  // own
    std::vector<int> dinoo;                 // own
    std::vector<std::string> dinostringy;   // own
    std::vector<Ref<engine::Entity>> poleMist;
    std::vector<Ref<engine::Entity>> dinoNaInst;
    std::vector<Ref<engine::Entity>> Spawn;
    Ref<engine::Entity> GrandChild;
    Ref<engine::Entity> prohra;
    Ref<engine::Camera> Kamera;
    Ref<engine::Entity> AmmoBoxTemplate;
    Ref<engine::Entity> HPBoxTemplate;
    Ref<engine::Entity> ARBoxTemplate;
    bool regenerace = false;  // own
    float wait = 0;           // own
    float hitpoins2 = 0;      // own
    std::vector<Ref<engine::Slider>> slidery;
    std::vector<Ref<engine::Entity>> pauseObj;
    bool pauza = false;  // own
    std::vector<Ref<engine::Entity>> pauzeObj;
    Ref<engine::AudioSource> zvuk;

    // Vitals and settings.
    void Damage(float damage);
    void armorText();
    void sliderX();
    void sliderY();
    void audioss();

    void awake() override;
    void start() override;
    void update() override;

    // What the HUD shows for a number of hit points: tenths, halves to even, never below 0.
    static int displayed_points(float points);

    // Mission and level flow, in level_flow.cpp.
    void odpocetKonce();
    void konec();
    void pause();
    // The window lost or regained the player (engine::app::focus_message).
    void OnApplicationFocus(bool focused);
    // Escape pauses and resumes; called every frame.
    void pause_on_key();
    void options();
    void optionsBack();
    void menu();
    void restart();
    void nextLevel();
    void PropsBoxEvent();
    engine::Routine FindTextEvent();

    // Touch-control handlers, bound in the scene to the on-screen controls (player_movement.cpp).
    void TouchPadSwipe(bool value);
    void fire();
    void noFire();

private:
    static void describe_level_flow(engine::ClassBuilder<playercontroller>& b);
    // Before the first frame.
    void apply_view_distance();
    void hide_next_level_on_last_mission();
    void write_kill_counter();
    void create_monsters();
    // The stored mission index when the tables have a row for it.
    std::optional<size_t> mission_row() const;
    void show(size_t pauze_index, bool visible);

    // Movement steps, in player_movement.cpp.
    void turn_reference_to_camera();
    void read_move_input();
    void look_up_player_components();
    void compute_local_velocity();
    void climb_or_walk();
    void ease_camera_height();
    void move_character();
    void record_grounded();
    static void describe_movement(engine::ClassBuilder<playercontroller>& b);
    void climb_ladder();
    void walk_on_ground();
    bool run_requested() const;
    engine::Camera* find_main_camera();

    // Vitals steps.
    void play_hurt_sound();
    void death_test();
    void regenerate();
    void write_health_line();
    void fade_pain_overlay();

    float input_horizontal_ = 0;
    float input_vertical_ = 0;
    // The player object's other parts, as found at the start of every frame (step 3).
    engine::CharacterController* controller_ = nullptr;
    playerrotate* rotate_ = nullptr;
    weaponselector* selector_ = nullptr;
    PlayerPart<engine::CharacterController> controller_part_;
    PlayerPart<playerrotate> rotate_part_;
    PlayerPart<weaponselector> selector_part_;
    // The main camera, looked up again only when it stops being one.
    Ref<engine::Camera> main_camera_;
};

}  // namespace player
