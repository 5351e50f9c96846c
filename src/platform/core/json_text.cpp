// Bounded JSON parsing and UTF-8-safe output.
#include "platform/core/json_text.h"

namespace engine {

nlohmann::json parse_json_text(std::string_view text, int max_depth) {
    using Json = nlohmann::json;
    bool too_deep = false;
    // The callback sees each value's depth as the parser reaches it; refusing early keeps the
    // parser from building (and later walking) a tree deeper than the limit.
    Json::parser_callback_t limit = [&](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= max_depth) {
            too_deep = true;
            throw JsonTextError("nesting deeper than " + std::to_string(max_depth) + " levels");
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limit);
    } catch (const JsonTextError&) {
        throw;
    } catch (const Json::out_of_range& e) {
        // Numbers past double range are reported by the lexer as out_of_range (406).
        throw JsonTextError(std::string("a number out of range: ") + e.what());
    } catch (const Json::exception& e) {
        throw JsonTextError(too_deep ? "nesting too deep" : e.what());
    }
}

std::string dump_json_safely(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
