// The application service: no component classes, one engine system with its settings read.
#include "platform/app/install.h"

#include <memory>

#include "platform/app/app_services.h"

namespace engine::app {

void install(World& world) {
    auto services = std::make_unique<AppServices>();
    services->read_settings(world);
    world.add_system(std::move(services));
}

}  // namespace engine::app
