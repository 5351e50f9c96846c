// The render service: one line per class and service.
#include "platform/render/install.h"

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_scene.h"
#include "platform/render/render_settings.h"
#include "platform/render/screen_capture.h"

namespace engine::render {

// Registers the render classes by name and hands two systems to the world, which takes over their
// ownership. Mesh renderers and particle emitters look up RenderScene when they are enabled and
// skip joining it if there is none, so this must run first.
void install(World& world) {
    ClassRegistry& registry = world.registry();
    registry.add<Camera>("Camera");
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<ParticleEmitter>("ParticleEmitter");
    registry.add<Light>("Light");
    registry.add<Atmosphere>("Atmosphere");
    registry.add<CameraLayers>("CameraLayers");
    world.add_system(std::make_unique<RenderScene>());
    world.add_system(std::make_unique<ScreenCapture>());
}

}  // namespace engine::render
