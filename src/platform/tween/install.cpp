// The tween service: no component classes, one engine system.
#include "platform/tween/install.h"

#include <memory>

#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace engine::tween {

void install(World& world) { world.add_system(std::make_unique<TweenSystem>()); }

}  // namespace engine::tween
