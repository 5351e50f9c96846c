// One line per class and service.
#include "platform/frontend_classes.h"

#include "platform/mesh_renderer.h"
#include "platform/particle_emitter.h"
#include "platform/render_scene.h"
#include "platform/render_settings.h"
#include "platform/screen_capture.h"
#include "platform/touch_controls_ui.h"
#include "platform/ui_controls.h"
#include "platform/ui_rect.h"

namespace engine {

// Ties component types to the names they are registered under, and gives a world its drawing and
// capture systems. The two functions share no state: one fills a registry, the other a world.
void register_frontend_classes(ClassRegistry& registry) {
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<ParticleEmitter>("ParticleEmitter");
    registry.add<Light>("Light");
    registry.add<CameraLayers>("CameraLayers");
    registry.add<Canvas>("Canvas");
    registry.add<UiRect>("UiRect");
    registry.add<Button>("Button");
    registry.add<Toggle>("Toggle");
    registry.add<TouchButton>("TouchButton");
    registry.add<TouchJoystick>("TouchJoystick");
    registry.add<TouchPad>("TouchPad");
}

void install_frontend_systems(World& world) {
    // Ownership of each system passes to add_system. Every call builds new ones, so a world should
    // go through here once.
    world.add_system(std::make_unique<RenderScene>());
    world.add_system(std::make_unique<ScreenCapture>());
}

}  // namespace engine
