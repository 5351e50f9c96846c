// `play [--scene NAME] [--screenshot FILE --frames N] [options]`: the window front end. Opens the
// first scene of the build list, the loading screen that leads to the main menu (or the named
// scene), and runs the engine loop in real time.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commands.h"
#include "app/game_setup.h"
#include "platform/app/app_services.h"
#include "platform/audio/sound_synth.h"
#include "platform/core/scene_loader.h"
#include "platform/devices/front_end.h"
#include "platform/devices/paths.h"

namespace app {

namespace {

// Turns the words after `play` into settings, builds a world from them and runs it in a window,
// either in real time or for a set number of frames that ends in a picture. parse fills one
// PlayOptions, and run_play spreads its values over the world, the store, the start and the front
// end. The order counts: the store opens before start_product reads it, and the front end opens
// before sounds and the scene load. Bad arguments return 2, a failed start or picture returns 1.
struct PlayOptions {
    engine::FrontEndOptions front_end;
    std::string scene;
    std::filesystem::path screenshot;
    int frames = 0;
    int quality = -1;
    std::filesystem::path prefs;
    std::filesystem::path content;
    bool scripted_ads = false;
};

// Printed to stdout for --help, and to stderr after the reason when the arguments are bad.
const char* usage =
    "usage: sixtyhunts play [--scene NAME] [--screenshot FILE --frames N] [--frames N]\n"
    "         [--width W] [--height H] [--fullscreen] [--no-vsync] [--frame-cap FPS]\n"
    "         [--render-scale S] [--quality 0-5] [--touch] [--no-sound] [--show-frame-time]\n"
    "         [--show-navigation]\n"
    "         [--mouse-sensitivity X] [--dead-zone X] [--invert-look] [--font FILE]\n"
    "         [--prefs FILE] [--content DIR] [--scripted-ads]\n"
    "  starts on the loading screen, then the main menu; --scene NAME opens another scene\n"
    "  (menu, Hra, test_range, ...)\n"
    "  --scripted-ads: adverts answer at once without showing (repeatable screenshots)\n"
    "keys: Alt+Enter fullscreen, F3 frame time, F4 navigation mesh and paths\n";

// The whole text must be a number: "12px" stops strtof at the p, so the final test fails. Empty
// text would pass that test, hence the check of its own. The value is written to out even when the
// result is false.
bool number(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Returns an empty string when the arguments are good, else what is wrong.
std::string parse(const std::vector<std::string>& args, PlayOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index on, so the value is not read again as an option. Both limits
        // are allowed, and "nan" is refused because its comparisons are false.
        auto value = [&](float& out, float lo, float hi) -> bool {
            return i + 1 < args.size() && number(args[++i], out) && out >= lo && out <= hi;
        };
        // Moves the index on in the same way; out keeps its old value when no word follows.
        auto text = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        float v = 0;
        std::string s;
        if (a == "--scene") {
            if (!text(o.scene)) return "--scene needs a scene name";
        } else if (a == "--screenshot") {
            if (!text(s)) return "--screenshot needs a file";
            o.screenshot = s;
        } else if (a == "--frames") {
            if (!value(v, 1, 1e7f)) return "--frames needs a number of frames";
            // A fraction is cut off, so 2.9 gives 2 frames. The lower limit of 1 leaves 0 free to
            // mean that no count was given.
            o.frames = static_cast<int>(v);
        } else if (a == "--width" || a == "--height") {
            if (!value(v, 64, 16384)) return a + " needs a size in pixels";
            (a == "--width" ? o.front_end.window.width : o.front_end.window.height) =
                static_cast<int>(v);
        } else if (a == "--fullscreen") {
            o.front_end.window.fullscreen = true;
        } else if (a == "--no-vsync") {
            o.front_end.window.vsync = false;
        } else if (a == "--frame-cap") {
            if (!value(v, 0, 1000)) return "--frame-cap needs frames per second (0 for none)";
            o.front_end.frame_cap = static_cast<int>(v);
        } else if (a == "--render-scale") {
            if (!value(v, 0.25f, 1)) return "--render-scale needs a share from 0.25 to 1";
            o.front_end.render_scale = v;
        } else if (a == "--quality") {
            if (!value(v, 0, 5)) return "--quality needs a level from 0 to 5";
            // When the option is absent the default of -1 stays, which start_product takes as a
            // request for the stored level.
            o.quality = static_cast<int>(v);
        } else if (a == "--touch") {
            o.front_end.input.touch_mode = true;
        } else if (a == "--no-sound") {
            o.front_end.sound = false;
        } else if (a == "--show-frame-time") {
            o.front_end.show_frame_time = true;
        } else if (a == "--show-navigation") {
            o.front_end.show_navigation = true;
        } else if (a == "--mouse-sensitivity") {
            if (!value(v, 0.01f, 100)) return "--mouse-sensitivity needs a factor";
            o.front_end.input.mouse_sensitivity = v;
        } else if (a == "--dead-zone") {
            if (!value(v, 0, 0.9f)) return "--dead-zone needs a share from 0 to 0.9";
            o.front_end.input.stick_dead_zone = v;
        } else if (a == "--invert-look") {
            o.front_end.input.invert_look = true;
        } else if (a == "--font") {
            if (!text(s)) return "--font needs a TrueType file";
            o.front_end.font = s;
        } else if (a == "--prefs") {
            if (!text(s)) return "--prefs needs a file";
            o.prefs = s;
        } else if (a == "--scripted-ads") {
            o.scripted_ads = true;
        } else if (a == "--content") {
            if (!text(s)) return "--content needs a folder";
            o.content = s;
        } else {
            return "unknown option " + a;
        }
    }
    // A picture needs at least one frame. Testing this after the loop lets --frames come before or
    // after --screenshot.
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
    return {};
}

}  // namespace

int run_play(const std::vector<std::string>& args) {
    // Help is looked for before parsing, so it is shown even when another option is wrong.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s", usage);
            return 0;
        }
    }
    PlayOptions o;
    if (std::string bad = parse(args, o); !bad.empty()) {
        std::fprintf(stderr, "play: %s\n%s", bad.c_str(), usage);
        return 2;
    }
    engine::WorldOptions options;
    // Left empty without --content; make_world then picks the default folder and lays the extra
    // folders over it.
    options.content_dir = o.content;
    // make_world falls back to the scripted adverts when no services are given, so the desktop
    // choice has to be made here.
    options.services = game_services(o.scripted_ads ? AdsChoice::scripted : AdsChoice::desktop);
    auto world = make_world(options);
    // The window's game opens addresses in the system's browser or store; headless ones record.
    engine::app::use_system_url_opener(*world);
    // Must come before start_product, whose start blocks and quality level work on the opened
    // store.
    world->prefs().open(o.prefs.empty() ? engine::Prefs::default_path(engine::preference_folder())
                                        : o.prefs);
    // The start blocks, the quality level, and the first scene: the loading screen unless named.
    std::string scene = start_product(*world, o.scene, o.quality);
    if (scene.empty()) {
        std::fprintf(stderr, "play: the build list names no scene; try --scene NAME\n");
        return 1;
    }
    std::string error;
    auto front_end = engine::FrontEnd::open(*world, o.front_end, error);
    if (!front_end) {
        std::fprintf(stderr, "play: %s\n", error.c_str());
        return 1;
    }
    // The folder is read back from the world because o.content may be empty, while make_world has
    // filled in the one really used.
    if (front_end->has_sound())
        engine::load_sounds(*world, world->options().content_dir / "sounds.json");
    try {
        // Only scene errors are reported here; any other standard exception goes up to the handler
        // in main.
        world->load_scene_now(scene);
    } catch (const engine::SceneError& e) {
        std::fprintf(stderr, "play: %s\n", e.what());
        return 1;
    }
    if (o.screenshot.empty()) {
        front_end->run(o.frames);
    } else {
        // Screenshots for tests are repeatable: fixed frame time, then the picture of the last
        // frame.
        for (int n = 0; n < o.frames && !engine::app::quit_requested(*world); ++n) {
            front_end->poll_events();
            front_end->run_frame(world->options().fixed_frame_time);
            // The last frame is left unpresented for save_screenshot. With 3 frames, those
            // numbered 0 and 1 are presented and 2 is not.
            if (n + 1 < o.frames) front_end->present();
        }
        if (!front_end->save_screenshot(o.screenshot, error)) {
            std::fprintf(stderr, "play: %s\n", error.c_str());
            return 1;
        }
        std::printf("play: saved %s\n", o.screenshot.string().c_str());
    }
    world->prefs().checkpoint();
    return 0;
}

}  // namespace app
