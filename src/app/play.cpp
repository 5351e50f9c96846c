// The window front end.
#include <cstdio>

#include "app/commands.h"

namespace app {

int run_play(const std::vector<std::string>&) {
    std::fprintf(stderr, "play: the window front end is not part of this build yet; try `demo`\n");
    return 1;
}

}  // namespace app
