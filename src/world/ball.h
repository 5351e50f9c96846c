// Ball: a marker component with no fields and no behaviour; scenes tag objects with it.
#pragma once

#include "platform/core/class_info.h"

namespace world {

class Ball : public engine::Component {
public:
    static constexpr const char* class_label = "Ball";
    static void describe(engine::ClassBuilder<Ball>&) {}
};

}  // namespace world
