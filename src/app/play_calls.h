// `play --call FRAME PATH HANDLER`: handlers called at set frames of a screenshot run, to show a
// state no flag reaches (a panel opened by a button, the win panel) the way the game itself gets
// there: through the handler its button or level flow calls.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace app {

struct TimedCall {
    int frame = 0;        // 0-based: called before that frame runs
    std::string path;     // the object, from the scene's roots
    std::string handler;  // [CLASS.]HANDLER, on the object's first component that has it
};

// Reads the three words of one --call; returns an empty string when they make a call, else what
// is wrong with them.
std::string parse_timed_call(const std::string& frame, const std::string& path,
                             const std::string& handler, TimedCall& out);

// Calls the handlers due before frame `frame`. Returns an empty string when each was called,
// else what went wrong (no such object, no such handler, the handler refused).
std::string run_due_calls(engine::World& world, const std::vector<TimedCall>& calls, int frame);

}  // namespace app
