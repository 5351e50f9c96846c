// Handlers called at set frames of a `play` screenshot run.
#include "app/play_calls.h"

#include <cerrno>
#include <cstdlib>

namespace app {

// Checks the words of a timed call and later makes the calls that are due. parse_timed_call fills
// out only when all three words are good, and run_due_calls picks the calls whose frame equals the
// given one, in list order, stopping at the first failure. Both answer with an empty string for
// success. The caller has to pass each frame number once, since a skipped frame's calls are not
// caught up.
std::string parse_timed_call(const std::string& frame, const std::string& path,
                             const std::string& handler, TimedCall& out) {
    constexpr long long last_frame = 10'000'000;
    char* end = nullptr;
    errno = 0;
    // Empty or overlong text becomes -1 without a conversion. For "12x" the end pointer stops at
    // the x, which the next test refuses.
    long long n = frame.empty() || frame.size() > 20 ? -1 : std::strtoll(frame.c_str(), &end, 10);
    if (n < 0 || n > last_frame || errno != 0 || !end || *end != '\0')
        return "--call needs a frame from 0 to 10000000, got \"" + frame + "\"";
    // A word that starts with "--" is the next option: the call is missing a word.
    auto option = [](const std::string& word) { return word.rfind("--", 0) == 0; };
    if (path.empty() || option(path)) return "--call needs an object path, got \"" + path + "\"";
    // A dot at either end would leave the class or the handler name empty once run_due_calls
    // splits the word.
    if (handler.empty() || option(handler) || handler.front() == '.' || handler.back() == '.')
        return "--call needs a handler, got \"" + handler + "\"";
    out = {static_cast<int>(n), path, handler};
    return {};
}

std::string run_due_calls(engine::World& world, const std::vector<TimedCall>& calls, int frame) {
    for (const TimedCall& call : calls) {
        if (call.frame != frame) continue;
        engine::Entity* object = world.find_path(call.path);
        if (!object) return "--call: no object \"" + call.path + "\"";
        std::string cls, handler = call.handler;
        if (size_t dot = handler.find('.'); dot != std::string::npos) {
            cls = handler.substr(0, dot);
            handler = handler.substr(dot + 1);
        }
        engine::Component* target = nullptr;
        for (const auto& c : object->components()) {
            if (!cls.empty() && c->class_name() != cls) continue;
            if (c->class_info().find_handler(handler)) {
                target = c.get();
                break;
            }
        }
        if (!target) return "--call: no handler \"" + call.handler + "\" on \"" + call.path + "\"";
        if (!world.call_handler(*target, handler, engine::Value()))
            return "--call: \"" + call.handler + "\" on \"" + call.path + "\" refused the call";
    }
    return {};
}

}  // namespace app
