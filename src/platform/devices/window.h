// The game window: SDL2 with an OpenGL 3.3 core context, or OpenGL ES 3.0 where the desktop
// profile cannot be had (the shaders compile as both). Resizable, with fullscreen and vsync.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/geometry.h"

struct SDL_Window;

namespace engine {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // render tests draw without showing anything
    std::string title = "Sixty Hunts";
};

class Window {
public:
    // Opens the video system, the window and its GL context; null with a reason naming what is
    // missing (no display, no GL context) when it cannot.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the GL drawable in pixels (larger than the window on high-density screens).
    Vec2 drawable_size() const;
    Vec2 window_size() const;
    void swap();
    bool fullscreen() const { return fullscreen_; }
    void set_fullscreen(bool fullscreen);
    void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
    // Whether swaps wait for the display: the front end caps the frame rate itself otherwise.
    bool vsync() const { return vsync_; }
    bool gles() const { return gles_; }
    SDL_Window* sdl() const { return window_; }
    // The GL version string, for the log.
    std::string gl_version() const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool vsync_ = false;
    bool gles_ = false;
};

}  // namespace engine
