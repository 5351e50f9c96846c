// Any bytes as the advert layer's settings file: taken whole or refused with a reason, a refused
// file leaves the settings as they were, and whatever is taken holds only valid ids.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "menus/ads_settings.h"
#include "platform/app/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz_support::text_of(data, size);
    game::AdsSettings settings;
    std::string error;
    if (game::parse_ads_settings(text, settings, error)) {
        if (!error.empty()) __builtin_trap();
        for (const std::string* id : {&settings.interstitial_android, &settings.interstitial_ios,
                                      &settings.rewarded_android, &settings.rewarded_ios}) {
            if (!game::valid_ad_id(*id)) __builtin_trap();
        }
        if (settings.promoted_games.size() > game::max_promoted_games) __builtin_trap();
        for (const game::PromotedGame& g : settings.promoted_games) {
            if (!engine::app::valid_application_id(g.application_id) || g.name.empty())
                __builtin_trap();
        }
    } else {
        const game::AdsSettings fresh;
        if (error.empty() || settings.android_game_id != fresh.android_game_id ||
            settings.rewarded_android != fresh.rewarded_android ||
            !settings.promoted_games.empty() || settings.test_mode != fresh.test_mode)
            __builtin_trap();
    }
    return 0;
}
