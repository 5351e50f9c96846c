// Worlds for tests: quiet logs, the game's classes registered, the source tree's content.
#pragma once

#include <memory>

#include "app/game_setup.h"
#include "platform/core/world.h"

namespace testing_support {

inline std::unique_ptr<engine::World> quiet_world() {
    engine::WorldOptions options;
    options.echo_log = false;
    return app::make_world(options);
}

}  // namespace testing_support
