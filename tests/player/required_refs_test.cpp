// A component placed without a reference it needs says so once, at start, naming its object's
// path and the field, however many frames then run; its frames go on without that part.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/world.h"
#include "player/weapon_root.h"
#include "player/weapon_selector.h"
#include "support/test_world.h"

namespace {

using engine::Entity;

struct MissingCase {
    const char* name;
    std::function<void(Entity&)> add;
    const char* message;
};

size_t times_logged(engine::World& world, const std::string& text) {
    size_t n = 0;
    for (const auto& e : world.log().entries()) {
        if (e.level == engine::LogLevel::error && e.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

TEST(RequiredRefs, AMissingReferenceIsReportedOnceWithThePathAndTheField) {
    const MissingCase cases[] = {
        {"selector", [](Entity& o) { o.add_component<player::weaponselector>(); },
         "weaponselector on \"Level/Player\" is missing field \"ammotext\", field "
         "\"myaudioSource\""},
        {"weapon root", [](Entity& o) { o.add_component<player::WeaponRoot>(); },
         "WeaponRoot on \"Level/Player\" is missing field \"player\""},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = testing_support::quiet_world();
        Entity* level = world->create_object("Level");
        Entity* object = world->create_object("Player", level);
        c.add(*object);
        world->step_frames(120);
        EXPECT_EQ(times_logged(*world, c.message), 1u);
        EXPECT_EQ(world->log().count(engine::LogLevel::error), 1u);
    }
}

}  // namespace
