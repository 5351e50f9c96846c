// Window and GL context creation through SDL2.
#include "platform/devices/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace engine {

namespace {

// Makes a window for an OpenGL 3.3 core context or, with `gles`, an OpenGL ES 3.0 one. SDL reads
// the attributes when it creates the window, so they are set first, and reset so that nothing is
// left from an earlier attempt. Null on failure.
SDL_Window* create(const WindowOptions& o, bool gles) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // High-DPI lets the drawable have more pixels than the window has units, which is why the two
    // sizes are queried separately.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            o.width, o.height, flags);
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // Made after SDL's video has started, so its destructor balances that start on each later
    // return.
    std::unique_ptr<Window> w(new Window());
    std::string failures;
    // Desktop OpenGL is tried first, then ES; the reasons of both failures are gathered for the
    // error.
    for (bool gles : {false, true}) {
        SDL_Window* sdl_window = create(options, gles);
        if (!sdl_window) {
            failures += std::string(gles ? " OpenGL ES 3.0: " : " OpenGL 3.3: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
        if (!context) {
            failures += std::string(gles ? " OpenGL ES 3.0: " : " OpenGL 3.3: ") + SDL_GetError();
            // The window goes too, since it was created with the failed attempt's attributes.
            SDL_DestroyWindow(sdl_window);
            continue;
        }
        w->window_ = sdl_window;
        w->context_ = context;
        w->gles_ = gles;
        break;
    }
    if (!w->window_) {
        error = "no OpenGL context could be made:" + failures;
        return nullptr;
    }
    w->fullscreen_ = options.fullscreen;
    // Adaptive vsync first, then plain vsync; without it the front end caps the rate.
    w->vsync_ =
        options.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (!w->vsync_) SDL_GL_SetSwapInterval(0);
    return w;
}

// The context goes before its window, and both before the video subsystem. Either may be null
// after a failed open.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Window::window_size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::set_fullscreen(bool fullscreen) {
    // The flag changes on success alone, so it keeps matching the real window.
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = fullscreen;
}

std::string Window::gl_version() const {
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, for instance without a current context, and a null must not
    // reach std::string.
    return std::string(v ? v : "?") + " on " + (r ? r : "?");
}

}  // namespace engine
