// The advert layer's settings: the ad service's game ids, the placement ids, test mode, the id
// `OrvelAdsPlay` initialises with, and the maker's other games the cross-promotion banner links
// to. Placement defaults live here; content/ads.json (or an overlay) holds the rest:
// {"android_game_id": "...", "ios_game_id": "...", "test_mode": true,
//  "interstitial_android": "...", "interstitial_ios": "...", "rewarded_android": "...",
//  "rewarded_ios": "...", "orvel_app_id": "...",
//  "promoted_games": [{"name": "...", "application_id": "com.example.game"}]}
// Every key is optional; a file with an unknown key or a bad value is refused whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

inline constexpr std::string_view ads_settings_file = "ads.json";
inline constexpr size_t max_ads_settings_bytes = 64 * 1024;
inline constexpr size_t max_promoted_games = 64;

struct PromotedGame {
    std::string name;
    std::string application_id;
};

struct AdsSettings {
    std::string android_game_id;
    std::string ios_game_id;
    bool test_mode = true;
    std::string interstitial_android = "Interstitial_Android";
    std::string interstitial_ios = "Interstitial_iOS";
    std::string rewarded_android = "Rewarded_Android";
    std::string rewarded_ios = "Rewarded_iOS";
    std::string orvel_app_id;
    std::vector<PromotedGame> promoted_games;
};

// A game or placement id as the service takes them: 1 to 64 letters, digits, '_', '-' or '.'.
bool valid_ad_id(std::string_view id);

// Reads a settings file's text over `settings`; on a damaged file or a bad value it returns false
// with the reason and leaves `settings` as it was.
bool parse_ads_settings(std::string_view text, AdsSettings& settings, std::string& error);

// The settings of the world's content (defaults when there is no file; a refused file is one
// warning and the defaults).
AdsSettings read_ads_settings(engine::World& world);

}  // namespace game
