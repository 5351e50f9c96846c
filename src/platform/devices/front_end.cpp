// The real-time loop of the window front end.
#include "platform/devices/front_end.h"

#include <SDL.h>

#include <cstdio>

#include "platform/ads/desktop_ads.h"
#include "platform/app/app_services.h"
#include "platform/audio/audio_device.h"
#include "platform/devices/input_devices.h"
#include "platform/nav/nav_mesh.h"
#include "platform/render/camera.h"
#include "platform/render/quality.h"
#include "platform/render/render_scene.h"
#include "platform/render/renderer.h"
#include "platform/render/screen_capture.h"
#include "platform/tween/tween.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation.h"

namespace engine {

// Runs a World in a real window. Opening sets up the window, renderer, sound and gamepads. After
// that, each pass of the loop drains the SDL events into the input devices, steps the world by the
// measured time, draws, swaps and sleeps under the frame cap. The UI layout made while drawing is
// kept, and the next events are read against it. A covering test advert sees events before the
// game does. The other methods use the window and renderer without checking them, so they need an
// object that opened successfully.
FrontEnd::FrontEnd(World& world, FrontEndOptions options)
    : world_(world),
      options_(std::move(options)),
      input_(std::make_unique<InputDevices>(options_.input)) {}

// Only the window and the renderer are required: failing either gives null, and the half-built
// object is destroyed on the way out. Missing sound or gamepads are logged as warnings and the
// front end still opens.
std::unique_ptr<FrontEnd> FrontEnd::open(World& world, FrontEndOptions options,
                                         std::string& error) {
    // Finger events stay fingers and the mouse stays a mouse: the input mapping decides.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    std::unique_ptr<FrontEnd> f(new FrontEnd(world, std::move(options)));
    f->window_ = Window::open(f->options_.window, error);
    if (!f->window_) return nullptr;
    std::filesystem::path font = f->options_.font.empty() ? default_font_path() : f->options_.font;
    // The renderer is built on the window's graphics context, so the window must exist first; the
    // destructor takes them down in the reverse order.
    f->renderer_ =
        Renderer::create(f->window_->gles(), world.options().content_dir, font, world.log(), error);
    if (!f->renderer_) {
        error = "cannot draw: " + error;
        return nullptr;
    }
    world.log().info("video: " + f->window_->gl_version());
    if (f->options_.sound) {
        // A separate string, because a sound failure must not put a message in the caller's
        // `error` when opening goes on to succeed.
        std::string audio_error;
        f->audio_ = AudioDevice::open(f->mixer_.sample_rate(), audio_error);
        if (f->audio_) world.log().info("audio: " + f->audio_->driver());
        else world.log().warning(audio_error + "; running without sound");
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        world.log().warning(std::string("no gamepads: ") + SDL_GetError());
    }
    // Until the player touches something, the device in use is the one the options suggest.
    world.input().set_device(f->options_.input.touch_mode ? InputDevice::touch
                                                          : InputDevice::keyboard_mouse);
    if (auto* scene = world.system<RenderScene>()) scene->set_collect_draw_lists(true);
    if (auto* capture = world.system<ScreenCapture>()) capture->set_window_attached(true);
    // Both counters start from now, so the first frame time is measured from the end of opening
    // and not from an arbitrary counter value.
    f->last_counter_ = f->last_frame_counter_ = SDL_GetPerformanceCounter();
    return f;
}

// Also runs on an object that open() gave up on, where the renderer or window may still be null.
// The world outlives the front end, so the switches set on its services are turned back off.
FrontEnd::~FrontEnd() {
    if (auto* scene = world_.system<RenderScene>()) scene->set_collect_draw_lists(false);
    if (auto* capture = world_.system<ScreenCapture>()) capture->set_window_attached(false);
    if (locked_) SDL_SetRelativeMouseMode(SDL_FALSE);
    renderer_.reset();
    audio_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    window_.reset();
}

ScreenSize FrontEnd::screen() const { return {window_->window_size(), window_->drawable_size()}; }

// Losing the player lets go of everything held and pauses a running level (the game's own
// handler decides); coming back resumes nothing by itself.
void FrontEnd::handle_window_event(const SDL_Event& e) {
    // Held input is dropped only when the event was one the flow handles and focus is now gone;
    // regaining focus releases nothing.
    if (flow_.handle(world_, e) && !flow_.focused()) input_->release_all(world_);
}

// While a test advert covers the window it takes the pointer, the keys and the gamepad's
// buttons; true when the event was its.
bool FrontEnd::advert_input(const SDL_Event& e) {
    auto* ad = ads::desktop_ads(world_);
    if (!ad || !ad->covering()) return false;
    ScreenSize s = screen();
    // Mouse events arrive in window units but the advert works in drawable pixels. With a window
    // 800 wide and a drawable 1600 wide the factor is 2, so x 100 becomes 200. A window of zero
    // size falls back to 1 instead of dividing by zero.
    float sx = s.window.x > 0 ? s.drawable.x / s.window.x : 1;
    float sy = s.window.y > 0 ? s.drawable.y / s.window.y : 1;
    switch (e.type) {
        case SDL_KEYDOWN:
            // Key repeats are ignored so that holding the key goes back once; every key press is
            // still swallowed.
            if (!e.key.repeat &&
                (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                ad->back();
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) ad->back();
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Mouse events that SDL makes up from touches are swallowed unused, since the finger
            // event itself is handled below and the press would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return true;
            // SDL counts y down from the top, the advert up from the bottom: in a drawable 720
            // high at factor 1, y 20 becomes 700.
            Vec2 at{static_cast<float>(e.button.x) * sx,
                    s.drawable.y - static_cast<float>(e.button.y) * sy};
            if (e.type == SDL_MOUSEBUTTONDOWN) ad->pointer_down(at);
            else ad->pointer_up(at);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window, so they scale straight to the
            // drawable: y 0.25 at height 720 becomes 540.
            Vec2 at{e.tfinger.x * s.drawable.x, (1 - e.tfinger.y) * s.drawable.y};
            if (e.type == SDL_FINGERDOWN) ad->pointer_down(at);
            else ad->pointer_up(at);
            return true;
        }
        // Swallowed although the advert has no use for them. Releases lost here leave nothing
        // stuck, because run_frame lets go of everything while the advert covers the window.
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERMOTION:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: return true;
        default: return false;
    }
}

// Empties the whole queue even after a quit event, then returns false if a quit has been seen.
// Cases that break still pass their event on to the advert and the input devices; only `continue`
// keeps it from them.
bool FrontEnd::poll_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                world_.prefs().checkpoint();
                break;
            // A phone may end an app in the background without warning: save on the way there.
            case SDL_APP_WILLENTERBACKGROUND:
                world_.prefs().checkpoint();
                handle_window_event(e);
                break;
            case SDL_APP_TERMINATING: world_.prefs().checkpoint(); break;
            case SDL_APP_DIDENTERFOREGROUND:
            case SDL_WINDOWEVENT: handle_window_event(e); break;
            case SDL_CONTROLLERDEVICEADDED:
                // The opened handle needs no storing: SDL finds it again by instance id on
                // removal. In the added event `which` is a device index, in the removed event an
                // instance id, so the two are not interchangeable.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    world_.log().info(std::string("gamepad: ") + (SDL_GameControllerName(c)
                                                                      ? SDL_GameControllerName(c)
                                                                      : "?"));
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which))
                    SDL_GameControllerClose(c);
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && e.key.keysym.sym == SDLK_RETURN &&
                    (e.key.keysym.mod & KMOD_ALT)) {
                    window_->toggle_fullscreen();
                    // Skips the rest so that the Return of Alt+Return does not also reach the game
                    // as a key press.
                    continue;
                }
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F3)
                    options_.show_frame_time = !options_.show_frame_time;
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F4)
                    options_.show_navigation = !options_.show_navigation;
                break;
            default: break;
        }
        if (advert_input(e)) continue;
        // `layout_` is the one from the last draw, so a press is matched with the UI the player
        // was looking at.
        input_->handle(world_, layout_, e, screen());
    }
    return !quit_;
}

// The game asks for the lock every frame it wants mouse look; paused (time scale 0), in menus
// (nobody asks), without focus or with the mouse as a finger the pointer is free.
void FrontEnd::update_pointer_lock() {
    auto* ad = ads::desktop_ads(world_);
    bool want = world_.input().pointer_locked() && world_.time_scale() > 0 && focused() &&
                !options_.input.touch_mode && !(ad && ad->covering());
    // SDL is told only when the wish changes; `locked_` remembers the last state asked for, and
    // the destructor uses it to free the pointer.
    if (want != locked_) {
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        locked_ = want;
    }
    input_->set_pointer_locked(locked_);
}

void FrontEnd::run_frame(float frame_time) {
    // The overlay shows the real time between frames, smoothed.
    uint64_t now = SDL_GetPerformanceCounter();
    // Measured apart from the step's frame time, which run() limits to 0.1 seconds, so the overlay
    // shows long stalls in full.
    double real = static_cast<double>(now - last_frame_counter_) /
                  static_cast<double>(SDL_GetPerformanceFrequency());
    last_frame_counter_ = now;
    // Moves a tenth of the way to the new value each frame: from 16 ms, one frame of 36 ms shows
    // 18.
    shown_frame_ms_ += (static_cast<float>(real * 1000) - shown_frame_ms_) * 0.1f;
    // Cleared before the step so that a lock lasts only while the game asks again;
    // update_pointer_lock reads the answer after the step.
    world_.input().set_pointer_locked(false);
    Vec2 size = window_->drawable_size();
    // Behind a test advert the game reads nothing held.
    if (auto* ad = ads::desktop_ads(world_)) {
        ad->set_screen_size(size);
        if (ad->covering()) input_->release_all(world_);
    }
    // Input, aspect and screen size are all set before the step, so game code sees this frame's
    // values.
    input_->apply(world_, layout_, frame_time);
    if (auto* scene = world_.system<RenderScene>(); scene && size.y > 0)
        scene->set_aspect(size.x / size.y);
    tween::set_ui_screen(world_, size);
    world_.step(frame_time);
    update_pointer_lock();
    draw();
    if (auto* capture = world_.system<ScreenCapture>()) {
        // Taken after draw() and before run() swaps the buffers, since the back buffer's contents
        // are not dependable after a swap.
        for (const auto& file : capture->take_requests()) {
            std::string error;
            if (!save_screenshot(file, error)) world_.log().error("screenshot: " + error);
        }
    }
    if (audio_) {
        samples_.clear();
        mixer_.mix_frame(world_, samples_);
        audio_->queue(samples_);
    }
}

void FrontEnd::draw() {
    Vec2 size = window_->drawable_size();
    if (auto* navigator = world_.system<UiNavigator>()) navigator->set_screen(size);
    layout_ui(world_, size, layout_);
    build_ui_draw_list(world_, layout_, renderer_->fonts(), ui_);
    if (auto* ad = ads::desktop_ads(world_)) ad->draw(ui_, renderer_->fonts());
    if (options_.show_frame_time) {
        char line[64];
        float ms = shown_frame_ms_;
        // A smoothed time of 20 ms prints as 50 fps; the check avoids dividing by zero.
        std::snprintf(line, sizeof line, "%.1f ms  %.0f fps", static_cast<double>(ms),
                      ms > 0 ? 1000.0 / ms : 0.0);
        // The text size follows the height, 27 at 1080, and stays at 16 below a height of 640.
        add_overlay_text(ui_, renderer_->fonts(), line, std::max(16.0f, size.y / 40),
                         {8, size.y - 8});
    }
    if (options_.show_navigation) add_navigation_view(size);
    // A positive render scale in the options overrides the one of the current quality level.
    float scale = options_.render_scale > 0 ? options_.render_scale
                                            : quality_settings(world_.quality_level()).render_scale;
    auto* scene = world_.system<RenderScene>();
    // Without a RenderScene service the renderer gets this empty list, so the UI is still drawn.
    static const FrameDrawList empty;
    renderer_->draw(scene ? scene->frame() : empty, ui_, size,
                    quality_settings(world_.quality_level()), scale);
}

// The navigation mesh's edges and each agent's remaining path, seen through the main camera.
void FrontEnd::add_navigation_view(Vec2 size) {
    Camera* camera = main_camera(world_);
    if (!camera) return;
    NavDebugLines lines = nav_debug_lines(world_);
    auto draw = [&](const std::vector<NavLine>& list, float width, Color color) {
        for (const NavLine& l : list) {
            Vec2 a, b;
            // A line is left out whole when either end cannot be projected; nothing is clipped.
            if (world_to_screen(*camera, l.from, size, a) &&
                world_to_screen(*camera, l.to, size, b))
                add_overlay_segment(ui_, a, b, width, color);
        }
    };
    draw(lines.mesh_edges, 1.5f, {0.2f, 0.8f, 1.0f, 0.7f});
    draw(lines.agent_paths, 3.0f, {1.0f, 0.85f, 0.1f, 0.95f});
}

void FrontEnd::present() { window_->swap(); }

// Worked out anew for each frame, so the cap can change as a level starts or ends.
int FrontEnd::frame_cap() {
    return frame_cap_now(level_watch_.running(world_, options_.level_tag), window_->vsync(),
                         options_.frame_cap);
}

// Sleeps off what is left of the frame's share of a second under the cap.
void FrontEnd::pace(uint64_t frame_start) {
    double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - frame_start) / freq;
    double sleep = pacing_sleep(spent, frame_cap());
    // The cast drops the fraction, so 0.0069 seconds asks for 6 ms.
    if (sleep > 0) SDL_Delay(static_cast<Uint32>(sleep * 1000.0));
}

// Runs at most `frames` frames, or until a quit when the count is zero or less. A quit event ends
// the loop before another frame is run.
void FrontEnd::run(int frames) {
    for (int n = 0; frames <= 0 || n < frames; ++n) {
        uint64_t start = SDL_GetPerformanceCounter();
        if (!poll_events()) break;
        double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        // Real time, but a stall (a breakpoint, a dragged window) counts as a tenth of a second.
        auto dt =
            static_cast<float>(std::min(static_cast<double>(start - last_counter_) / freq, 0.1));
        // Frame time runs from start to start, so it includes the swap and the pacing sleep of the
        // frame before.
        last_counter_ = start;
        run_frame(dt);
        present();
        // A quit the game asked for ends the loop once its frame is done.
        if (app::quit_requested(world_)) break;
        pace(start);
    }
}

// Reads at drawable size, which can differ from the window size, and hands that size back through
// the two references.
std::vector<uint8_t> FrontEnd::capture(int& width, int& height) const {
    Vec2 size = window_->drawable_size();
    width = static_cast<int>(size.x);
    height = static_cast<int>(size.y);
    return renderer_->read_pixels(width, height);
}

bool FrontEnd::save_screenshot(const std::filesystem::path& file, std::string& error) const {
    int w = 0, h = 0;
    std::vector<uint8_t> px = capture(w, h);
    return write_png(file, w, h, px, error);
}

}  // namespace engine
