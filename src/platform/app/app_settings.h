// The application's settings: its identifier on the app stores. The default lives here and only
// here; `app.json` in the content folder (or an overlay) overrides it:
// {"application_id": "com.example.game"}.
#pragma once

#include <string>
#include <string_view>

namespace engine::app {

inline constexpr std::string_view default_application_id = "com.orvel.sixtyhunts";
inline constexpr size_t max_settings_bytes = 64 * 1024;

struct AppSettings {
    std::string application_id{default_application_id};
};

// An identifier as the stores take them: dot-separated segments of letters, digits and '_',
// each starting with a letter, at most 255 characters.
bool valid_application_id(std::string_view id);

// Reads a settings file's text over `settings`; on a damaged file or a bad value it returns false
// with the reason and leaves `settings` as it was.
bool parse_app_settings(std::string_view text, AppSettings& settings, std::string& error);

}  // namespace engine::app
