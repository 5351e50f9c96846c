// Any scenario text: every line splits into words or is refused with a message, and the runner
// takes the lines on one reused headless world (the vitals fixture reloaded for each input, the
// store in memory, a few frames at most), answering only with JSON lines that read back.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "app/scenario.h"
#include "fuzz_support.h"
#include "platform/app/app_services.h"
#include "platform/ads/scripted_ads.h"
#include "platform/core/json_text.h"

namespace {

// Frames that all `step` lines of one input may run together: enough to reach the fixture's
// timed events, few enough to keep each input quick.
constexpr int frames_per_input = 90;

struct Harness {
    std::ostringstream out;
    app::ScenarioRunner runner;

    Harness() : runner(options(), out) {}

    static app::ScenarioOptions options() {
        fuzz_support::headless_environment();
        app::ScenarioOptions o;
        o.store_in_memory = true;
        return o;
    }

    // What one input may have changed goes back to the same start.
    void reset() {
        engine::World& world = runner.world();
        world.log().clear();
        world.prefs().open_in_memory();
        world.input().release_all();
        world.touch().release_all();
        world.set_time_scale(1);
        world.set_quality_level(0);
        world.random().seed(1);
        if (auto* app = world.system<engine::app::AppServices>()) app->reset_requests();
        if (auto* ads = engine::ads::scripted_ads(world)) ads->clear_script();
        world.load_scene_now("vitals_fixture");
        runner.set_frame_budget(frames_per_input);
        out.str({});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    const std::string text = fuzz_support::text_of(data, size);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        try {
            app::split_words(line);
        } catch (const std::invalid_argument&) {
        }
    }
    harness.reset();
    std::istringstream in(text);
    int status = harness.runner.run(in);
    if (status < 0 || status > 2) __builtin_trap();
    // Every answer is one JSON object a line, valid UTF-8 whatever the input held.
    std::istringstream answers(harness.out.str());
    for (std::string line; std::getline(answers, line);) {
        try {
            if (!engine::parse_json_text(line).is_object()) __builtin_trap();
        } catch (const engine::JsonTextError&) {
            __builtin_trap();
        }
    }
    return 0;
}
