// The GPU side of a frame: draws the cameras' draw lists (lit, fogged meshes and particle quads,
// at a render scale for slow GPUs) and then the screen UI on top, into the current GL context.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/quality.h"
#include "platform/render/render_scene.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"

namespace engine {

class Log;

class Renderer {
public:
    // Needs a current GL context; null with a reason when the shaders cannot be built.
    static std::unique_ptr<Renderer> create(bool gles, std::filesystem::path content_dir,
                                            std::filesystem::path default_font, Log& log,
                                            std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    FontLibrary& fonts() { return fonts_; }

    // Draws into the default framebuffer of `size` pixels. `render_scale` below 1 draws the 3D
    // view at that share of the resolution and scales it up.
    void draw(const FrameDrawList& frame, const UiDrawList& ui, Vec2 size,
              const QualitySettings& quality, float render_scale);
    // The default framebuffer's pixels as RGBA, top row first.
    std::vector<uint8_t> read_pixels(int width, int height) const;

private:
    struct MeshBuffers {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int index_count = 0;
    };
    struct Program {
        unsigned id = 0;
        std::map<std::string, int> uniforms;
        int at(const char* name);
    };

    Renderer(std::filesystem::path content_dir, std::filesystem::path default_font, Log& log);
    bool init(bool gles, std::string& error);
    void upload_meshes();
    MeshBuffers upload_mesh(const MeshData& data);
    const MeshBuffers& model_buffers(const std::shared_ptr<const ModelMesh>& mesh);
    void delete_buffers(MeshBuffers& m);
    unsigned texture_file(const std::filesystem::path& file);
    unsigned make_texture(int width, int height, const std::vector<uint8_t>& rgba, bool repeat);
    unsigned texture_named(const std::string& name, const char* folder);
    unsigned ui_texture(const UiTexture& t);
    void ensure_target(int width, int height);
    void draw_view(const CameraView& view, const SceneLight& light, float time,
                   const QualitySettings& quality);
    void draw_items(const CameraView& view, bool transparent, float time);
    void draw_particles(const CameraView& view);
    void draw_ui(const UiDrawList& ui, Vec2 size);

    std::filesystem::path content_dir_;
    Log* log_;
    FontLibrary fonts_;
    Program mesh_program_, particle_program_, ui_program_;
    MeshBuffers meshes_[primitive_count];
    struct ModelBuffers {
        std::weak_ptr<const ModelMesh> mesh;
        MeshBuffers buffers;
    };
    std::map<const ModelMesh*, ModelBuffers> model_meshes_;
    unsigned particle_vao_ = 0, particle_vbo_ = 0;
    unsigned ui_vao_ = 0, ui_vbo_ = 0;
    unsigned white_ = 0, circle_ = 0, ring_ = 0;
    std::vector<unsigned> font_textures_;
    std::map<std::string, unsigned> textures_;  // by folder and name; 0 when missing
    // Off-screen target for a reduced render scale.
    unsigned target_fbo_ = 0, target_color_ = 0, target_depth_ = 0;
    int target_width_ = 0, target_height_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine
