// A receiver for fixture scenes: stands in for a script that a scene needs but that is not the
// subject of the fixture (the game-over script that takes the player's "smrt"), and logs what
// reached it so that tests and scenarios can see it.
#pragma once

#include "platform/core/class_info.h"

namespace testing_support {

class FixtureReceiver : public engine::Component {
public:
    static constexpr const char* class_label = "FixtureReceiver";
    static void describe(engine::ClassBuilder<FixtureReceiver>& b);

    int smrt_count = 0;
    void smrt();
};

}  // namespace testing_support
