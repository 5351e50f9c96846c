// AstarRichAICharacterController: an empty adapter that only holds a target for scenes.
#pragma once

#include "platform/core/class_info.h"

namespace enemies {

class AstarRichAICharacterController : public engine::Component {
public:
    static constexpr const char* class_label = "AstarRichAICharacterController";
    static void describe(engine::ClassBuilder<AstarRichAICharacterController>& b);

    engine::Ref<engine::Entity> target;
};

}  // namespace enemies
