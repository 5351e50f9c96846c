// PlayerStats: health that hits take away, never below 0.
#include "enemies/player_stats.h"

#include <cstdio>

#include "platform/core/world.h"
#include "player/messages.h"

namespace enemies {

// Keeps a health value that messages reduce. The damage message and SubtractHealth share one path,
// which stops at zero and logs the result.
void PlayerStats::describe(engine::ClassBuilder<PlayerStats>& b) {
    b.field("health", &PlayerStats::health)
        .handler(game::message::damage, &PlayerStats::Damage)
        .handler("SubtractHealth", &PlayerStats::SubtractHealth);
}

void PlayerStats::Damage(float damage) { SubtractHealth(damage); }

void PlayerStats::SubtractHealth(float amount) {
    health -= amount;
    // Exactly 0 counts as dead: 100 less 100 lands here, and a further hit logs the warning again.
    if (health <= 0) {
        health = 0;
        world().log().warning("You're Dead!");
        return;
    }
    char line[64];
    std::snprintf(line, sizeof line, "Health is now: %g", static_cast<double>(health));
    world().log().info(line);
}

}  // namespace enemies
