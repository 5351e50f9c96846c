// Parsing JSON text from files and command lines that may be damaged or hostile: every failure
// (bad syntax, a number past double range, nesting too deep) comes back as one error type with
// a readable message, never as an abort or a stack overflow further on.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// How deep objects and lists may nest in any text the engine reads. Content needs a few dozen
// levels; the limit keeps every recursive walk over parsed data far from the stack's end.
inline constexpr int max_json_depth = 256;

struct JsonTextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses `text`; throws JsonTextError naming what went wrong (without a source name).
nlohmann::json parse_json_text(std::string_view text, int max_depth = max_json_depth);

// Serialises for output that must stay valid UTF-8: bytes that are not UTF-8 (from a damaged
// file or a bad command line) are replaced, never thrown on.
std::string dump_json_safely(const nlohmann::json& value, int indent = -1);

}  // namespace engine
