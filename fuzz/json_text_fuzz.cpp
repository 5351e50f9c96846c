// Any bytes given to the bounded JSON reader come back as a value or a JsonTextError, and what
// was read serialises to valid UTF-8 that reads back the same.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/core/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json value;
    try {
        value = engine::parse_json_text(fuzz_support::text_of(data, size));
    } catch (const engine::JsonTextError&) {
        return 0;
    }
    std::string out = engine::dump_json_safely(value);
    nlohmann::json again = engine::parse_json_text(out);
    if (again.dump() != value.dump()) __builtin_trap();
    return 0;
}
