// Shader sources: lit meshes with fog, facing particle quads, and the 2D UI.
#include "platform/render/gl_shaders.h"

#include <epoxy/gl.h>

#include <vector>

namespace engine {

namespace {

// Fog, shared by every shader that fades into the sky: 0 up to the fog's start distance from the
// eye, rising linearly to 1 at its end.
const char* fog_glsl = R"(
uniform vec3 u_eye;
uniform vec2 u_fog;
float fog_amount(vec3 world_position) {
    return clamp((distance(world_position, u_eye) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
}
)";

// Lighting: one directional light plus ambient, worked out per pixel or, at the low quality
// levels, per vertex; fog blends towards the fog colour up to its end distance.
const char* mesh_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_projection;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform float u_uv_offset;
out vec3 v_normal;
out vec3 v_world;
out vec2 v_uv;
out vec3 v_light;
out float v_fog;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = normalize(u_normal_matrix * a_normal);
    v_uv = a_uv + vec2(u_uv_offset, 0.0);
    v_light = u_ambient + u_light_color * max(dot(v_normal, -u_light_dir), 0.0);
    v_fog = fog_amount(world.xyz);
    gl_Position = u_view_projection * world;
}
)";

const char* mesh_fs = R"(
in vec3 v_normal;
in vec3 v_world;
in vec2 v_uv;
in vec3 v_light;
in float v_fog;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform vec3 u_fog_color;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform int u_per_pixel;
out vec4 frag_color;
void main() {
    vec3 light = v_light;
    float fog = v_fog;
    if (u_per_pixel != 0) {
        vec3 n = normalize(v_normal);
        light = u_ambient + u_light_color * max(dot(n, -u_light_dir), 0.0);
        fog = fog_amount(v_world);
    }
    vec4 base = u_color * texture(u_texture, v_uv);
    vec3 color = base.rgb * light + u_emission;
    frag_color = vec4(mix(color, u_fog_color, fog), base.a);
}
)";

const char* particle_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_projection;
out vec2 v_uv;
out vec4 v_color;
out float v_fog;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_fog = fog_amount(a_position);
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// Soft round particles: the alpha falls off towards the quad's rim.
const char* particle_fs = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_fog;
uniform vec3 u_fog_color;
out vec4 frag_color;
void main() {
    float r = length(v_uv * 2.0 - 1.0);
    float a = v_color.a * clamp((1.0 - r) * 2.0, 0.0, 1.0);
    if (a <= 0.0) discard;
    frag_color = vec4(mix(v_color.rgb, u_fog_color, v_fog), a);
}
)";

const char* ui_vs = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// Coverage textures (font atlases) carry their alpha in the red channel.
const char* ui_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_coverage;
out vec4 frag_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    frag_color = u_coverage != 0 ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t;
}
)";

// `shared` is a snippet placed before the body (the fog function), or null.
unsigned compile_stage(GLenum stage, const char* shared, const char* body, bool gles,
                       std::string& error) {
    std::string source = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                              : "#version 330 core\n";
    if (shared) source += shared;
    source += body;
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned compile_program(ShaderKind kind, bool gles, std::string& error) {
    const char* vs = kind == ShaderKind::mesh       ? mesh_vs
                     : kind == ShaderKind::particle ? particle_vs
                                                    : ui_vs;
    const char* fs = kind == ShaderKind::mesh       ? mesh_fs
                     : kind == ShaderKind::particle ? particle_fs
                                                    : ui_fs;
    // The 3D shaders fade into the sky; the UI has no fog.
    const char* shared = kind == ShaderKind::ui ? nullptr : fog_glsl;
    GLuint v = compile_stage(GL_VERTEX_SHADER, shared, vs, gles, error);
    if (!v) return 0;
    GLuint f = compile_stage(GL_FRAGMENT_SHADER, shared, fs, gles, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace engine
