// The renderer's shader programs. The sources are written once for both OpenGL 3.3 core and
// OpenGL ES 3.0; only the version line differs.
#pragma once

#include <string>

namespace engine {

enum class ShaderKind { mesh, particle, ui };

// Compiles and links a program; 0 with the compiler's log in `error` when it fails.
unsigned compile_program(ShaderKind kind, bool gles, std::string& error);

}  // namespace engine
