// Every test process (the test binaries, the testbed that runs the scenarios, the fuzz targets)
// lays tests/content/ over content/ and knows the fixture classes, from before main.
#include "support/fixture_setup.h"

#include "app/game_setup.h"
#include "support/fixture_receiver.h"

namespace testing_support {

void register_fixture_classes(engine::ClassRegistry& registry) {
    registry.add<FixtureReceiver>("FixtureReceiver");
}

std::filesystem::path fixture_content_dir() { return SIXTYHUNTS_TEST_CONTENT; }

namespace {

[[maybe_unused]] const bool fixtures_added = [] {
    app::WorldExtras& extras = app::world_extras();
    extras.overlay_dirs.push_back(fixture_content_dir());
    extras.register_classes = register_fixture_classes;
    return true;
}();

}  // namespace

}  // namespace testing_support
