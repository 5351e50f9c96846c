// Time_destroy: removes its object a set number of seconds after it starts.
#pragma once

#include "platform/core/class_info.h"

namespace world {

class Time_destroy : public engine::Component {
public:
    static constexpr const char* class_label = "Time_destroy";
    static void describe(engine::ClassBuilder<Time_destroy>& b);

    int cas = 1;

    void start() override;
};

}  // namespace world
