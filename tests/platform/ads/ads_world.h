// A quiet game world that runs the desktop stand-in for adverts, as `play` does.
#pragma once

#include <memory>

#include "app/game_setup.h"

namespace testing_support {

inline std::unique_ptr<engine::World> desktop_ads_world() {
    engine::WorldOptions options;
    options.echo_log = false;
    options.services = app::game_services(app::AdsChoice::desktop);
    return app::make_world(options);
}

}  // namespace testing_support
