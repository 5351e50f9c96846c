// Culling and draw-list building.
#include "platform/render/render_scene.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"

namespace engine {

namespace {

// The cache lines of an object's first 128 bytes, where the fields culling reads lie.
void prefetch_object(const void* object) {
    const char* at = static_cast<const char*>(object);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    // Byte 127 is the last of the 128, so an object that does not start on a 64-byte line still
    // gets its third line: at offset 16 the span ends at offset 143. For an aligned object this
    // repeats the second line.
    __builtin_prefetch(at + 127);
}

}  // namespace

Frustum Frustum::from(const Mat4& vp) {
    Frustum f;
    // Each clip plane is the last row plus or minus one of the others.
    for (int i = 0; i < 3; ++i) {
        for (int sign = 0; sign < 2; ++sign) {
            // The pairs are stored row by row: i = 1 with sign = 1 fills plane 3, which keeps
            // points with w - y >= 0. The planes are not normalised; intersects looks just at the
            // sign of a sum whose terms all scale together.
            auto& p = f.planes[static_cast<size_t>(i * 2 + sign)];
            float s = sign == 0 ? 1.0f : -1.0f;
            for (int c = 0; c < 4; ++c) p[static_cast<size_t>(c)] = vp.at(3, c) + s * vp.at(i, c);
        }
    }
    return f;
}

void RenderScene::add_renderer(MeshRenderer& r) {
    // The move list is opened by the first renderer's world and then shared, so the renderers
    // added here must belong to that same world.
    if (move_list_ < 0) move_list_ = r.world().open_move_list();
    renderers_.push_back(&r);
    // Bounds are forgotten on entry and the object is watched from then on, so update starts from
    // fresh bounds and hears of later moves.
    r.forget_bounds();
    r.entity().watch_moves(move_list_, true);
}

void RenderScene::remove_renderer(MeshRenderer& r) {
    // The watch is dropped only when something was erased, so removing an unregistered renderer
    // does not touch the move list.
    if (std::erase(renderers_, &r) > 0) r.entity().watch_moves(move_list_, false);
}

void RenderScene::remove_emitter(ParticleEmitter& e) { std::erase(emitters_, &e); }

void RenderScene::presentation_step(World& world) { update(world); }

bool RenderScene::CameraEntry::draws(int layer) const {
    if (!layers) return true;
    // The range test must come before the shift, since shifting a 32-bit value by a negative
    // amount or by 32 and more is undefined.
    if (layer >= 0 && layer < 32) return (layer_bits >> layer) & 1u;
    return layers->draws(layer);
}

void RenderScene::collect_cameras_and_light(World& world) {
    cameras_.clear();
    // Without a live light the frame keeps the defaults of SceneLight.
    frame_.light = SceneLight{};
    world.for_each_live<Camera>([&](Camera& cam) {
        const Entity& o = cam.entity();
        if (o.destroy_pending()) return;
        CameraEntry entry{&cam, o.find_component<CameraLayers>()};
        // An empty list keeps the initial mask with all bits set, which agrees with
        // CameraLayers::draws. Layers 0 and 9 would give the mask 0x201.
        if (entry.layers && !entry.layers->layers.empty()) {
            entry.layer_bits = 0;
            for (int layer : entry.layers->layers) {
                if (layer >= 0 && layer < 32) entry.layer_bits |= 1u << layer;
            }
        }
        cameras_.push_back(entry);
    });
    // The first light that came alive lights the scene.
    bool lit = false;
    world.for_each_live<Light>([&](Light& light) {
        const Entity& o = light.entity();
        // The walk has no early exit, so the flag makes the later lights fall through.
        if (lit || o.destroy_pending()) return;
        frame_.light = {o.forward(), light.color, light.intensity, light.ambient};
        lit = true;
    });
    // Likewise the first atmosphere.
    atmosphere_ = nullptr;
    world.for_each_live<Atmosphere>([&](Atmosphere& a) {
        if (!atmosphere_ && !a.entity().destroy_pending()) atmosphere_ = &a;
    });
    // Lower depth draws first; equal depths keep scene order (an insertion sort: a scene has a
    // handful of cameras, and it needs no buffer).
    for (size_t i = 1; i < cameras_.size(); ++i) {
        for (size_t j = i; j > 0 && cameras_[j].camera->depth < cameras_[j - 1].camera->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);
    }
}

CameraView RenderScene::make_view(const CameraEntry& entry) const {
    const Camera& cam = *entry.camera;
    const Entity& o = cam.entity();
    CameraView v;
    v.eye = o.position();
    Quat r = o.rotation();
    v.right = r * Vec3::right();
    v.up = r * Vec3::up();
    v.view = Mat4::view(v.eye, r);
    v.projection = camera_projection(cam, aspect_);
    // The far distance used for fog stays at least 0.01 beyond the near plane: near 0.3 and far 0
    // give 0.31.
    float far_plane = std::max(cam.far_clip_plane, std::max(cam.near_clip_plane, 0.01f) + 0.01f);
    v.clear_color = !cam.clear_depth_only;
    // Fog closes in towards the far plane so that the view distance shows as haze, not a cut.
    if (atmosphere_) {
        v.background = atmosphere_->sky;
        v.fog_color = atmosphere_->fog_color();
        float start = std::clamp(atmosphere_->fog_start, 0.0f, 1.0f);
        // The end is clamped to no less than the start, which keeps the clamp's own bounds in
        // order. With a far plane of 500, fractions 0.4 and 1 put the fog between 200 and 500.
        float end = std::clamp(atmosphere_->fog_end, start, 1.0f);
        v.fog_start = far_plane * start;
        v.fog_end = far_plane * end;
    } else {
        v.background = cam.background;
        v.fog_color = cam.background;
        v.fog_start = far_plane * 0.4f;
        v.fog_end = far_plane;
    }
    return v;
}

void RenderScene::add_particles(CameraView& view, const CameraEntry& entry) const {
    // Particles are filtered by layer alone, with no frustum test.
    for (const ParticleEmitter* e : emitters_) {
        if (entry.layers && !entry.layers->draws(e->entity().layer())) continue;
        for (const Particle& p : e->particles()) {
            // Size and colour are looked up by the share of life used: age 0.5 of a lifetime of 2
            // gives 0.25.
            float t = p.age / p.lifetime;
            view.particles.push_back({p.position, e->size_at(t), e->color_at(t)});
        }
    }
}

void RenderScene::update(World& world) {
    const ClassInfo* renderer_class = world.registry().find<MeshRenderer>();
    // Moves are taken before any culling, so that cached_world_bounds below does not return a box
    // from the old position. An object can hold several components, hence the walk over all of
    // them.
    world.take_moves(move_list_, [&](Entity& e) {
        for (const auto& c : e.components()) {
            if (&c->class_info() == renderer_class)
                static_cast<MeshRenderer*>(c.get())->forget_bounds();
        }
    });
    collect_cameras_and_light(world);
    frame_.views.clear();
    frame_.time = static_cast<float>(world.time());
    frustums_.clear();
    for (const CameraEntry& entry : cameras_) {
        CameraView view = make_view(entry);
        // Frustums, and views when collected, are pushed in camera order, so index i means the
        // same camera in all three lists.
        frustums_.push_back(Frustum::from(view.projection * view.view));
        if (collect_) frame_.views.push_back(std::move(view));
    }
    // A renderer's object is read for its layer only when some camera picks layers.
    bool any_layers = std::any_of(cameras_.begin(), cameras_.end(),
                                  [](const CameraEntry& c) { return c.layers != nullptr; });
    // Each renderer, and then its object, is asked for a few renderers ahead: the loop waits on
    // memory, not on the tests.
    constexpr size_t ahead = 4;
    const size_t count = renderers_.size();
    for (size_t k = 0; k < count; ++k) {
        // Renderers are fetched eight ahead and their objects four ahead: reading the object's
        // address from a renderer touches memory that was requested four rounds earlier.
        if (k + 2 * ahead < count) prefetch_object(renderers_[k + 2 * ahead]);
        if (any_layers && k + ahead < count) prefetch_object(&renderers_[k + ahead]->entity());
        MeshRenderer* r = renderers_[k];
        const CullBox& bounds = r->cached_world_bounds();
        // With no layer-picking camera the 0 is a mere filler, as draws() returns before looking
        // at it.
        int layer = any_layers ? r->entity().layer() : 0;
        bool visible = false;
        for (size_t i = 0; i < cameras_.size(); ++i) {
            if (!cameras_[i].draws(layer)) continue;
            if (!frustums_[i].intersects(bounds)) continue;
            visible = true;
            // For the flag alone one camera is enough; when collecting, the loop goes on because
            // each camera that sees the object needs its own item.
            if (!collect_) break;
            const Entity& o = r->entity();
            DrawItem item;
            item.mesh = r->mesh;
            item.model_mesh = r->model_mesh;
            item.model = Mat4::trs(o.position(), o.rotation(), o.world_scale());
            item.color = r->base_color();
            item.emission = r->get_color(emission_color_property);
            item.panning = r->get_float(panning_property);
            const Material* m = r->current_material();
            // The item borrows the material's strings, so the material must stay alive and
            // unchanged until the frame has been drawn.
            if (m && !m->texture.empty()) item.texture = &m->texture;
            if (m && !m->texture_file.empty()) item.texture_file = &m->texture_file;
            frame_.views[i].items.push_back(item);
        }
        r->set_visible(visible);
    }
    if (collect_) {
        for (size_t i = 0; i < cameras_.size(); ++i) add_particles(frame_.views[i], cameras_[i]);
    }
}

}  // namespace engine
