// The GL tests' process: the software GL driver keeps allocations until exit that a sanitizer
// build's leak checker reports as ours, so leak checking is off here and in the play runs these
// tests start.
#include <cstdlib>

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

[[maybe_unused]] const bool leak_check_off = [] {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    return true;
}();

}  // namespace
