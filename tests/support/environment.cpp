// Every test process runs without a sound card or a display of its own: SDL's dummy audio driver
// and its offscreen video driver, unless the caller chose others.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool drivers_chosen = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

}  // namespace
