// The shooting kinds in the first map: from well outside striking reach their shots take armour
// off the player, while the shooter and any monster in the line of fire are left unhurt; a
// shooter with nothing to fire is reported once.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/ranged_attack_component.h"
#include "menus/pref_keys.h"
#include "platform/ai/ai_agent.h"
#include "platform/ai/projectile.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using player::playercontroller;

constexpr float frame_time = 0.02f;

struct Hra {
    std::unique_ptr<World> world;
    Entity* player = nullptr;
    playercontroller* pc = nullptr;

    explicit Hra(int mission) : world(testing_support::quiet_world()) {
        world->prefs().set_int(game::pref::mission, mission);
        world->load_scene_now("Hra");
        world->step_frames(2, frame_time);
        player = world->first_tagged("Player");
        pc = player->find_component<playercontroller>();
    }
    std::vector<Entity*> monsters() const { return world->all_tagged("Monster"); }
};

float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct ShooterCase {
    int mission;
    const char* kind;
};

// Each shooting kind, 10 units from the player in the open, strikes from there.
TEST(RangedKinds, ShootThePlayerFromRangeAndNeverThemselves) {
    const ShooterCase cases[] = {
        {9, "Dark elf"}, {17, "Black dragon"}, {24, "Witch"}, {51, "Evil watcher"}, {53, "Hydra"}};
    for (const ShooterCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Hra hra(c.mission);
        std::vector<Entity*> monsters = hra.monsters();
        ASSERT_FALSE(monsters.empty());
        Entity* shooter = monsters.front();
        EXPECT_EQ(shooter->parent()->name(), c.kind);
        ASSERT_NE(shooter->find_component<enemies::RangedAttackComponent>(), nullptr);
        auto* fsm = shooter->find_component<ai::AIAgent>();
        const float full = fsm->health;
        hra.player->set_position(hra.pc->poleMist[0]->position() + Vec3{0, 0, -10});
        float armour = hra.pc->ARpoints;
        float struck_from = 0;
        for (int i = 0; i < 400 && hra.pc->ARpoints >= armour; ++i) {
            hra.world->step_frames(1, frame_time);
            struck_from = horizontal(shooter->position(), hra.player->position());
        }
        ASSERT_LT(hra.pc->ARpoints, armour) << "never hit";
        EXPECT_EQ(fsm->current_state_name(), "Attack");
        // Hit from well beyond any monster's striking reach.
        EXPECT_GT(struck_from, 6.0f);
        EXPECT_EQ(hra.world->prefs().get_int("utok"), 1);
        // A few more shots: none of them hurts a monster.
        hra.world->step_frames(200, frame_time);
        for (Entity* m : hra.monsters())
            EXPECT_FLOAT_EQ(m->find_component<ai::AIAgent>()->health, full) << m->path();
        EXPECT_TRUE(
            hra.world->log().contains("Attacked target 'Player' with attack state named "
                                      "'Attack'"));
        EXPECT_EQ(hra.world->log().count(LogLevel::warning), 0u);
        EXPECT_EQ(hra.world->log().count(LogLevel::error), 0u);
    }
}

// A shot is stopped by a monster in its way, which it does not hurt; with the way clear it lands
// its whole blow on the player.
TEST(RangedKinds, AShotStopsAtAMonsterInTheWayWithoutHurtingIt) {
    Hra hra(9);
    std::vector<Entity*> monsters = hra.monsters();
    ASSERT_GE(monsters.size(), 2u);
    Entity* shooter = monsters[0];
    Entity* other = monsters[1];
    auto* fsm = shooter->find_component<ai::AIAgent>();
    auto* other_fsm = other->find_component<ai::AIAgent>();
    Vec3 at = shooter->position();
    hra.player->set_position(at + Vec3{0, 0, 10});
    // Only the shots fired here fly: every monster stands still where it is put.
    for (Entity* m : monsters) {
        m->find_component<ai::AIAgent>()->set_enabled(false);
        m->find_component<NavAgent>()->set_enabled(false);
    }
    // Both are switched on by their distance to the player from a second in.
    hra.world->step_frames(75, frame_time);
    ASSERT_TRUE(other->active_in_tree());
    other->set_position(at + Vec3{0, 0, 5});
    hra.world->step_frames(1, frame_time);
    const float health = other_fsm->health;
    const float armour = hra.pc->ARpoints;
    auto fire = [&] {
        shooter->send_message("RangedAttack", Value::custom(ai::AttackData{
                                                  fsm, fsm->find_state("Attack"), hra.player, 40}));
        hra.world->step_frames(60, frame_time);
    };
    fire();
    EXPECT_FLOAT_EQ(hra.pc->ARpoints, armour);
    EXPECT_FLOAT_EQ(other_fsm->health, health);
    EXPECT_EQ(hra.world->find_first<ai::AIProjectile>(), nullptr);
    other->set_position(at + Vec3{6, 0, 0});
    hra.world->step_frames(1, frame_time);
    fire();
    EXPECT_FLOAT_EQ(hra.pc->ARpoints, armour - 40);
    EXPECT_FLOAT_EQ(fsm->health, fsm->maxHealth);
}

TEST(RangedKinds, AShooterWithoutAShotIsReportedAndHoldsFire) {
    Hra hra(9);
    Entity* shooter = hra.monsters().front();
    Entity* copy = hra.world->copy_object(*shooter->parent(), {0, 0, 0}, Quat::identity());
    Entity* body = copy->find_child("Body");
    auto* gun = body->find_component<enemies::RangedAttackComponent>();
    gun->projectileTemplate = nullptr;
    hra.world->step_frames(1, frame_time);
    EXPECT_TRUE(hra.world->log().contains("RangedAttackComponent on \"" + body->path() +
                                          "\": no projectileTemplate; it does not shoot"));
    auto* fsm = body->find_component<ai::AIAgent>();
    body->send_message("RangedAttack", Value::custom(ai::AttackData{fsm, fsm->find_state("Attack"),
                                                                    hra.player, 40}));
    hra.world->step_frames(1, frame_time);
    EXPECT_EQ(hra.world->find_first<ai::AIProjectile>(), nullptr);
    // No target: the package's warning, naming the kind.
    body->send_message("RangedAttack",
                       Value::custom(ai::AttackData{fsm, fsm->find_state("Attack"), nullptr, 40}));
    EXPECT_TRUE(hra.world->log().contains("trigger on the AI 'Dark elf'"));
}

}  // namespace
