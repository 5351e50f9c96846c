// AstarRichAICharacterController's table.
#include "enemies/astar_rich_ai_character_controller.h"

namespace enemies {

// Registers target as the component's one field; the class has no behaviour of its own.
void AstarRichAICharacterController::describe(
    engine::ClassBuilder<AstarRichAICharacterController>& b) {
    b.field("target", &AstarRichAICharacterController::target);
}

}  // namespace enemies
