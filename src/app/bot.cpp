// The autoplay bot's eyes and hands: what it looks for each frame and the inputs it gives.
#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>

#include "enemies/creeper.h"
#include "enemies/example_got_hit_component.h"
#include "enemies/state_names.h"
#include "platform/ai/ai_agent.h"
#include "platform/physics/physics.h"
#include "player/camera_rotate.h"
#include "player/input_names.h"
#include "player/pickups.h"
#include "player/player_controller.h"
#include "player/player_rotate.h"
#include "player/tags.h"
#include "player/weapon_selector.h"

namespace app {

using engine::Entity;
using engine::Vec3;

namespace {

constexpr float degrees_per_radian = 57.29578f;
// Where a monster is aimed at: the middle of its body above its feet.
constexpr float monster_chest_height = 1.0f;
// Below this share of full health the bot looks for a health box.
constexpr float low_health_share = 0.35f;
// Closer than this it backs away from a monster while shooting.
constexpr float too_close = 3.5f;
// It walks up to this far from a monster to shoot: the hip spread still lands most rounds.
constexpr float shooting_distance = 6.0f;
// The share of the look error corrected each frame: quick without overshooting.
constexpr float look_gain = 0.6f;
constexpr float replan_interval = 1.0f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

float wrap_degrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// Heading about the vertical of a direction, 0 along +Z, growing towards +X.
float heading(Vec3 d) { return std::atan2(d.x, d.z) * degrees_per_radian; }

float elevation(Vec3 d) {
    float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    return std::atan2(d.y, horizontal) * degrees_per_radian;
}

bool within(const Entity* object, const Entity* tree) {
    for (; object; object = object->parent()) {
        if (object == tree) return true;
    }
    return false;
}

bool alive(const engine::ai::AIAgent& agent) {
    if (agent.current_state_name() == enemies::state_name::dead || agent.health <= 0) return false;
    auto* hit = agent.entity().find_component<enemies::ExampleGotHitComponent>();
    return !hit || !hit->dead;
}

// A number field of any of the object's components, read through the class table.
std::optional<float> number_field(const Entity& object, std::string_view name) {
    for (const auto& c : object.components()) {
        if (const engine::FieldInfo* f = c->class_info().find_field(name)) {
            engine::Json v = f->write(*c);
            if (v.is_number()) return v.get<float>();
        }
    }
    return std::nullopt;
}

// Every slot holds a weapon for so long before an empty one is tried again.
constexpr float forget_empty_after = 20;
constexpr float switch_interval = 2.5f;
// An ammunition box this close is fetched before another weapon is drawn.
constexpr float ammo_detour = 20;

// Degrees one unit of a look axis turns in a frame, as the look script applies it; the script's
// own defaults when there is none.
template <class Look>
float turn_per_unit(const Look* look, float frame_time) {
    if (!look) return 6 * 0.5f * frame_time;
    return look->normalSens * look->smooth * look->speed * frame_time;
}

}  // namespace

void Bot::let_go() {
    engine::Input& in = world_.input();
    for (std::string_view axis : {game::input::horizontal, game::input::vertical,
                                  game::input::mouse_x, game::input::mouse_y})
        in.set_axis(axis, 0);
    if (firing_) in.release_button(game::input::jump);
    firing_ = false;
}

void Bot::scan(float frame_time) {
    scan_in_ -= frame_time;
    if (scan_in_ > 0) return;
    scan_in_ = 0.25f;
    agents_.clear();
    roamers_.clear();
    // Monsters far from the player are switched off until the player comes near (distance
    // activation); they stay where they are and are walked to all the same.
    const bool switched_off_too = true;
    for (const auto& root : world_.roots()) {
        for (auto* agent : root->find_all_in_children<engine::ai::AIAgent>(switched_off_too))
            agents_.emplace_back(agent);
        // The roaming kinds hunt without an agent; they are fought the same way.
        for (auto* roamer : root->find_all_in_children<enemies::creeper>(switched_off_too))
            roamers_.emplace_back(roamer);
    }
    health_boxes_.clear();
    ammo_boxes_.clear();
    for (auto* box : world_.find_all<player::HPScript>()) health_boxes_.emplace_back(box);
    for (auto* box : world_.find_all<player::Ammo>()) ammo_boxes_.emplace_back(box);
}

Entity* Bot::nearest_monster(Vec3 from) const {
    Entity* best = nullptr;
    float best_distance = std::numeric_limits<float>::infinity();
    auto consider = [&](Entity& monster) {
        float d = engine::distance(from, monster.position());
        if (d < best_distance) {
            best_distance = d;
            best = &monster;
        }
    };
    for (const auto& agent : agents_) {
        if (agent.get() && alive(*agent)) consider(agent->entity());
    }
    for (const auto& roamer : roamers_) {
        if (roamer.get() && roamer->hitpoints > 0) consider(roamer->entity());
    }
    return best;
}

Entity* Bot::nearest_box(Vec3 from, bool health) const {
    Entity* best = nullptr;
    float best_distance = std::numeric_limits<float>::infinity();
    auto consider = [&](const auto& boxes) {
        for (const auto& box : boxes) {
            if (!box.get() || box->pouzito) continue;
            float d = engine::distance(from, box->entity().position());
            if (d < best_distance) {
                best_distance = d;
                best = &box->entity();
            }
        }
    };
    if (health) consider(health_boxes_);
    else consider(ammo_boxes_);
    return best;
}

Bot::Hands Bot::hands(Entity& player) const {
    Hands h;
    auto* selector = player.find_component<player::weaponselector>();
    if (!selector) return h;
    int slot = selector->currentWeapon;
    if (slot < 0 || static_cast<size_t>(slot) >= selector->Weapons.size()) return h;
    Entity* weapon = selector->Weapons[static_cast<size_t>(slot)].get();
    if (!weapon || !weapon->active_in_tree()) return h;
    h.weapon = weapon;
    h.firearm = number_field(*weapon, "currentammo").has_value();
    h.range = number_field(*weapon, "range").value_or(40.0f);
    // The line on the HUD: the weapon in hand writes it every frame.
    h.magazine = selector->currentammo;
    h.reserve = selector->totalammo;
    return h;
}

Bot::Goal Bot::choose_goal(Entity& player, const Hands& hands) const {
    Vec3 at = player.position();
    auto* pc = player.find_component<player::playercontroller>();
    bool low_health = pc && pc->hitpoints < low_health_share * pc->maxhitpoints;
    auto* selector = player.find_component<player::weaponselector>();
    size_t slots = selector ? std::min<size_t>(selector->Weapons.size(), 3) : 1;
    if (low_health) {
        if (Entity* box = nearest_box(at, true)) return {box, false};
    }
    Entity* monster = nearest_monster(at);
    if (hands.empty()) {
        // An ammunition box close by, or closer than the fight, is worth the walk; otherwise the
        // next slot is drawn, and the box sought once every slot is empty.
        Entity* box = nearest_box(at, false);
        float to_box = box ? engine::distance(at, box->position()) : 0;
        bool near = box && (to_box < ammo_detour || !monster ||
                            to_box < engine::distance(at, monster->position()));
        if (box && (near || empty_.size() >= slots)) return {box, false};
    }
    return {monster, true};
}

void Bot::switch_when_empty(Entity& player, const Hands& hands, bool fighting, float frame_time) {
    engine::Input& in = world_.input();
    if (cycling_) {
        in.set_axis(game::input::cycle_weapons, 0);
        cycling_ = false;
    }
    forget_empty_in_ -= frame_time;
    switch_wait_ -= frame_time;
    if (forget_empty_in_ <= 0) {
        empty_.clear();
        forget_empty_in_ = forget_empty_after;
    }
    if (!hands.weapon || !hands.empty()) return;
    if (std::find(empty_.begin(), empty_.end(), hands.weapon) == empty_.end())
        empty_.push_back(hands.weapon);
    auto* selector = player.find_component<player::weaponselector>();
    size_t slots = selector ? std::min<size_t>(selector->Weapons.size(), 3) : 1;
    if (!fighting || empty_.size() >= slots || switch_wait_ > 0) return;
    // The switch axis turned up once: the next slot.
    in.set_axis(game::input::cycle_weapons, 1);
    cycling_ = true;
    switch_wait_ = switch_interval;
}

Vec3 Bot::next_waypoint(Vec3 from, Vec3 target, float frame_time) {
    replan_in_ -= frame_time;
    if (replan_in_ <= 0 || engine::distance(target, path_target_) > 1.0f) {
        replan_in_ = replan_interval;
        path_target_ = target;
        path_.corners.clear();
        engine::NavMeshHit start, end;
        if (engine::sample_nav_position(world_, from, start, 2.0f) &&
            engine::sample_nav_position(world_, target, end, 3.0f))
            engine::calculate_nav_path(world_, start.position, end.position, path_);
    }
    // The first corner not yet reached; the target itself when there is no path.
    while (!path_.corners.empty() &&
           engine::distance(flat(path_.corners.front()), flat(from)) < 0.4f)
        path_.corners.erase(path_.corners.begin());
    return path_.corners.empty() ? target : path_.corners.front();
}

Vec3 Bot::aim_point(Entity& monster) const {
    const engine::Collider* body = nullptr;
    float largest = 0;
    for (const engine::Collider* c : monster.find_all_in_children<engine::Collider>()) {
        if (c->is_trigger) continue;
        Vec3 size = c->bounds().size();
        float volume = size.x * size.y * size.z;
        if (!body || volume > largest) {
            body = c;
            largest = volume;
        }
    }
    return body ? body->bounds().center() : monster.position() + Vec3{0, monster_chest_height, 0};
}

bool Bot::in_sight(Vec3 eye, Entity& monster, Vec3 chest) const {
    Vec3 to = chest - eye;
    float d = to.length();
    if (d < 1e-3f) return true;
    engine::RaycastHit hit;
    if (!engine::raycast(world_, eye, to * (1.0f / d), hit, d + 1.0f)) return false;
    return within(hit.entity(), &monster);
}

void Bot::count_shots(const void* weapon, int magazine, int reserve) {
    // Only rounds that leave while the trigger is held count, and only on the same weapon: the
    // line changes with a switch too. A reload in the frame of the last shot moves rounds from
    // the reserve into the magazine at once.
    if (weapon && weapon == last_weapon_ && firing_) {
        int reloaded = std::max(0, last_reserve_ - reserve);
        shots_ += std::max(0, last_magazine_ + reloaded - magazine);
    }
    last_weapon_ = weapon;
    last_magazine_ = magazine;
    last_reserve_ = reserve;
}

void Bot::walk(Entity& player, Vec3 towards, float scale) {
    Vec3 d = flat(towards - player.position());
    float len = d.length();
    engine::Input& in = world_.input();
    if (len < 1e-3f || scale == 0) {
        in.set_axis(game::input::vertical, 0);
        in.set_axis(game::input::horizontal, 0);
        return;
    }
    d = d * (1.0f / len);
    Vec3 forward = flat(player.rotation() * Vec3::forward()).normalized();
    Vec3 right = flat(player.rotation() * Vec3{1, 0, 0}).normalized();
    float v = engine::dot(d, forward);
    float h = engine::dot(d, right);
    float top = std::max(std::fabs(v), std::fabs(h));
    if (top > 1e-3f) {
        v /= top;
        h /= top;
    }
    in.set_axis(game::input::vertical, v * scale);
    in.set_axis(game::input::horizontal, h * scale);
}

void Bot::unstick(Vec3 here, float frame_time) {
    // Little progress for a while on the way means a sidestep, then a fresh path.
    stuck_check_in_ -= frame_time;
    if (stuck_check_in_ <= 0) {
        if (engine::distance(flat(here), flat(stuck_check_pos_)) < 0.3f && sidestep_for_ <= 0) {
            sidestep_for_ = 0.6f;
            sidestep_dir_ = -sidestep_dir_;
            replan_in_ = 0;
        }
        stuck_check_pos_ = here;
        stuck_check_in_ = 1.5f;
    }
    if (sidestep_for_ > 0) {
        sidestep_for_ -= frame_time;
        world_.input().set_axis(game::input::horizontal, sidestep_dir_);
    }
}

void Bot::look(Entity& player, Entity& camera, Vec3 at, float frame_time, float& yaw_error,
               float& pitch_error) {
    engine::Input& in = world_.input();
    Vec3 to = at - camera.position();
    Vec3 facing = camera.rotation() * Vec3::forward();
    yaw_error = wrap_degrees(heading(to) - heading(player.rotation() * Vec3::forward()));
    pitch_error = elevation(to) - elevation(facing);
    // The bot never holds aim, so the normal look sensitivity holds.
    float per_unit_x = turn_per_unit(player.find_component<player::playerrotate>(), frame_time);
    float per_unit_y = turn_per_unit(camera.find_component<player::camerarotate>(), frame_time);
    in.set_axis(game::input::mouse_x,
                std::fabs(per_unit_x) > 1e-6f ? look_gain * yaw_error / per_unit_x : 0);
    in.set_axis(game::input::mouse_y,
                std::fabs(per_unit_y) > 1e-6f ? look_gain * pitch_error / per_unit_y : 0);
}

Entity* PlayerLookup::get() {
    Entity* p = player_.get();
    if (!p || !p->active_in_tree() || p->destroy_pending() || p->tag() != game::tag::player) {
        p = world_.first_tagged(game::tag::player);
        player_ = p;
    }
    return p;
}

void Bot::think(float frame_time) {
    Entity* player = player_.get();
    auto* pc = player ? player->find_component<player::playercontroller>() : nullptr;
    if (!player || !pc) {
        let_go();
        return;
    }
    Entity* camera = pc->mycamera.get();
    if (!camera) camera = player;
    // The ammunition of the weapon in hand, as its line on the HUD shows it.
    Hands held = hands(*player);
    int magazine = held.firearm ? held.magazine : 1;
    count_shots(held.firearm ? held.weapon : nullptr, held.magazine, held.reserve);
    scan(frame_time);
    Goal goal = choose_goal(*player, held);
    switch_when_empty(*player, held, goal.monster, frame_time);
    if (!goal.object) {
        let_go();
        return;
    }
    Vec3 here = player->position();
    Vec3 target = goal.object->position();
    if (goal.object != path_goal_) {
        path_goal_ = goal.object;
        replan_in_ = 0;
    }
    Vec3 waypoint = next_waypoint(here, target, frame_time);

    float range = held.weapon ? held.range : 50.0f;
    Vec3 chest = goal.monster ? aim_point(*goal.object) : Vec3{};
    bool seen = goal.monster && in_sight(camera->position(), *goal.object, chest);
    float distance = engine::distance(here, target);
    float yaw_error = 0, pitch_error = 0;
    if (seen) {
        look(*player, *camera, chest, frame_time, yaw_error, pitch_error);
    } else {
        // Walking: face where the path goes, eyes level.
        Vec3 ahead = waypoint;
        ahead.y = camera->position().y;
        look(*player, *camera, ahead, frame_time, yaw_error, pitch_error);
    }

    // Walking: up to the box, or to a shooting distance from the monster.
    float keep = std::min(range * 0.5f, shooting_distance);
    // A melee weapon is used at arm's length.
    if (!held.firearm) keep = std::max(range * 0.7f, 1.0f);
    if (seen && held.firearm && distance < too_close) {
        walk(*player, here + (here - target), 1);
    } else if (seen && distance < keep) {
        walk(*player, here, 0);
    } else {
        walk(*player, waypoint, 1);
        unstick(here, frame_time);
    }

    // The trigger: a monster in sight, in range and under the sights; let go of it on an empty
    // magazine so the weapon reloads itself.
    float size =
        goal.monster ? std::atan2(0.4f, std::max(distance, 0.1f)) * degrees_per_radian : 0.0f;
    bool on_target = std::fabs(yaw_error) < std::max(1.5f, size) &&
                     std::fabs(pitch_error) < std::max(2.0f, 2 * size);
    bool fire = seen && distance <= range && on_target && magazine > 0;
    if (fire != firing_) {
        if (fire) world_.input().hold_button(game::input::jump);
        else world_.input().release_button(game::input::jump);
        firing_ = fire;
    }
}

namespace {

// Game time as the lines print it.
std::string stamp(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%8.2f", seconds);
    return text;
}

int shown_points(float hitpoints) { return player::playercontroller::displayed_points(hitpoints); }

}  // namespace

MissionWatch::End MissionWatch::look() {
    engine::World& w = world_;
    engine::Entity* player = player_.get();
    auto* pc = player ? player->find_component<player::playercontroller>() : nullptr;
    if (!pc) {
        if (seen_player_) {
            line("death", "");
            return End::death;
        }
        return End::none;
    }
    if (!seen_player_) {
        last_health_ = pc->hitpoints;
        last_armour_ = pc->ARpoints;
    }
    seen_player_ = true;
    health_ = pc->hitpoints;
    // A blow takes armour first, then health.
    if (pc->hitpoints < last_health_ - 0.01f || pc->ARpoints < last_armour_ - 0.01f) {
        line("hit", "health=" + std::to_string(shown_points(pc->hitpoints)) +
                        " armour=" + std::to_string(shown_points(pc->ARpoints)));
    }
    last_health_ = pc->hitpoints;
    last_armour_ = pc->ARpoints;
    int goal = mission_ >= 0 && static_cast<size_t>(mission_) < pc->pole.size()
                   ? pc->pole[static_cast<size_t>(mission_)]
                   : 0;
    if (last_goal_ >= 0 && goal < last_goal_) {
        for (int k = goal; k < last_goal_; ++k) {
            ++kills_;
            line("kill", "left=" + std::to_string(std::max(k, 0)));
        }
    }
    last_goal_ = goal;
    pickups(*player);
    if (pc->hitpoints <= 0) {
        line("death", "");
        return End::death;
    }
    // The level stops the game when it shows the win panel.
    if (kills_ > 0 && goal <= 0 && w.time_scale() == 0) {
        line("win", "kills=" + std::to_string(kills_));
        return End::win;
    }
    return End::none;
}

void MissionWatch::line(const std::string& what, const std::string& detail) {
    out_ << "t=" << stamp(world_.time()) << "  " << what;
    if (!detail.empty()) out_ << "  " << detail;
    out_ << "\n" << std::flush;
}

// A box used near the player: it marks itself used when its gain is taken, and is hidden and
// removed soon after, so every box is remembered from when it is first seen until it goes.
void MissionWatch::pickups(engine::Entity& player) {
    auto remember = [&](const auto& boxes, const char* kind) {
        for (player::PickupBox* box : boxes) {
            bool known = std::any_of(boxes_.begin(), boxes_.end(),
                                     [&](const Box& b) { return b.box.get() == box; });
            if (!known) boxes_.push_back({box, kind, false});
        }
    };
    // Boxes are made 1 s into a level and taken well after; a fifth of a second is soon enough to
    // notice a new one (and a scene load starts the clock again).
    double now = world_.time();
    if (now >= next_box_scan_ || now + 1 < next_box_scan_) {
        next_box_scan_ = now + 0.2;
        remember(world_.find_all<player::HPScript>(), "health");
        remember(world_.find_all<player::ARScript>(), "armour");
        remember(world_.find_all<player::Ammo>(), "ammo");
    }
    std::erase_if(boxes_, [](const Box& b) { return !b.box.get(); });
    for (Box& b : boxes_) {
        if (b.reported || !b.box->pouzito) continue;
        b.reported = true;
        if (engine::distance(b.box->entity().position(), player.position()) < 4.0f)
            line("pickup", std::string("box=") + b.kind);
    }
}

}  // namespace app
