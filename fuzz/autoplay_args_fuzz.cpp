// The autoplay command's argument reader: one argument a line (or NUL-separated), read without
// playing. Whatever it accepts must be usable as it stands.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bot.h"
#include "fuzz_support.h"
#include "platform/core/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz_support::text_of(data, size);
    std::vector<std::string> args;
    std::string word;
    for (char c : text) {
        if (c == '\n' || c == '\0') {
            args.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) args.push_back(word);
    app::AutoplayOptions options;
    std::string error;
    if (!app::parse_autoplay_args(args, options, error)) {
        // A refusal always says why.
        if (error.empty()) std::abort();
        return 0;
    }
    if (!std::isfinite(options.max_seconds) || options.max_seconds <= 0 ||
        options.max_seconds > app::autoplay_max_seconds_limit)
        std::abort();
    if (options.mission < 0) std::abort();
    if (!options.scene.empty() && !engine::valid_resource_name(options.scene)) std::abort();
    return 0;
}
