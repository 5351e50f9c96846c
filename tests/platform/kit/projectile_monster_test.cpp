// The kit's projectiles against a real monster: its hit component feels each projectile's marker
// and gives the agent its projectile damage, whatever the projectile does on impact.
#include "enemies/example_got_hit_component.h"
#include "platform/ai/ai_test_world.h"
#include "platform/kit/projectile.h"

namespace {

using namespace ai_testing;

TEST(KitProjectilesOnAMonster, EachTemplateGivesTheProjectileDamage) {
    for (const char* name : {"rocket", "arrow", "energy_ball", "slug"}) {
        SCOPED_TRACE(name);
        AiWorld a;
        a.load("ai_arena");
        a.world->step();
        Entity* monster = a.object("Monster");
        auto* fsm = monster->find_component<AIAgent>();
        auto* hits = monster->find_component<enemies::ExampleGotHitComponent>();
        // Health for exactly one projectile contact; the projectile's own damage is left out.
        fsm->health = hits->projectileDamage;
        Entity* shot = a.world->copy_object(*a.world->template_named(name), {0, 1, -3},
                                            engine::Quat::identity());
        auto* p = shot->find_component<engine::Projectile>();
        p->damage = 0;
        p->explode = false;
        a.seconds(1.0f);
        EXPECT_FLOAT_EQ(fsm->health, 0);
        EXPECT_EQ(fsm->current_state_name(), "Dead");
    }
}

}  // namespace
