// A renderable primitive shape with a material, and the per-frame visibility flag that the
// renderer and the game's "is it drawn" tests read. Colliders are separate components.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshRenderer : public Component {
public:
    static constexpr const char* class_label = "MeshRenderer";
    static void describe(ClassBuilder<MeshRenderer>& b);

    Primitive mesh = Primitive::box;
    // An imported mesh drawn instead of `mesh` when set; shared by every copy of its template.
    std::shared_ptr<const ModelMesh> model_mesh;

private:
    // What culling reads of every renderer each frame, next to `mesh` and `model_mesh`.
    mutable CullBox bounds_;
    mutable Primitive bounds_mesh_ = Primitive::box;
    mutable bool bounds_valid_ = false;
    bool visible_ = false;
    mutable const ModelMesh* bounds_model_ = nullptr;

public:
    Color color{1, 1, 1, 1};  // multiplies the material's colour

    // The material asset the scene gave ("material"), shared with every renderer that uses it.
    const Material* shared_material() const { return shared_material_; }
    // Sets the asset and drops this renderer's own copy, if it had one.
    void set_shared_material(const Material* material);
    // This renderer's own copy of its material, made from the asset on first use (a plain white
    // material when there is none); writing to it changes this renderer only.
    Material& material();
    // What is drawn: the own copy once there is one, else the asset (may be null).
    const Material* current_material() const {
        return own_material_ ? own_material_.get() : shared_material_;
    }

    // Inside the view of an enabled camera at the last presentation step.
    bool is_visible() const { return visible_; }
    void set_visible(bool visible) { visible_ = visible; }

    // Named shader properties of the drawn material; setting one writes the own copy.
    void set_float(const std::string& name, float value) { material().floats[name] = value; }
    void set_color(const std::string& name, Color value) { material().colors[name] = value; }
    float get_float(const std::string& name, float fallback = 0) const;
    Color get_color(const std::string& name, Color fallback = {0, 0, 0, 0}) const;
    // Material colour times the renderer's colour.
    Color base_color() const;

    // World-space axis-aligned box around the mesh.
    CullBox world_bounds() const;
    // The same box, kept until its object moves (the render scene is told through its move
    // list) or the mesh changes.
    const CullBox& cached_world_bounds() const {
        if (bounds_valid_ && bounds_mesh_ == mesh && bounds_model_ == model_mesh.get())
            return bounds_;
        return refresh_bounds();
    }
    void forget_bounds() { bounds_valid_ = false; }

    void on_enable() override;
    void on_disable() override;

private:
    const CullBox& refresh_bounds() const;

    const Material* shared_material_ = nullptr;
    std::unique_ptr<Material> own_material_;
};

}  // namespace engine
