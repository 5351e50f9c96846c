// `play --call FRAME PATH HANDLER` on the main menu: three words a call, one a line (or
// NUL-separated), read as play reads them and, when accepted, called on a freshly loaded menu for
// frames 0 to 3. A refusal or a failed call always says why; nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/play_calls.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string text = fuzz_support::text_of(data, size);
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == '\n' || c == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<app::TimedCall> calls;
    for (size_t i = 0; i + 2 < words.size(); i += 3) {
        app::TimedCall call;
        std::string error = app::parse_timed_call(words[i], words[i + 1], words[i + 2], call);
        if (!error.empty()) return 0;
        if (call.frame < 0 || call.path.empty() || call.handler.empty()) std::abort();
        call.frame %= 4;
        calls.push_back(call);
    }
    if (calls.empty()) return 0;
    static std::unique_ptr<engine::World> world = [] {
        auto w = fuzz_support::quiet_world();
        w->prefs().open_in_memory();
        return w;
    }();
    world->set_time_scale(1.0f);
    world->load_scene_now("menu");
    for (int frame = 0; frame < 4; ++frame) {
        std::string error = app::run_due_calls(*world, calls, frame);
        if (!error.empty() && error.find("--call") != 0) std::abort();
        if (!error.empty()) break;
    }
    return 0;
}
