// OpenGL drawing of the 3D views and the UI.
#include "platform/render/renderer.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene_loader.h"
#include "platform/render/gl_shaders.h"

namespace engine {

namespace {

// Inverse transpose of the model's upper 3x3, so that normals stay right under uneven scale.
std::array<float, 9> normal_matrix(const Mat4& m) {
    float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    // Each co value is the signed 2x2 determinant left after striking out one row and column. For
    // a model scaled by 2 along x alone, co00 is 1, co11 and co22 are 2 and the determinant is 2,
    // so the result has 0.5, 1, 1 on its diagonal.
    float co00 = e * i - f * h, co01 = -(d * i - f * g), co02 = d * h - e * g;
    float co10 = -(b * i - c * h), co11 = a * i - c * g, co12 = -(a * h - b * g);
    float co20 = b * f - c * e, co21 = -(a * f - c * d), co22 = a * e - b * d;
    float det = a * co00 + b * co01 + c * co02;
    // A model flattened by a zero scale has no inverse; it gets a zero matrix instead of a
    // division by zero. The absolute value lets mirrored models, whose determinant is negative,
    // through.
    float s = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // The inverse transpose is the cofactor matrix over the determinant; stored column-major.
    return {co00 * s, co01 * s, co02 * s, co10 * s, co11 * s,
            co12 * s, co20 * s, co21 * s, co22 * s};
}

// Draws a disc or a ring into the alpha channel of an all-white RGBA picture. Colour stays white
// outside the shape too, so filtering at the rim blends in no dark fringe.
std::vector<uint8_t> round_shape(int size, bool hollow) {
    std::vector<uint8_t> px(static_cast<size_t>(size * size * 4), 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Texel centres are mapped to -1..1: with size 128, x = 0 lands at about -0.992 and x
            // = 127 at about 0.992, which keeps the shape symmetric.
            float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float edge = static_cast<float>(size) / 2;
            float a = clamp01((1 - r) * edge);  // one texel of smoothing at the rim
            // The second ramp cuts the middle out. At size 128 it rises from 0 at radius 0.82 to 1
            // at about 0.836, leaving a ring some eleven texels thick.
            if (hollow) a *= clamp01((r - 0.82f) * edge);
            px[static_cast<size_t>((y * size + x) * 4 + 3)] = static_cast<uint8_t>(a * 255);
        }
    }
    return px;
}

// Built-in textures for content that has no image files: a checker board and a grid.
std::vector<uint8_t> pattern(const std::string& name, int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size * size * 4), 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The picture is divided into eight cells a side, so size must be at least 8 to avoid
            // dividing by zero. At size 64 a cell is 8 texels: the checker darkens cells whose
            // column and row add up to an odd number, and any other name gets lines two texels
            // wide at the start of each cell.
            bool dark = name == "checker" ? ((x / (size / 8)) + (y / (size / 8))) % 2 == 1
                                          : (x % (size / 8) < 2 || y % (size / 8) < 2);
            uint8_t v = dark ? 150 : 235;
            for (int k = 0; k < 3; ++k) px[static_cast<size_t>((y * size + x) * 4 + k)] = v;
        }
    }
    return px;
}

}  // namespace

int Renderer::Program::at(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    // GL is asked once per name. The answer -1, for a uniform the linked program does not have, is
    // stored as well; glUniform calls ignore that location.
    int location = glGetUniformLocation(id, name);
    uniforms[name] = location;
    return location;
}

// Members are initialised in the order the class declares them, so content_dir_ must be declared
// before fonts_, which reads it here. The log is kept by address and must outlive the renderer.
Renderer::Renderer(std::filesystem::path content_dir, std::filesystem::path default_font, Log& log)
    : content_dir_(std::move(content_dir)),
      log_(&log),
      fonts_(content_dir_ / "fonts", std::move(default_font), log) {}

std::unique_ptr<Renderer> Renderer::create(bool gles, std::filesystem::path content_dir,
                                           std::filesystem::path default_font, Log& log,
                                           std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer(std::move(content_dir), std::move(default_font), log));
    // A GL context must be current by now, since init compiles and uploads at once. On failure the
    // half-built renderer is destroyed here, and the caller gets null.
    if (!r->init(gles, error)) return nullptr;
    return r;
}

bool Renderer::init(bool gles, std::string& error) {
    mesh_program_.id = compile_program(ShaderKind::mesh, gles, error);
    if (!mesh_program_.id) return false;
    particle_program_.id = compile_program(ShaderKind::particle, gles, error);
    if (!particle_program_.id) return false;
    ui_program_.id = compile_program(ShaderKind::ui, gles, error);
    if (!ui_program_.id) return false;
    upload_meshes();
    // The single white texel stands in wherever a texture is absent or could not be loaded. The
    // two round shapes are clamped instead of repeated, so that filtering at one border does not
    // pick up the opposite one.
    white_ = make_texture(1, 1, {255, 255, 255, 255}, true);
    circle_ = make_texture(128, 128, round_shape(128, false), false);
    ring_ = make_texture(128, 128, round_shape(128, true), false);

    // Sets up a vertex array and buffer whose contents are replaced at each draw. Sizes and
    // offsets are given in floats and multiplied by 4 for bytes; an attribute's index is its place
    // in the list. The buffer has to be bound before glVertexAttribPointer, which records the
    // current one in the vertex array.
    auto dynamic_buffer = [](unsigned& vao, unsigned& vbo,
                             std::initializer_list<std::pair<int, int>> attributes,
                             int stride_floats) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        GLuint index = 0;
        for (auto [size, offset] : attributes) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride_floats * 4,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(offset * 4)));
            ++index;
        }
    };
    // Position, texture coordinates and colour make nine floats, in the order draw_particles
    // appends them. Change both together.
    dynamic_buffer(particle_vao_, particle_vbo_, {{3, 0}, {2, 3}, {4, 5}}, 9);
    // Eight floats per vertex: this must match the memory layout of UiVertex, which draw_ui
    // uploads as it is.
    dynamic_buffer(ui_vao_, ui_vbo_, {{2, 0}, {2, 2}, {4, 4}}, 8);
    glBindVertexArray(0);
    return true;
}

// The GL context must still be current when the renderer is destroyed, because every resource is
// released through GL calls.
Renderer::~Renderer() {
    for (auto& m : meshes_) delete_buffers(m);
    for (auto& [key, m] : model_meshes_) delete_buffers(m.buffers);
    glDeleteVertexArrays(1, &particle_vao_);
    glDeleteBuffers(1, &particle_vbo_);
    glDeleteVertexArrays(1, &ui_vao_);
    glDeleteBuffers(1, &ui_vbo_);
    // The texture cache can hold 0 for images that failed to load, so zeros are passed over below.
    std::vector<unsigned> textures = {white_, circle_, ring_, target_color_};
    textures.insert(textures.end(), font_textures_.begin(), font_textures_.end());
    for (auto& [name, t] : textures_) textures.push_back(t);
    for (unsigned t : textures) {
        if (t) glDeleteTextures(1, &t);
    }
    if (target_fbo_) glDeleteFramebuffers(1, &target_fbo_);
    if (target_depth_) glDeleteRenderbuffers(1, &target_depth_);
    glDeleteProgram(mesh_program_.id);
    glDeleteProgram(particle_program_.id);
    glDeleteProgram(ui_program_.id);
}

void Renderer::upload_meshes() {
    // The buffers are stored by enum value, which is how draw_items finds them, so the primitives
    // must be numbered from 0 without gaps.
    for (int p = 0; p < primitive_count; ++p)
        meshes_[p] = upload_mesh(build_primitive(static_cast<Primitive>(p)));
}

Renderer::MeshBuffers Renderer::upload_mesh(const MeshData& data) {
    MeshBuffers m;
    {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        // The vertex array remembers its element buffer, so this bind must happen while m.vao is
        // bound. It is also why drawing later needs to bind nothing but the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        // Attributes 0, 1 and 2 are position, normal and texture coordinates; the mesh shader's
        // inputs have to use the same locations.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, uv)));
        m.index_count = static_cast<int>(data.indices.size());
    }
    // Unbinding keeps a later element buffer bind from changing this mesh's vertex array.
    glBindVertexArray(0);
    return m;
}

// Imported meshes go to the GPU the first time they are drawn; buffers of meshes no renderer
// holds any more are freed as new ones come.
const Renderer::MeshBuffers& Renderer::model_buffers(const std::shared_ptr<const ModelMesh>& mesh) {
    auto it = model_meshes_.find(mesh.get());
    // The key is a bare address, which a new mesh can reuse after an old one is freed. The expired
    // check tells the two apart, so the old mesh's buffers are not drawn for the new one.
    if (it != model_meshes_.end() && !it->second.mesh.expired()) return it->second.buffers;
    // The sweep also removes an expired entry under this very address, so the slot taken below
    // starts empty and no buffers are overwritten without being deleted.
    for (auto i = model_meshes_.begin(); i != model_meshes_.end();) {
        if (i->second.mesh.expired()) {
            delete_buffers(i->second.buffers);
            i = model_meshes_.erase(i);
        } else {
            ++i;
        }
    }
    ModelBuffers& slot = model_meshes_[mesh.get()];
    // The slot's reference does not own the mesh, so caching its buffers does not keep the mesh
    // alive.
    slot.mesh = mesh;
    slot.buffers = upload_mesh(mesh->data);
    return slot.buffers;
}

void Renderer::delete_buffers(MeshBuffers& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    // Cleared names make a second call harmless, since GL ignores deleting 0.
    m = {};
}

// A material's own image file, read once; a missing one is reported once and drawn plain.
unsigned Renderer::texture_file(const std::filesystem::path& file) {
    // The prefix keeps file paths apart from the folder and name keys that texture_named puts in
    // the same map.
    std::string key = "file:" + file.string();
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    unsigned t = 0;
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, which the size computed
    // below and the RGBA upload rely on.
    if (stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4)) {
        std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(data);
        t = make_texture(w, h, px, true);
    } else {
        log_->warning("texture " + file.string() + ": cannot be read");
    }
    // A failure is stored as 0, so the file is not tried and reported again each frame; draw_items
    // binds white for it.
    textures_[key] = t;
    return t;
}

unsigned Renderer::make_texture(int width, int height, const std::vector<uint8_t>& rgba,
                                bool repeat) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    // The minifying filter chosen below reads the smaller levels. Without them the texture would
    // be incomplete and would not sample its picture.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// Textures and sprites come from PNG files in a content folder, or are built in; a missing one
// is reported once and drawn plain.
unsigned Renderer::texture_named(const std::string& name, const char* folder) {
    // The folder is part of the key, so a sprite and a texture may share a name.
    std::string key = std::string(folder) + "/" + name;
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    unsigned t = 0;
    // The two built-in names come first: a file called grid.png is not looked for in either
    // folder.
    if (name == "checker" || name == "grid") {
        t = make_texture(64, 64, pattern(name, 64), true);
    } else if (valid_resource_name(name)) {
        // A valid name such as crate in the folder textures is read from textures/crate.png under
        // the content directory.
        std::filesystem::path file = content_dir_ / folder / (name + ".png");
        int w = 0, h = 0, n = 0;
        if (stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4)) {
            std::vector<uint8_t> px(data,
                                    data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            stbi_image_free(data);
            t = make_texture(w, h, px, true);
        } else {
            log_->warning("texture \"" + name + "\": cannot read " + file.string());
        }
    } else {
        log_->warning("texture \"" + name + "\": bad name");
    }
    // All three outcomes end here, so a bad name or a missing file is remembered as 0 too.
    textures_[key] = t;
    return t;
}

unsigned Renderer::ui_texture(const UiTexture& t) {
    switch (t.kind) {
        case UiTexture::Kind::white: return white_;
        case UiTexture::Kind::circle: return circle_;
        case UiTexture::Kind::ring: return ring_;
        case UiTexture::Kind::sprite: {
            unsigned s = texture_named(t.sprite, "sprites");
            // A sprite that cannot be loaded shows as a plain rectangle in the vertex colours'
            // place, not as a gap.
            return s ? s : white_;
        }
        case UiTexture::Kind::font: break;
    }
    // Font atlases are uploaded when first drawn.
    while (font_textures_.size() < fonts_.size()) {
        // Atlases are uploaded in index order, so font_textures_[i] belongs to atlas i. With one
        // uploaded and three known, this adds 1 and 2.
        const FontAtlas& atlas = fonts_.atlas(static_cast<int>(font_textures_.size()));
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // With one byte per pixel a row's length need not be a multiple of 4, which is the
        // alignment GL assumes by default.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::atlas_size, FontAtlas::atlas_size, 0,
                     GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
        // No smaller levels are made for an atlas, so the filter must not be one that reads them.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        font_textures_.push_back(tex);
    }
    // A font index outside the uploaded atlases falls back to white instead of reading past the
    // list.
    return t.font >= 0 && static_cast<size_t>(t.font) < font_textures_.size()
               ? font_textures_[static_cast<size_t>(t.font)]
               : white_;
}

void Renderer::ensure_target(int width, int height) {
    if (target_fbo_ && width == target_width_ && height == target_height_) return;
    // The GL names are made once; a change of size merely gives the same colour texture and depth
    // buffer new storage.
    if (!target_fbo_) {
        glGenFramebuffers(1, &target_fbo_);
        glGenTextures(1, &target_color_);
        glGenRenderbuffers(1, &target_depth_);
    }
    glBindTexture(GL_TEXTURE_2D, target_color_);
    // A null pointer reserves storage without filling it. The contents are undefined until draw
    // clears them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, target_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth_);
    target_width_ = width;
    target_height_ = height;
}

void Renderer::draw(const FrameDrawList& frame, const UiDrawList& ui, Vec2 size,
                    const QualitySettings& quality, float render_scale) {
    // A side is at least one pixel, so a window of size 0 still gives valid viewports and storage.
    int width = std::max(static_cast<int>(size.x), 1);
    int height = std::max(static_cast<int>(size.y), 1);
    float scale = clamp(render_scale, 0.25f, 1.0f);
    // Close to full size the 3D view goes straight to the window and needs no copy. At 0.75, a
    // 1920 by 1080 window is drawn at 1440 by 810 first. The factor comes from the render_scale
    // argument; quality is merely handed on to draw_view.
    bool scaled = scale < 0.999f;
    int view_w = scaled ? std::max(static_cast<int>(static_cast<float>(width) * scale), 1) : width;
    int view_h =
        scaled ? std::max(static_cast<int>(static_cast<float>(height) * scale), 1) : height;
    if (scaled) ensure_target(view_w, view_h);
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? target_fbo_ : 0);
    glViewport(0, 0, view_w, view_h);
    // Clearing depth obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    // Whatever no camera covers shows a neutral dark grey.
    glClearColor(0.08f, 0.08f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const CameraView& view : frame.views) draw_view(view, frame.light, frame.time, quality);
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Stretches the smaller picture over the window. Depth is not copied; GL permits linear
        // filtering for colour alone.
        glBlitFramebuffer(0, 0, view_w, view_h, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // The interface is drawn after the copy and at full window size, so a lower render scale does
    // not blur it.
    glViewport(0, 0, width, height);
    draw_ui(ui, {static_cast<float>(width), static_cast<float>(height)});
}

void Renderer::draw_view(const CameraView& view, const SceneLight& light, float time,
                         const QualitySettings& quality) {
    if (view.clear_color) {
        glClearColor(view.background.r, view.background.g, view.background.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // The picture of the cameras before stays, but their depth goes, so this camera's objects
        // land on top even where they are farther away.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides of a triangle are drawn, so winding order and mirrored scales do not hide faces.
    glDisable(GL_CULL_FACE);
    Program& p = mesh_program_;
    glUseProgram(p.id);
    // This is the same product RenderScene::update builds its frustum from, so culling and drawing
    // agree on what is in view.
    Mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(p.at("u_view_projection"), 1, GL_FALSE, vp.m.data());
    glUniform3f(p.at("u_eye"), view.eye.x, view.eye.y, view.eye.z);
    Vec3 dir = light.direction.normalized();
    glUniform3f(p.at("u_light_dir"), dir.x, dir.y, dir.z);
    glUniform3f(p.at("u_light_color"), light.color.r * light.intensity,
                light.color.g * light.intensity, light.color.b * light.intensity);
    glUniform3f(p.at("u_ambient"), light.ambient.r, light.ambient.g, light.ambient.b);
    glUniform2f(p.at("u_fog"), view.fog_start, view.fog_end);
    glUniform3f(p.at("u_fog_color"), view.fog_color.r, view.fog_color.g, view.fog_color.b);
    glUniform1i(p.at("u_per_pixel"), quality.per_pixel_lighting ? 1 : 0);
    glUniform1i(p.at("u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    // Opaque items go first and write depth, which then hides the transparent ones behind them.
    draw_items(view, false, time);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces and particles are tested against depth but do not write it, so one of
    // them does not block another drawn later.
    glDepthMask(GL_FALSE);
    draw_items(view, true, time);
    draw_particles(view);
    // Writing is turned on again for the next view, whose depth clear would otherwise do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::draw_items(const CameraView& view, bool transparent, float time) {
    Program& p = mesh_program_;
    std::vector<const DrawItem*> items;
    for (const DrawItem& item : view.items) {
        // The threshold puts each item in exactly one of the two passes: alpha 1 is opaque, 0.5
        // transparent.
        if ((item.color.a < 0.999f) == transparent) items.push_back(&item);
    }
    if (transparent) {
        // Far to near, so that nearer glass covers farther glass.
        auto depth = [&](const DrawItem* i) {
            // The model's last column is its position, so sorting goes by the distance from the
            // eye to each object's origin, not to its nearest surface.
            return distance(Vec3{i->model.at(0, 3), i->model.at(1, 3), i->model.at(2, 3)},
                            view.eye);
        };
        std::sort(items.begin(), items.end(),
                  [&](auto* a, auto* b) { return depth(a) > depth(b); });
    }
    for (const DrawItem* item : items) {
        // A mesh seen for the first time is uploaded here, which leaves no vertex array bound;
        // hence m.vao is bound just before the draw call.
        const MeshBuffers& m = item->model_mesh ? model_buffers(item->model_mesh)
                                                : meshes_[static_cast<int>(item->mesh)];
        unsigned tex = item->texture_file ? texture_file(*item->texture_file)
                       : item->texture    ? texture_named(*item->texture, "textures")
                                          : 0;
        // Loading a texture binds it along the way, so the bind for this item must follow the
        // lookup.
        glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        glUniformMatrix4fv(p.at("u_model"), 1, GL_FALSE, item->model.m.data());
        auto n = normal_matrix(item->model);
        glUniformMatrix3fv(p.at("u_normal_matrix"), 1, GL_FALSE, n.data());
        glUniform4f(p.at("u_color"), item->color.r, item->color.g, item->color.b, item->color.a);
        glUniform3f(p.at("u_emission"), item->emission.r, item->emission.g, item->emission.b);
        // Whole texture widths make no visible difference on a repeating texture, so only the
        // fraction is sent and the value stays small in long sessions: speed 0.25 at 10 seconds is
        // 2.5 widths, sent as 0.5.
        glUniform1f(p.at("u_uv_offset"), std::fmod(item->panning * time, 1.0f));
        glBindVertexArray(m.vao);
        glDrawElements(GL_TRIANGLES, m.index_count, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
}

void Renderer::draw_particles(const CameraView& view) {
    if (view.particles.empty()) return;
    // The buffer is emptied but keeps its memory from one call to the next.
    scratch_.clear();
    for (const ParticleQuad& q : view.particles) {
        // Half the size along the camera's own right and up axes makes each quad face the camera.
        Vec3 r = view.right * (q.size * 0.5f), u = view.up * (q.size * 0.5f);
        const Vec3 corners[4] = {q.center - r - u, q.center + r - u, q.center + r + u,
                                 q.center - r + u};
        const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Two triangles share the diagonal from corner 0 to corner 2. That is six vertices of nine
        // floats, or 54 floats a particle.
        for (int k : {0, 1, 2, 0, 2, 3}) {
            const Vec3& c = corners[k];
            scratch_.insert(scratch_.end(), {c.x, c.y, c.z, uvs[k][0], uvs[k][1], q.color.r,
                                             q.color.g, q.color.b, q.color.a});
        }
    }
    Program& p = particle_program_;
    // This replaces the mesh program, so particles must come after the view's mesh items;
    // draw_view selects the mesh program again for the next view.
    glUseProgram(p.id);
    Mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(p.at("u_view_projection"), 1, GL_FALSE, vp.m.data());
    glUniform3f(p.at("u_eye"), view.eye.x, view.eye.y, view.eye.z);
    glUniform2f(p.at("u_fog"), view.fog_start, view.fog_end);
    glUniform3f(p.at("u_fog_color"), view.fog_color.r, view.fog_color.g, view.fog_color.b);
    glBindVertexArray(particle_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
                 scratch_.data(), GL_STREAM_DRAW);
    // The division by 9 turns floats into vertices and must follow the layout set in init.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / 9));
    glBindVertexArray(0);
}

void Renderer::draw_ui(const UiDrawList& ui, Vec2 size) {
    if (ui.batches.empty()) return;
    // With no depth test, later batches cover earlier ones, and the 3D picture cannot hide the
    // interface. draw_view turns the test on again.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Program& p = ui_program_;
    glUseProgram(p.id);
    Mat4 proj = Mat4::ortho(0, size.x, 0, size.y);
    glUniformMatrix4fv(p.at("u_projection"), 1, GL_FALSE, proj.m.data());
    glUniform1i(p.at("u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    // All batches share one upload; each then draws its own range of vertices, given by first and
    // count.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UiVertex)),
                 ui.vertices.data(), GL_STREAM_DRAW);
    for (const UiBatch& b : ui.batches) {
        glBindTexture(GL_TEXTURE_2D, ui_texture(b.texture));
        // A font atlas has a single channel, held in red, so the shader is told to treat it
        // differently from a colour picture.
        glUniform1i(p.at("u_coverage"), b.texture.kind == UiTexture::Kind::font ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

std::vector<uint8_t> Renderer::read_pixels(int width, int height) const {
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Reads the window's framebuffer, so call it after draw and before the buffers are swapped, as
    // the back buffer is undefined after a swap.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first; pictures are stored top row first.
    std::vector<uint8_t> out(rows.size());
    size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Row y goes to height - 1 - y: of three rows, row 0 becomes row 2 and row 1 stays.
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride),
                    stride,
                    out.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * stride));
    }
    // The alpha channel of the back buffer means nothing on screen: store opaque pixels.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

}  // namespace engine
