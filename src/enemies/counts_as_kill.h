// CountsAsKill: sits on what a roaming monster leaves when it dies (its corpse) and counts that
// death towards the mission's kill goal, once, when the corpse starts. The roaming monster itself
// reports nothing, so without it a mission of roaming monsters could never be won.
#pragma once

#include "platform/core/class_info.h"

namespace enemies {

class CountsAsKill : public engine::Component {
public:
    static constexpr const char* class_label = "CountsAsKill";
    static void describe(engine::ClassBuilder<CountsAsKill>& b);

    // Own state: the kill has been counted.
    bool reported = false;

    void start() override;
};

}  // namespace enemies
