// The first mission map, "Hra", as it ships: it loads cleanly, its spawn places and patrol
// points lie on the navigation mesh, the player walks to the ladder and climbs onto the roof,
// each mission fills it with its own monster (sixty kinds, each of its own look), and it shares
// the test range's player rig and HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/attack_state.h"
#include "enemies/counts_as_kill.h"
#include "enemies/creeper.h"
#include "enemies/distance_activation.h"
#include "enemies/example_attack_component.h"
#include "enemies/example_got_hit_component.h"
#include "enemies/obtiznost.h"
#include "enemies/patrol_setup.h"
#include "enemies/ranged_attack_component.h"
#include "menus/pref_keys.h"
#include "platform/ai/ai_agent.h"
#include "platform/ai/projectile.h"
#include "platform/ai/stock_states.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/json_text.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "player/player_controller.h"
#include "support/ladder_climb.h"
#include "support/level_frame_paths.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using player::playercontroller;

using testing_support::in_hud;

constexpr float frame_time = 0.02f;

std::unique_ptr<World> load_hra(int mission = 0) {
    auto world = testing_support::quiet_world();
    world->prefs().set_int(game::pref::mission, mission);
    world->load_scene_now("Hra");
    return world;
}

std::vector<Entity*> children_of(World& world, const char* path) {
    std::vector<Entity*> out;
    Entity* group = world.find_path(path);
    EXPECT_NE(group, nullptr) << path;
    if (!group) return out;
    for (const auto& child : group->children()) out.push_back(child.get());
    return out;
}

float horizontal_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(HraMap, LoadsAndPlaysWithoutErrorsOrWarnings) {
    auto world = load_hra();
    // Past the boxes one second in and the first weapon drawn at two.
    world->step_frames(150, frame_time);
    for (const LogEntry& e : world->log().entries()) {
        EXPECT_EQ(e.level, LogLevel::info) << e.text;
    }
    EXPECT_EQ(world->active_scene(), "Hra");
    EXPECT_TRUE(nav_mesh_info(*world).ready);
}

TEST(HraMap, SpawnPlacesAndPatrolPointsLieOnTheMeshAndAreReachable) {
    auto world = load_hra();
    world->step();
    Vec3 start = world->find_path("Level/Player Root/Player")->position();
    std::vector<Entity*> points = children_of(*world, "Level/Spawn places");
    EXPECT_GE(points.size(), 8u);
    auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
    ASSERT_EQ(pc->poleMist.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(pc->poleMist[i].get(), points[i]);
    for (const char* route : {"Level/Patrol A", "Level/Patrol B"}) {
        std::vector<Entity*> route_points = children_of(*world, route);
        EXPECT_GE(route_points.size(), 3u) << route;
        points.insert(points.end(), route_points.begin(), route_points.end());
    }
    for (Entity* p : points) {
        NavMeshHit hit;
        ASSERT_TRUE(sample_nav_position(*world, p->position(), hit, 0.5f)) << p->path();
        EXPECT_LT(distance(hit.position, p->position()), 0.5f) << p->path();
        // Monsters walk from there to the player.
        NavPath path;
        ASSERT_TRUE(calculate_nav_path(*world, p->position(), start, path)) << p->path();
        EXPECT_EQ(path.status, NavPathStatus::complete) << p->path();
    }
}

TEST(HraMap, ThePlayerWalksFromTheStartToTheLadderAndClimbsOntoTheRoof) {
    auto world = load_hra();
    world->step_frames(2, frame_time);
    Entity* player = world->find_path("Level/Player Root/Player");
    Entity* foot = world->find_path("Level/Storehouse/Ladder/Bottom");
    // Forward input walks to the ladder, climbs it and goes on over the top onto the flat roof.
    testing_support::LadderClimb climb =
        testing_support::climb_ladder(*world, *player, *foot, frame_time);
    ASSERT_TRUE(climb.reached) << "stopped at " << climb.held_at.x << ", " << climb.held_at.z;
    EXPECT_LT(horizontal_distance(climb.held_at, foot->position()), 1.5f);
    float roof = world->find_path("Level/Storehouse/Block")->position().y * 2;
    EXPECT_TRUE(climb.climbed);
    EXPECT_FALSE(climb.still_on_ladder);
    EXPECT_NEAR(climb.end.y, roof, 0.1f);
    EXPECT_TRUE(climb.grounded);
}

struct MissionCase {
    int mission;
    size_t count;
    const char* template_name;
    const char* kill_line;
};

TEST(HraMap, EachOfTheFirstFourMissionsPlacesItsOwnMonsterAtTheSpawnPlaces) {
    const MissionCase cases[] = {{0, 7, "fat_ogre", "Kill: 7 fat ogres"},
                                 {1, 8, "fungoid", "Kill: 8 fungoids"},
                                 {2, 8, "basilisk", "Kill: 8 basilisks"},
                                 {3, 5, "demon_lord", "Kill: 5 demon lords"}};
    for (const MissionCase& c : cases) {
        auto world = load_hra(c.mission);
        world->step_frames(2, frame_time);
        Entity* original = world->template_named(c.template_name);
        ASSERT_NE(original, nullptr) << c.template_name;
        auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
        std::vector<Entity*> monsters = world->all_tagged("Monster");
        ASSERT_EQ(monsters.size(), c.count) << c.mission;
        for (size_t i = 0; i < c.count; ++i) {
            // The tagged body lies in a holder named after the kind, the root of the copy.
            Entity* m = monsters[i];
            ASSERT_NE(m->parent(), nullptr);
            EXPECT_EQ(m->parent()->name(), original->name()) << c.mission;
            EXPECT_EQ(m->copy_root(), m->parent());
            EXPECT_EQ(m->parent()->parent(), nullptr);
            // The agent puts it on the mesh right where the place is.
            Vec3 place = pc->poleMist[i]->position();
            EXPECT_LT(horizontal_distance(m->position(), place), 0.05f) << c.mission << " " << i;
            EXPECT_NEAR(m->position().y, place.y, 0.2f);
            EXPECT_TRUE(m->find_component<NavAgent>()->is_on_nav_mesh());
        }
        Text* counter = world->find_path(in_hud("Kill"))->find_component<Text>();
        EXPECT_EQ(counter->text, c.kill_line);
        EXPECT_EQ(world->log().count(LogLevel::warning), 0u) << c.mission;
    }
}

// The table the sixty kinds are made from (content/monster_kinds.json), in kind order.
Json monster_kinds(World& world) {
    std::ifstream in(world.content_file("monster_kinds.json"));
    std::stringstream text;
    text << in.rdbuf();
    return parse_json_text(text.str())["kinds"];
}

// Every curve of a clip moves an object the model has; a misspelt path would move nothing.
void expect_curves_find_their_objects(Entity& model, const AnimationClip& clip) {
    for (const AnimationCurve& curve : clip.curves) {
        Entity* target = curve.path.empty() ? &model : model.find_child(curve.path);
        EXPECT_NE(target, nullptr) << clip.name << ": " << curve.path;
    }
}

// How a kind looks from afar: its hit box, its commonest colour and the parts it is made of.
struct Look {
    std::vector<float> size;
    std::vector<float> color;
    std::string parts;
};

Look look_of(Entity& body) {
    Look look;
    auto* box = body.find_component<BoxCollider>();
    look.size = {box->size.x, box->size.y, box->size.z};
    std::map<std::vector<float>, int> colors;
    std::vector<std::string> parts;
    for (MeshRenderer* r : body.find_child("Model")->find_all_in_children<MeshRenderer>(true)) {
        ++colors[{r->color.r, r->color.g, r->color.b}];
        parts.push_back(r->entity().name() + ":" + std::to_string(static_cast<int>(r->mesh)));
    }
    int most = 0;
    for (const auto& [c, n] : colors) {
        if (n > most) most = n, look.color = c;
    }
    std::sort(parts.begin(), parts.end());
    for (const std::string& p : parts) look.parts += p + " ";
    return look;
}

// The shape every kind's template has: a holder named after the kind, its tagged "Body" with the
// colliders, the agent and the attack component its style asks for, and its "Model" with the clip
// player whose clips carry the names the agent plays them by.
void expect_monster_shape(Entity& holder, const Json& row) {
    EXPECT_EQ(holder.name(), row["object"].get<std::string>());
    Entity* m = holder.find_child("Body");
    ASSERT_NE(m, nullptr);
    // The holder switches the body (far) and the model (near) by their distance to the player.
    auto* switcher = holder.find_component<enemies::zapniObjekty>();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->VzdalenyObjekt.get(), m);
    EXPECT_EQ(switcher->BlizkyObjekt.get(), m->find_child("Model"));
    EXPECT_EQ(m->tag(), "Monster");
    auto* hit_box = m->find_component<BoxCollider>();
    ASSERT_NE(hit_box, nullptr);
    EXPECT_FALSE(hit_box->is_trigger);
    EXPECT_GT(hit_box->size.x * hit_box->size.y * hit_box->size.z, 0.0f);
    auto* volume = m->find_component<SphereCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->is_trigger);
    EXPECT_NE(m->find_component<CharacterController>(), nullptr);
    EXPECT_NE(m->find_component<NavAgent>(), nullptr);
    Entity* model = m->find_child("Model");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->find_all_in_children<MeshRenderer>(true).empty());
    const std::string style = row["style"].get<std::string>();
    const std::string prefix = row["template"].get<std::string>() + "_";
    const std::vector<float> points = row["points"].get<std::vector<float>>();
    // A roaming kind's state machine plays its clips from the body, above the model.
    const bool roaming = style == "roaming";
    Entity* player_object = roaming ? m : model;
    auto* anim = player_object->find_component<Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(model->find_component<Animation>() == nullptr, roaming);
    ASSERT_EQ(anim->clips.size(), 5u);
    const char* roles[] = {"idle", "walk", "attack", "death", "gethit"};
    for (size_t i = 0; i < 5; ++i) {
        const AnimationClip* clip = anim->clips[i];
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, prefix + roles[i]);
        EXPECT_EQ(clip->player_name(), roles[i]);
        EXPECT_GT(clip->length, 0.0f);
        EXPECT_FALSE(clip->curves.empty()) << clip->name;
        EXPECT_EQ(clip->loop, i < 3) << clip->name;
        expect_curves_find_their_objects(*player_object, *clip);
    }
    // The attack clip marks where its blows land, at the attack state's points.
    const AnimationClip* attack = anim->clips[2];
    ASSERT_EQ(attack->events.size(), points.size());
    EXPECT_EQ(attack->events.front().handler, roaming ? "Attack" : "AttackPoint");
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_GT(attack->events[i].normalized_time, 0.0f);
        EXPECT_LT(attack->events[i].normalized_time, 1.0f);
        EXPECT_FLOAT_EQ(attack->events[i].normalized_time, points[i]);
    }
    if (roaming) {
        // No agent: the roaming monster, its state machine, and a corpse that counts the kill.
        EXPECT_EQ(m->find_component<ai::AIAgent>(), nullptr);
        EXPECT_EQ(m->find_component<enemies::ExampleGotHitComponent>(), nullptr);
        auto* roamer = m->find_component<enemies::creeper>();
        ASSERT_NE(roamer, nullptr);
        EXPECT_FLOAT_EQ(roamer->hitpoints, row["health"].get<float>());
        EXPECT_GE(roamer->hurtSounds.size(), 2u);
        auto* machine = m->find_component<Animator>();
        ASSERT_NE(machine, nullptr);
        ASSERT_NE(roamer->spawnobject.get(), nullptr);
        EXPECT_NE(roamer->spawnobject->find_component<enemies::CountsAsKill>(), nullptr);
        EXPECT_FALSE(roamer->spawnobject->find_all_in_children<MeshRenderer>(true).empty());
        return;
    }
    auto* fsm = m->find_component<ai::AIAgent>();
    ASSERT_NE(fsm, nullptr);
    EXPECT_FLOAT_EQ(fsm->health, row["health"].get<float>());
    ASSERT_GE(fsm->animationEntries.size(), 4u);
    for (size_t i = 0; i < fsm->animationEntries.size(); ++i)
        EXPECT_EQ(fsm->animationEntries[i].name, roles[i]);
    for (const char* state : {"Idle", "Patrol", "Seek", "Attack", "Got Hit", "Dead"})
        EXPECT_NE(fsm->find_state(state), nullptr) << state;
    auto* attack_state = dynamic_cast<enemies::AttackState*>(fsm->find_state("Attack"));
    ASSERT_NE(attack_state, nullptr);
    EXPECT_EQ(attack_state->attackAnimName, "attack");
    EXPECT_EQ(attack_state->scriptWithAttackMethod.get(), m);
    const float state_points[] = {attack_state->attackPoint, attack_state->attackPoint2};
    EXPECT_EQ(attack_state->attackPoint2Zapnuto, points.size() == 2);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_FLOAT_EQ(state_points[i], points[i]);
    if (style == "ranged") {
        EXPECT_EQ(attack_state->methodName, "RangedAttack");
        auto* gun = m->find_component<enemies::RangedAttackComponent>();
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(gun->projectileTemplate.get(), nullptr);
        EXPECT_NE(gun->projectileTemplate->find_component<ai::AIProjectile>(), nullptr);
        ASSERT_NE(gun->launchPoint.get(), nullptr);
        EXPECT_TRUE(gun->launchPoint->is_child_of(m));
        EXPECT_EQ(m->find_component<enemies::ExampleAttackComponent>(), nullptr);
    } else {
        EXPECT_EQ(attack_state->methodName, "MeleeAttack");
        EXPECT_NE(m->find_component<enemies::ExampleAttackComponent>(), nullptr);
    }
    EXPECT_NE(m->find_component<enemies::ExampleGotHitComponent>(), nullptr);
    EXPECT_NE(m->find_component<enemies::SetPatrolPoints>(), nullptr);
    auto* difficulty = m->find_component<enemies::Obtiznost>();
    ASSERT_NE(difficulty, nullptr);
    EXPECT_EQ(difficulty->sco, "monster_difficulty");
}

TEST(HraMap, TheSixtyMonsterKindsCarryTheirBodiesAndAnimationAndTellApart) {
    auto world = load_hra(0);
    auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
    Json rows = monster_kinds(*world);
    ASSERT_EQ(rows.size(), 60u);
    ASSERT_EQ(pc->dinoNaInst.size(), 60u);
    ASSERT_EQ(pc->dinostringy.size(), 60u);
    std::vector<Look> looks;
    for (size_t i = 0; i < 60; ++i) {
        const std::string name = rows[i]["template"].get<std::string>();
        SCOPED_TRACE(name);
        // Kind i is mission i's monster: its template is the one the mission's label names
        // (" fat ogres" is fat_ogre), and the player's list holds it at position i.
        std::string label = pc->dinostringy[i].substr(1);
        std::replace(label.begin(), label.end(), ' ', '_');
        EXPECT_EQ(label.rfind(name.substr(0, name.size() - 1), 0), 0u) << label;
        Entity* holder = world->template_named(name);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(pc->dinoNaInst[pc->dinoo[i]].get(), holder);
        expect_monster_shape(*holder, rows[i]);
        if (Entity* body = holder->find_child("Body")) looks.push_back(look_of(*body));
    }
    // No two kinds share a size, a colour or a make-up of parts.
    for (size_t a = 0; a < looks.size(); ++a) {
        for (size_t b = a + 1; b < looks.size(); ++b) {
            EXPECT_NE(looks[a].size, looks[b].size) << a << " " << b;
            EXPECT_NE(looks[a].color, looks[b].color) << a << " " << b;
            EXPECT_NE(looks[a].parts, looks[b].parts) << a << " " << b;
        }
    }
    EXPECT_EQ(world->log().count(LogLevel::warning), 0u);
    EXPECT_EQ(world->log().count(LogLevel::error), 0u);
}

// The player this far from a monster: near enough for its model to be shown, out of its sight.
void stand_off(World& world, Entity& monster, float away) {
    world.first_tagged("Player")->set_position(monster.position() + Vec3{0, 0, -away});
    // The distance check runs every half second from one second in.
    world.step_frames(75, frame_time);
    ASSERT_TRUE(monster.find_child("Model")->active_in_tree());
}

TEST(HraMap, ADyingMonsterPlaysItsDeathAndLiesOnTheGround) {
    auto world = load_hra(0);
    world->step_frames(2, frame_time);
    Entity* ogre = world->all_tagged("Monster").front();
    stand_off(*world, *ogre, 25);
    auto* anim = ogre->find_child("Model")->find_component<Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->is_playing("idle") || anim->is_playing("walk"));
    auto* fsm = ogre->find_component<ai::AIAgent>();
    ogre->send_up("Damage", fsm->health + 1);
    world->step_frames(90, frame_time);
    EXPECT_EQ(fsm->current_state_name(), "Dead");
    EXPECT_EQ(anim->current(), "death");
    EXPECT_FALSE(anim->is_playing());
    Entity* model = ogre->find_child("Model");
    EXPECT_NEAR(model->local_euler_angles().x, 270.0f, 1.0f);
    // Lying on its back: the head, 2.35 up while standing, is down by the ground.
    Entity* head_part = ogre->find_child("Model/Head");
    ASSERT_NE(head_part, nullptr);
    float head = head_part->position().y;
    EXPECT_GT(head, ogre->position().y + 0.1f);
    EXPECT_LT(head, ogre->position().y + 1.0f);
}

// The route whose nearest point lies closest to `place`, worked out here from the scene.
Entity* expected_route(World& world, Vec3 place) {
    Entity* best = nullptr;
    float best_distance = 1e9f;
    for (const char* path : {"Level/Patrol A", "Level/Patrol B"}) {
        for (Entity* p : children_of(world, path)) {
            if (distance(p->position(), place) < best_distance) {
                best_distance = distance(p->position(), place);
                best = world.find_path(path);
            }
        }
    }
    return best;
}

TEST(HraMap, EachMonsterPatrolsTheRouteNearestItsSpawnPlace) {
    auto world = load_hra(1);
    world->step_frames(2, frame_time);
    auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
    std::vector<Entity*> monsters = world->all_tagged("Monster");
    ASSERT_EQ(monsters.size(), 8u);
    std::set<Entity*> routes_used;
    for (size_t i = 0; i < monsters.size(); ++i) {
        Entity* route = expected_route(*world, pc->poleMist[i]->position());
        routes_used.insert(route);
        EXPECT_EQ(monsters[i]->find_component<enemies::SetPatrolPoints>()->patrolPoints.get(),
                  route);
        auto* fsm = monsters[i]->find_component<ai::AIAgent>();
        auto* patrol = fsm->find_state_of<ai::PatrolState>();
        ASSERT_EQ(patrol->points.size(), route->child_count()) << i;
        EXPECT_EQ(patrol->points.front().get(), route->children().front().get());
        EXPECT_EQ(fsm->current_state_name(), "Idle");
    }
    // Both routes are in use.
    EXPECT_EQ(routes_used.size(), 2u);
    // Rested, they set off along their routes; the player, far off at the start, is not seen.
    world->step_frames(250, frame_time);
    for (size_t i = 0; i < monsters.size(); ++i) {
        auto* fsm = monsters[i]->find_component<ai::AIAgent>();
        EXPECT_EQ(fsm->current_state_name(), "Patrol") << i;
        // One beyond the far distance stands frozen where it is.
        auto* holder = monsters[i]->parent()->find_component<enemies::zapniObjekty>();
        ASSERT_NE(holder, nullptr);
        if (!monsters[i]->active_in_tree()) {
            EXPECT_GT(distance(monsters[i]->position(), pc->entity().position()),
                      static_cast<float>(holder->Daleko))
                << i;
            continue;
        }
        EXPECT_GT(horizontal_distance(monsters[i]->position(), pc->poleMist[i]->position()), 2.0f)
            << i;
        // Its model walks, shown or not.
        auto* anim = monsters[i]->find_child("Model")->find_component<Animation>();
        EXPECT_EQ(anim->current(), "walk") << i;
        if (anim->entity().active_in_tree()) EXPECT_TRUE(anim->is_playing("walk")) << i;
    }
    EXPECT_EQ(world->log().count(LogLevel::warning), 0u);
    EXPECT_EQ(world->log().count(LogLevel::error), 0u);
}

TEST(HraMap, MonstersNearThePlayerChaseAndStrikeEachKind) {
    for (int mission = 0; mission < 4; ++mission) {
        SCOPED_TRACE(mission);
        auto world = load_hra(mission);
        world->step_frames(2, frame_time);
        Entity* player = world->find_path("Level/Player Root/Player");
        auto* pc = player->find_component<playercontroller>();
        // The player stands 10 units south of the first spawn place, in the open.
        player->set_position(pc->poleMist[0]->position() + Vec3{0, 0, -10});
        Entity* first = world->all_tagged("Monster").front();
        bool chased = false;
        Entity* striker = nullptr;
        for (int i = 0; i < 600 && pc->ARpoints >= 1000; ++i) {
            world->step_frames(1, frame_time);
            chased = chased || first->find_component<ai::AIAgent>()->current_state_name() == "Seek";
            for (Entity* m : world->all_tagged("Monster")) {
                if (m->find_component<ai::AIAgent>()->current_state_name() == "Attack") striker = m;
            }
        }
        EXPECT_TRUE(chased);
        ASSERT_NE(striker, nullptr);
        // The blow took armour first and holds health regeneration off.
        EXPECT_LT(pc->ARpoints, 1000.0f);
        EXPECT_EQ(pc->hitpoints, 1000.0f);
        EXPECT_EQ(world->prefs().get_int("utok"), 1);
        EXPECT_LT(horizontal_distance(striker->position(), player->position()), 4.0f);
        EXPECT_EQ(striker->find_component<ai::AIAgent>()->animationEntries[2].name, "attack");
        EXPECT_TRUE(striker->find_in_children<Animation>()->is_playing("attack"));
    }
}

TEST(HraMap, AMonsterShotDeadCountsOnceAndFallsOver) {
    auto world = load_hra(2);
    world->step_frames(2, frame_time);
    Entity* monster = world->all_tagged("Monster").front();
    stand_off(*world, *monster, 25);
    auto* fsm = monster->find_component<ai::AIAgent>();
    // A burst of hits: each one counts, also while the monster staggers from the last.
    const int shots = static_cast<int>(std::ceil(fsm->health / 25.0f));
    EXPECT_GE(shots, 4);
    for (int shot = 0; shot < shots; ++shot) {
        monster->send_up("Damage", 25.0f);
        world->step_frames(5, frame_time);
    }
    world->step_frames(60, frame_time);
    EXPECT_EQ(fsm->current_state_name(), "Dead");
    Text* counter = world->find_path(in_hud("Kill"))->find_component<Text>();
    EXPECT_EQ(counter->text, "Kill: 7 basilisks");
    // Shooting the body again counts nothing.
    monster->send_up("Damage", 25.0f);
    world->step_frames(60, frame_time);
    EXPECT_EQ(counter->text, "Kill: 7 basilisks");
    EXPECT_FALSE(monster->find_component<BoxCollider>()->enabled());
    auto* anim = monster->find_child("Model")->find_component<Animation>();
    EXPECT_EQ(anim->current(), "death");
    EXPECT_NEAR(monster->find_child("Model")->local_euler_angles().z, 90.0f, 1.0f);
}

TEST(HraMap, ThePlayersPistolShootsAnOgreDead) {
    auto world = load_hra(0);
    world->step_frames(2, frame_time);
    Entity* player = world->find_path("Level/Player Root/Player");
    auto* pc = player->find_component<playercontroller>();
    // Five units south of the first ogre, facing it.
    player->set_position(pc->poleMist[0]->position() + Vec3{0, 0, -5});
    player->set_euler_angles({0, 0, 0});
    Entity* ogre = world->all_tagged("Monster").front();
    auto* fsm = ogre->find_component<ai::AIAgent>();
    // The first weapon is drawn two seconds in.
    world->step_frames(110, frame_time);
    world->touch().hold("Shoot");
    for (int i = 0; i < 500 && fsm->current_state_name() != "Dead"; ++i)
        world->step_frames(1, frame_time);
    world->touch().release("Shoot");
    EXPECT_EQ(fsm->current_state_name(), "Dead");
    world->step_frames(60, frame_time);
    EXPECT_EQ(world->find_path(in_hud("Kill"))->find_component<Text>()->text, "Kill: 6 fat ogres");
}

bool shown(World& world, const std::string& path) {
    return world.find_path(path)->active_in_tree();
}

void click(World& world, const std::string& path) {
    world.find_path(in_hud(path))->find_component<Button>()->click();
    world.step_frames(1, frame_time);
}

TEST(HraMap, TheHudPausesShowsTheOptionsAndLeadsOnFromTheWinPanel) {
    auto world = load_hra(0);
    world->step_frames(2, frame_time);
    EXPECT_FALSE(shown(*world, in_hud("Pause menu")));
    EXPECT_FALSE(shown(*world, in_hud("Win panel")));
    EXPECT_TRUE(shown(*world, in_hud("Pause button")));
    click(*world, "Pause button");
    EXPECT_FLOAT_EQ(world->time_scale(), 0);
    EXPECT_TRUE(shown(*world, in_hud("Pause menu/Pause page")));
    EXPECT_FALSE(shown(*world, in_hud("Controls")));
    click(*world, "Pause menu/Pause page/Options");
    EXPECT_TRUE(shown(*world, in_hud("Pause menu/Options")));
    EXPECT_FALSE(shown(*world, in_hud("Pause menu/Pause page")));
    // The volume slider reaches the store.
    world->find_path(in_hud("Pause menu/Options/Volume"))
        ->find_component<Slider>()
        ->set_value(0.25f);
    EXPECT_FLOAT_EQ(world->prefs().get_float("audio"), 0.25f);
    click(*world, "Pause menu/Options/Back");
    click(*world, "Pause menu/Pause page/Resume");
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_FALSE(shown(*world, in_hud("Pause menu")));
    EXPECT_TRUE(shown(*world, in_hud("Controls")));
    // Seven kills win two seconds later; the next mission loads on the same map.
    auto* pc = world->first_tagged("Player")->find_component<playercontroller>();
    for (int i = 0; i < 7; ++i) pc->odpocetKonce();
    world->step_frames(110, frame_time);
    EXPECT_TRUE(shown(*world, in_hud("Win panel")));
    EXPECT_FALSE(shown(*world, in_hud("Pause button")));
    const std::string payout =
        world->find_path(in_hud("Win panel/Payout"))->find_component<Text>()->text;
    EXPECT_EQ(payout.rfind("You gained ", 0), 0u) << payout;
    // Hra is the only level scene of the shipped list so far, so it follows itself.
    world->set_build_list({"test_range", "Hra"});
    click(*world, "Win panel/Next level");
    EXPECT_EQ(world->prefs().get_int(game::pref::mission), 1);
    // The map loads again in the background and replaces the frozen one once it is ready.
    Text* counter = world->find_path(in_hud("Kill"))->find_component<Text>();
    Ref<Text> old_counter(counter);
    for (int i = 0; i < 600 && old_counter; ++i) world->step_frames(1, frame_time);
    ASSERT_FALSE(old_counter);
    world->step_frames(1, frame_time);
    EXPECT_EQ(world->active_scene(), "Hra");
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_EQ(world->find_path(in_hud("Kill"))->find_component<Text>()->text, "Kill: 8 fungoids");
    EXPECT_EQ(world->log().count(LogLevel::error), 0u);
}

// The names, tags and component classes of an object tree, one line per object.
std::string tree_signature(const Entity& root) {
    std::ostringstream out;
    std::vector<std::pair<const Entity*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        out << std::string(static_cast<size_t>(depth), ' ') << e->name() << " [" << e->tag() << "]";
        for (const auto& c : e->components()) out << " " << c->class_info().name;
        out << "\n";
        const auto& kids = e->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
    return out.str();
}

Json scene_json(World& world, const std::string& name) {
    std::ifstream in(world.content_file("scenes/" + name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    return parse_json_text(text.str());
}

// Whether the scene places the template with an instance entry among its objects.
bool places_instance(const Json& objects, const std::string& template_name) {
    for (const Json& o : objects) {
        if (o.value("instance", std::string()) == template_name) return true;
        if (o.contains("children") && places_instance(o["children"], template_name)) return true;
    }
    return false;
}

// Hra places the level frame, which holds the player rig and the HUD; the test range places the
// rig and the HUD itself. Both get the same player, and the same HUD but for the frame's loss
// panel.
TEST(HraMap, TheTestRangeAndHraShareOnePlayerRigAndHud) {
    auto world = testing_support::quiet_world();
    std::string rig[2], hud[2];
    const char* scenes[] = {"test_range", "Hra"};
    const char* huds[] = {"HUD", testing_support::frame_hud};
    for (int i = 0; i < 2; ++i) {
        world->load_scene_now(scenes[i]);
        rig[i] = tree_signature(*world->find_path("Level/Player Root/Player"));
        hud[i] = tree_signature(*world->find_path(huds[i]));
    }
    Json range = scene_json(*world, "test_range");
    EXPECT_TRUE(places_instance(range["objects"], "player_rig"));
    EXPECT_TRUE(places_instance(range["objects"], "hud"));
    EXPECT_TRUE(places_instance(scene_json(*world, "Hra")["objects"], "level_frame"));
    std::ifstream in(world->content_file("templates/level_frame.json"));
    std::stringstream text;
    text << in.rdbuf();
    Json frame = Json::array({parse_json_text(text.str())});
    EXPECT_TRUE(places_instance(frame, "player_rig"));
    EXPECT_TRUE(places_instance(frame, "hud"));
    EXPECT_EQ(rig[0], rig[1]);
    ASSERT_EQ(hud[1].rfind(hud[0], 0), 0u) << hud[1];
    EXPECT_EQ(hud[1].substr(hud[0].size()).rfind(" Loss panel [Untagged] UiRect Image Modal\n", 0),
              0u)
        << hud[1];
    EXPECT_NE(rig[0].find("arms@pistol"), std::string::npos);
    EXPECT_NE(hud[0].find("Kill"), std::string::npos);
}

}  // namespace
