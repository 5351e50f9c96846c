// Renderable primitives: registration with the scene's render list, properties and bounds.
#include "platform/render/mesh_renderer.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/render/render_scene.h"

namespace engine {

// Gives an entity a drawable shape and holds its material, visibility flag and world box. Material
// reads go through current_material and create nothing, while material() makes an own copy that is
// drawn in place of the shared asset from then on. The box is computed by world_bounds and kept by
// refresh_bounds until forget_bounds is called or the mesh changes.
void MeshRenderer::describe(ClassBuilder<MeshRenderer>& b) {
    b.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::shared_material_)
        .field("color", &MeshRenderer::color)
        .field("model_mesh", &MeshRenderer::model_mesh)
        .own("visible", &MeshRenderer::visible_);
}

// Values written through set_float, set_color or material() are lost here, and a reference
// obtained from material() earlier no longer points to a live object.
void MeshRenderer::set_shared_material(const Material* material) {
    shared_material_ = material;
    own_material_.reset();
}

Material& MeshRenderer::material() {
    // Copied once only, so later edits to the shared asset do not reach this renderer.
    if (!own_material_) {
        own_material_ = shared_material_ ? std::make_unique<Material>(*shared_material_)
                                         : std::make_unique<Material>();
        // The copy is this renderer's, as engines name instances of a shared material.
        own_material_->name =
            (shared_material_ ? shared_material_->name : std::string("Default")) + " (Instance)";
        own_material_->asset_kind = AssetKind::material;
    }
    return *own_material_;
}

float MeshRenderer::get_float(const std::string& name, float fallback) const {
    if (const Material* m = current_material()) {
        if (auto it = m->floats.find(name); it != m->floats.end()) return it->second;
    }
    return fallback;
}

Color MeshRenderer::get_color(const std::string& name, Color fallback) const {
    if (const Material* m = current_material()) {
        if (auto it = m->colors.find(name); it != m->colors.end()) return it->second;
    }
    return fallback;
}

Color MeshRenderer::base_color() const {
    const Material* current = current_material();
    Color m = current ? current->color : Color{};
    return {m.r * color.r, m.g * color.g, m.b * color.b, m.a * color.a};
}

CullBox MeshRenderer::world_bounds() const {
    CullBox local = model_mesh ? model_mesh->bounds : primitive_bounds(mesh);
    const Entity& o = entity();
    Vec3 s = o.world_scale();
    Quat r = o.rotation();
    // Absolute scale keeps the half sizes positive when an object is mirrored by a negative scale.
    Vec3 e = scale(local.extents, {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    // Extents of a rotated box: each world axis takes the absolute projections of the box axes.
    Vec3 ax = r * Vec3{e.x, 0, 0}, ay = r * Vec3{0, e.y, 0}, az = r * Vec3{0, 0, e.z};
    // A unit box turned 45 degrees about Y has X and Z extents of 0.354 + 0.354 = 0.707, while Y
    // stays 0.5.
    Vec3 world_extents{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                       std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                       std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    return {o.transform_point(local.center), world_extents};
}

const CullBox& MeshRenderer::refresh_bounds() const {
    bounds_ = world_bounds();
    // The mesh and model are remembered for cached_world_bounds to compare. A move changes
    // neither, so it has to be reported through forget_bounds.
    bounds_mesh_ = mesh;
    bounds_model_ = model_mesh.get();
    bounds_valid_ = true;
    return bounds_;
}

void MeshRenderer::on_enable() {
    if (auto* scene = world().system<RenderScene>()) scene->add_renderer(*this);
}

void MeshRenderer::on_disable() {
    // Cleared before the scene lookup, so a disabled renderer does not go on reporting itself
    // visible, even in a world without a RenderScene.
    visible_ = false;
    if (auto* scene = world().system<RenderScene>()) scene->remove_renderer(*this);
}

}  // namespace engine
