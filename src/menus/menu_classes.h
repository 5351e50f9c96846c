// The menus and ads subsystems' component classes.
#pragma once

#include "platform/core/class_info.h"

namespace game {

void register_menu_classes(engine::ClassRegistry& registry);

}  // namespace game
