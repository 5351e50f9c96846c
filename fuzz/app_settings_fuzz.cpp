// Any bytes as the application's settings file: they are taken whole or refused with a reason,
// and a refused file leaves the settings as they were; whatever is taken is a valid identifier.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/app/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz_support::text_of(data, size);
    engine::app::AppSettings settings;
    std::string error;
    if (engine::app::parse_app_settings(text, settings, error)) {
        if (!error.empty()) __builtin_trap();
    } else {
        if (error.empty() || settings.application_id != engine::app::default_application_id)
            __builtin_trap();
    }
    if (!engine::app::valid_application_id(settings.application_id)) __builtin_trap();
    return 0;
}
