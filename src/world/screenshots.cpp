// Screenshots on F, through the engine's screen capture.
#include "world/screenshots.h"

#include <cstdlib>
#include <string>

#include "platform/core/world.h"
#include "platform/render/screen_capture.h"
#include "player/input_names.h"

namespace world {

namespace fs = std::filesystem;

namespace {

// Chooses a folder and saves a numbered capture there when the key goes down. screenshot_folder()
// tries its variables in order through absolute_folder(), which treats unset, empty and relative
// values alike as no answer. update() asks again at each shot and only warns when the folder or
// the capture system is missing.
std::optional<fs::path> absolute_folder(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::nullopt;
    fs::path folder(value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder.lexically_normal();
}

}  // namespace

std::optional<fs::path> screenshot_folder() {
    if (auto folder = absolute_folder("SIXTYHUNTS_SCREENSHOTS")) return folder;
    if (auto folder = absolute_folder("XDG_PICTURES_DIR")) return folder;
    if (auto home = absolute_folder("HOME")) return *home / "Pictures";
    return std::nullopt;
}

void screenshots::describe(engine::ClassBuilder<screenshots>& b) {
    b.own("counter", &screenshots::counter);
}

void screenshots::update() {
    engine::Input& in = world().input();
    engine::Log& log = world().log();
    if (in.key(game::key::space)) log.info("space");
    if (!in.key_down(game::key::screenshot)) return;
    log.info("aa");
    // Counted before the checks, so a shot that fails uses up its number: if screen1.png is not
    // taken, the next try is screen2.png.
    counter += 1;
    std::string name = "screen" + std::to_string(counter) + ".png";
    std::optional<fs::path> folder = screenshot_folder();
    auto* capture = world().system<engine::ScreenCapture>();
    if (!folder || !capture) {
        log.warning("screenshot " + name + " not taken: " +
                    (folder ? "this run has no screen capture" : "no pictures folder"));
        return;
    }
    fs::path file = *folder / name;
    // An earlier file of the same name is replaced; a link there is replaced too, never followed
    // out of the folder.
    std::error_code ec;
    // symlink_status looks at the link itself, where status would look at its target. The error
    // code form reports a missing file without throwing.
    if (fs::is_symlink(fs::symlink_status(file, ec))) fs::remove(file, ec);
    capture->capture(file);
}

}  // namespace world
