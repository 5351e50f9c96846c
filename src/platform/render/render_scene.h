// The CPU side of drawing a frame: which renderers each camera sees (the visibility flag, worked
// out headless too so that every run gives the same answer) and, when a window is open, the draw
// lists the GPU renderer consumes. Installed in every world.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/mat4.h"
#include "platform/render/mesh.h"

namespace engine {

class Camera;
class MeshRenderer;
class ParticleEmitter;

struct DrawItem {
    Primitive mesh = Primitive::box;
    std::shared_ptr<const ModelMesh> model_mesh;  // drawn instead of `mesh` when set
    Mat4 model;
    Color color;
    Color emission{0, 0, 0, 0};
    float panning = 0;                     // texture scroll speed, texture widths per second
    const std::string* texture = nullptr;  // the material's texture name, if any
    // The material's image file (resource materials), drawn instead of `texture` when set.
    const std::filesystem::path* texture_file = nullptr;
};

struct ParticleQuad {
    Vec3 center;
    float size = 0;
    Color color;
};

struct CameraView {
    Mat4 view;
    Mat4 projection;
    Vec3 eye;
    Vec3 right;  // camera axes, for facing quads
    Vec3 up;
    bool clear_color = true;  // otherwise only the depth buffer is cleared
    Color background;
    Color fog_color;
    float fog_start = 0;
    float fog_end = 0;
    std::vector<DrawItem> items;
    std::vector<ParticleQuad> particles;
};

struct SceneLight {
    Vec3 direction{0.35f, -0.85f, 0.4f};  // the way the light travels
    Color color{1, 1, 1, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.38f, 0.42f, 1};
};

struct FrameDrawList {
    std::vector<CameraView> views;  // in drawing order (camera depth)
    SceneLight light;
    float time = 0;
};

// The six planes of a view frustum; a box is outside when it lies wholly behind any plane.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    static Frustum from(const Mat4& view_projection);
    bool intersects(const CullBox& box) const {
        for (const auto& p : planes) {
            float center = p[0] * box.center.x + p[1] * box.center.y + p[2] * box.center.z + p[3];
            float reach = std::fabs(p[0]) * box.extents.x + std::fabs(p[1]) * box.extents.y +
                          std::fabs(p[2]) * box.extents.z;
            if (center + reach < 0) return false;
        }
        return true;
    }
};

class RenderScene : public EngineSystem {
public:
    // Width over height of the view the cameras draw into; headless runs keep the default.
    void set_aspect(float aspect) { aspect_ = aspect > 0 ? aspect : aspect_; }
    float aspect() const { return aspect_; }
    // The front end asks for draw lists; headless runs only need the visibility flags.
    void set_collect_draw_lists(bool collect) { collect_ = collect; }

    void presentation_step(World& world) override;
    // Works out visibility (and the draw lists, when asked) for the current state.
    void update(World& world);
    const FrameDrawList& frame() const { return frame_; }

    void add_renderer(MeshRenderer& r);
    void remove_renderer(MeshRenderer& r);
    void add_emitter(ParticleEmitter& e) { emitters_.push_back(&e); }
    void remove_emitter(ParticleEmitter& e);
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }

private:
    struct CameraEntry {
        Camera* camera;
        const class CameraLayers* layers;
        // Which of the layers 0 to 31 it draws, one bit each; others go through `layers`.
        uint32_t layer_bits = ~0u;
        bool draws(int layer) const;
    };
    void collect_cameras_and_light(World& world);
    CameraView make_view(const CameraEntry& entry) const;
    void add_particles(CameraView& view, const CameraEntry& entry) const;

    float aspect_ = 16.0f / 9.0f;
    bool collect_ = false;
    // The world's move list for the renderers' objects: their cached bounds go stale.
    int move_list_ = -1;
    std::vector<MeshRenderer*> renderers_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<CameraEntry> cameras_;
    // The scene's sky and fog this frame, or null for each camera's own background.
    const class Atmosphere* atmosphere_ = nullptr;
    std::vector<Frustum> frustums_;
    FrameDrawList frame_;
};

}  // namespace engine
