// Reading the application's settings file.
#include "platform/app/app_settings.h"

#include <cctype>

#include "platform/core/json_text.h"

namespace engine::app {

bool valid_application_id(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    // True while the next character must begin a segment. That one flag refuses a leading dot, a
    // doubled dot as in "a..b" and, at the final return, a trailing dot.
    bool segment_start = true;
    for (char c : id) {
        auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            if (segment_start) return false;
            segment_start = true;
            continue;
        }
        // isalpha depends on the C locale and may accept bytes above ASCII; the bound rules those
        // out.
        bool letter = std::isalpha(u) != 0 && u < 0x80;
        // "com.a2_b" passes, while "com.2d" fails at the 2 because a segment must open with a
        // letter.
        if (segment_start ? !letter : !(letter || std::isdigit(u) || c == '_')) return false;
        segment_start = false;
    }
    return !segment_start;
}

bool parse_app_settings(std::string_view text, AppSettings& settings, std::string& error) {
    nlohmann::json j;
    try {
        j = parse_json_text(text, 8);
    } catch (const JsonTextError& e) {
        error = e.what();
        return false;
    }
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    // Values gather in a copy that is assigned only after every key has passed. An empty object
    // passes too and changes nothing.
    AppSettings read = settings;
    for (const auto& [key, value] : j.items()) {
        if (key != "application_id") {
            error = "unknown key \"" + key + "\"";
            return false;
        }
        // The type test has to come first, because get<std::string>() throws on a value that is
        // not a string.
        if (!value.is_string() || !valid_application_id(value.get<std::string>())) {
            error =
                "application_id must be letters, digits and '_' in dot-separated parts, "
                "such as \"com.example.game\"";
            return false;
        }
        read.application_id = value.get<std::string>();
    }
    settings = std::move(read);
    return true;
}

}  // namespace engine::app
