// PlayerStats as a shooting target: its log lines and its floor at 0.
#include "enemies/player_stats.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace {

// Damage arrives once as a message and once as a direct call, and both must lower the same health.
TEST(PlayerStatsTest, LogsEachHitAndHoldsZeroAtDeath) {
    auto world = testing_support::quiet_world();
    auto* stats = world->create_object("target")->add_component<enemies::PlayerStats>();
    stats->entity().send_message("Damage", 30.0f);
    EXPECT_FLOAT_EQ(stats->health, 70);
    EXPECT_TRUE(world->log().contains("Health is now: 70"));
    // The blow exceeds the 70 left, so plain subtraction would give -80.
    stats->Damage(150);
    EXPECT_FLOAT_EQ(stats->health, 0);
    // An empty log ends the test here, since back() needs an entry.
    ASSERT_FALSE(world->log().entries().empty());
    EXPECT_EQ(world->log().entries().back().text, "You're Dead!");
    EXPECT_EQ(world->log().entries().back().level, engine::LogLevel::warning);
}

}  // namespace
