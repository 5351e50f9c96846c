// The desktop front end around a world: the window, the renderer, the audio device and the input
// devices, and one frame of the real-time loop (events, input, engine step, drawing, sound,
// screenshots, pacing). Only `play` and the render tests make one; headless runs never do.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/devices/input_settings.h"
#include "platform/devices/window.h"
#include "platform/devices/window_flow.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/layout.h"

union SDL_Event;

namespace engine {

class AudioDevice;
class InputDevices;
class Renderer;
class RenderScene;

struct FrontEndOptions {
    WindowOptions window;
    bool sound = true;
    float render_scale = 0;  // 0: from the quality level
    int frame_cap = 120;     // frames per second of a running level when vsync is off; 0: none
    // Scenes holding an object with this tag are levels: they draw at the full rate while time
    // moves; other scenes and frozen levels at most at `idle_frame_cap`. Empty: every scene.
    std::string level_tag;
    InputSettings input;
    std::filesystem::path font;  // empty: the default font
    bool show_frame_time = false;
    // F4: the navigation mesh and the agents' paths over the view.
    bool show_navigation = false;
};

class FrontEnd {
public:
    // Opens the window and the renderer (the audio device too, unless turned off; without one
    // the game runs silent with a warning). Null with a reason that names what is missing.
    static std::unique_ptr<FrontEnd> open(World& world, FrontEndOptions options,
                                          std::string& error);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Handles waiting events; false once the player has closed the window.
    bool poll_events();
    // One frame: input, the engine step by `frame_time` seconds, drawing, sound, screenshots.
    void run_frame(float frame_time);
    // Runs until the window is closed or the game asks to quit, or for `frames` frames when that
    // is above 0.
    void run(int frames = 0);
    // Draws the world's current state without stepping it.
    void draw();
    void add_navigation_view(Vec2 size);
    void present();
    // The frames a second the loop holds itself to now (0: the display's rate or none).
    int frame_cap();

    // The window's current picture, top row first.
    std::vector<uint8_t> capture(int& width, int& height) const;
    bool save_screenshot(const std::filesystem::path& file, std::string& error) const;

    Window& window() { return *window_; }
    InputDevices& input() { return *input_; }
    const UiLayout& layout() const { return layout_; }
    ScreenSize screen() const;
    bool has_sound() const { return audio_ != nullptr; }

private:
    FrontEnd(World& world, FrontEndOptions options);
    void handle_window_event(const SDL_Event& e);
    bool focused() const { return flow_.focused(); }
    bool advert_input(const SDL_Event& e);
    void update_pointer_lock();
    void pace(uint64_t frame_start);

    World& world_;
    FrontEndOptions options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioDevice> audio_;
    Mixer mixer_;
    std::vector<float> samples_;
    std::unique_ptr<InputDevices> input_;
    UiLayout layout_;
    UiDrawList ui_;
    WindowFlow flow_;
    LevelWatch level_watch_;
    bool locked_ = false;
    bool quit_ = false;
    float shown_frame_ms_ = 0;
    uint64_t last_counter_ = 0;
    uint64_t last_frame_counter_ = 0;
};

}  // namespace engine
