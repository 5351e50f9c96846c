// Reading the advert layer's settings file.
#include "menus/ads_settings.h"

#include <cctype>
#include <filesystem>

#include "platform/app/app_settings.h"
#include "platform/core/json_text.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"

namespace game {

namespace {

// Reads the advert settings from a JSON file, strictly: one unknown key or bad value rejects the
// whole text. read_ads_settings finds the file and reads it under a size limit, then
// parse_ads_settings checks each key, with the id_keys table for the plain ids and read_games for
// the promoted games. Parsing fills a copy, so the caller's settings change only when every key
// has passed.
struct IdKey {
    const char* name;
    std::string AdsSettings::*member;
};

// Ties each JSON key to its field through a member pointer, so a further id needs a row here and a
// field, but no new branch in the parser.
constexpr IdKey id_keys[] = {
    {"android_game_id", &AdsSettings::android_game_id},
    {"ios_game_id", &AdsSettings::ios_game_id},
    {"interstitial_android", &AdsSettings::interstitial_android},
    {"interstitial_ios", &AdsSettings::interstitial_ios},
    {"rewarded_android", &AdsSettings::rewarded_android},
    {"rewarded_ios", &AdsSettings::rewarded_ios},
    {"orvel_app_id", &AdsSettings::orvel_app_id},
};

// Counts bytes, not characters: UTF-8 text passes because bytes from 0x80 up are let through, but
// a two-byte letter uses two of the 64.
bool printable_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Replaces the list rather than adding to it. A failure midway leaves games partly filled, which
// is why the caller passes its working copy and drops it on error.
bool read_games(const nlohmann::json& list, std::vector<PromotedGame>& games, std::string& error) {
    if (!list.is_array() || list.size() > max_promoted_games) {
        error = "promoted_games must be a list of at most " + std::to_string(max_promoted_games) +
                " games";
        return false;
    }
    games.clear();
    for (const auto& item : list) {
        if (!item.is_object() || item.size() != 2 || !item.contains("name") ||
            !item.contains("application_id") || !item["name"].is_string() ||
            !item["application_id"].is_string()) {
            error = "each promoted game is {\"name\": ..., \"application_id\": ...}";
            return false;
        }
        PromotedGame g{item["name"].get<std::string>(), item["application_id"].get<std::string>()};
        if (!printable_name(g.name)) {
            error = "a promoted game's name must be 1 to 64 printable characters";
            return false;
        }
        if (!engine::app::valid_application_id(g.application_id)) {
            error = "promoted game \"" + g.name +
                    "\": application_id must be letters, digits and '_' in dot-separated parts";
            return false;
        }
        games.push_back(std::move(g));
    }
    return true;
}

}  // namespace

bool valid_ad_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are refused first, because isalnum depends on the C locale and could
        // accept some of them. The unsigned cast matters too: a negative char would be undefined
        // for isalnum.
        if (u >= 0x80 || !(std::isalnum(u) || c == '_' || c == '-' || c == '.')) return false;
    }
    return true;
}

bool parse_ads_settings(std::string_view text, AdsSettings& settings, std::string& error) {
    nlohmann::json j;
    try {
        j = engine::parse_json_text(text, 8);
    } catch (const engine::JsonTextError& e) {
        error = e.what();
        return false;
    }
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    // Starts from the caller's values, so keys absent from the text keep what they had.
    AdsSettings read = settings;
    for (const auto& [key, value] : j.items()) {
        if (key == "test_mode") {
            if (!value.is_boolean()) {
                error = "test_mode must be true or false";
                return false;
            }
            read.test_mode = value.get<bool>();
            continue;
        }
        if (key == "promoted_games") {
            if (!read_games(value, read.promoted_games, error)) return false;
            continue;
        }
        const IdKey* found = nullptr;
        for (const IdKey& k : id_keys) {
            if (key == k.name) found = &k;
        }
        if (!found) {
            error = "unknown key \"" + key + "\"";
            return false;
        }
        if (!value.is_string() || !valid_ad_id(value.get<std::string>())) {
            error = key + " must be 1 to 64 letters, digits, '_', '-' or '.'";
            return false;
        }
        read.*found->member = value.get<std::string>();
    }
    settings = std::move(read);
    return true;
}

// Reads the file anew at each call. A missing file gives the defaults silently; an unreadable or
// invalid one gives the same defaults with a warning.
AdsSettings read_ads_settings(engine::World& world) {
    AdsSettings settings;
    std::filesystem::path file = world.content_file(std::string(ads_settings_file));
    std::error_code ec;
    // With an error_code, exists returns false instead of throwing, so a path that cannot be
    // queried counts as a missing file.
    if (!std::filesystem::exists(file, ec)) return settings;
    std::string text, error;
    if (!engine::read_file_bounded(file, max_ads_settings_bytes, text, error) ||
        !parse_ads_settings(text, settings, error)) {
        world.log().warning("ads settings " + file.filename().string() + ": " + error +
                            "; the built-in defaults stay");
    }
    return settings;
}

}  // namespace game
