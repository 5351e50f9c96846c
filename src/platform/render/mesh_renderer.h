// A renderable primitive shape with a material, and the per-frame visibility flag that the
// renderer and the game's "is it drawn" tests read. Colliders are separate components.
#pragma once

#include <map>
#include <string>

#include "platform/core/object.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshRenderer : public Component {
public:
    static constexpr const char* class_label = "MeshRenderer";
    static void describe(ClassBuilder<MeshRenderer>& b);

    Primitive mesh = Primitive::box;
    const Material* material = nullptr;
    Color color{1, 1, 1, 1};  // multiplies the material's colour

    // Inside the view of an enabled camera at the last presentation step.
    bool is_visible() const { return visible_; }
    void set_visible(bool visible) { visible_ = visible; }

    // Named shader properties: this renderer's own values first, then the material's.
    void set_float(const std::string& name, float value) { floats_[name] = value; }
    void set_color(const std::string& name, Color value) { colors_[name] = value; }
    float get_float(const std::string& name, float fallback = 0) const;
    Color get_color(const std::string& name, Color fallback = {0, 0, 0, 0}) const;
    // Material colour times the renderer's colour.
    Color base_color() const;

    // World-space axis-aligned box around the mesh.
    CullBox world_bounds() const;
    // The same box, kept until its object moves (the render scene is told through its move
    // list) or the mesh changes.
    const CullBox& cached_world_bounds() const;
    void forget_bounds() { bounds_valid_ = false; }

    void on_enable() override;
    void on_disable() override;

private:
    bool visible_ = false;
    mutable CullBox bounds_;
    mutable Primitive bounds_mesh_ = Primitive::box;
    mutable bool bounds_valid_ = false;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
};

}  // namespace engine
