// The loading screen's routine: start the background load, then follow its progress on the bar
// once a frame until the engine switches to the loaded scene.
#include "menus/loading.h"

#include <cstdio>
#include <string>

#include "platform/core/required_refs.h"
#include "platform/core/world.h"

namespace game {

namespace {

std::string progress_text(float progress) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(progress));
    return buffer;
}

}  // namespace

void Loading::describe(engine::ClassBuilder<Loading>& b) {
    b.field("loadingUI", &Loading::loadingUI);
}

void Loading::start() {
    engine::World& w = world();
    engine::RequiredRefs(*this)
        .field(loadingUI, "loadingUI")
        .report("the load goes on without a bar");
    operation_ = w.load_scene_async(next_scene_index);
    if (!operation_) {
        // The world has said why; say what it means for the player.
        w.log().error("Loading: nothing to load at build list position " +
                      std::to_string(next_scene_index) + "; the loading screen stays");
        return;
    }
    start_routine(load_next_scene());
}

engine::Routine Loading::load_next_scene() {
    engine::World& w = world();
    std::shared_ptr<engine::AsyncOperation> op = operation_;
    while (!op->done) {
        co_await engine::next_frame();
        if (engine::Image* bar = loadingUI.get()) bar->fill_amount = op->progress;
        w.log().info("loading progress: " + progress_text(op->progress));
    }
    // A refused file (or a load that another one replaced) leaves this scene in play: say so
    // rather than report a finished load.
    if (op->failed) {
        w.log().error("Loading: the scene at build list position " +
                      std::to_string(next_scene_index) + " did not load; the loading screen stays");
    } else {
        w.log().info("load done");
    }
}

}  // namespace game
