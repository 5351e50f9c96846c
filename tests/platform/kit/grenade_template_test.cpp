// The range's grenade and case templates: a grenade set to go off on a hard impact explodes when it
// strikes a wall and not before, one without it waits for its fuse; a spent case removes itself.
#include "platform/kit/grenade.h"
#include "weapons/range_weapons_fixture.h"

namespace {

using namespace range_weapons;

TEST(GrenadeTemplate, AHardImpactSetsItOffOnlyWhenAsked) {
    const struct {
        float impact_speed;
        bool early;
    } cases[] = {{0, false}, {8, true}, {60, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.impact_speed);
        WeaponRange r;
        // Thrown hard at the north wall, 4 units away.
        Entity* g = r.world->copy_object(*r.world->template_named("grenade"), {0, 1.5f, 26}, engine::Quat::identity());
        g->find_component<engine::Grenade>()->impact_speed = c.impact_speed;
        g->find_component<engine::Rigidbody>()->set_velocity({0, 0, 20});
        engine::Ref<Entity> grenade(g);
        r.seconds(1.0f);
        EXPECT_EQ(!grenade, c.early);
        if (c.early) {
            Entity* blast = r.world->first_tagged("Explosion");
            ASSERT_NE(blast, nullptr);
            EXPECT_GT(blast->position().z, 28.5f);  // at the wall
        }
        r.seconds(2.2f);
        EXPECT_FALSE(grenade);
    }
}

TEST(GrenadeTemplate, CasesRemoveThemselvesAfterTheirLifetime) {
    for (const char* name : {"case_small", "case_rifle", "case_shell"}) {
        SCOPED_TRACE(name);
        WeaponRange r;
        Entity* original = r.world->template_named(name);
        float lifetime = original->find_component<engine::TimedRemoval>()->lifetime;
        engine::Ref<Entity> copy(r.world->copy_object(*original, {0, 1, 3}, engine::Quat::identity()));
        r.seconds(lifetime - 0.1f);
        ASSERT_TRUE(copy);
        EXPECT_LT(copy->position().y, 0.5f);  // it fell to the ground
        r.seconds(0.2f);
        EXPECT_FALSE(copy);
    }
}

}  // namespace
