// The game's layer over the ad service. The ads object (tagged "orvelads") carries
// `AdsInitializer`, `InterstitialAd` and `RewardedAdsButton`: it initialises the service once,
// keeps the two placements loaded, shows an interstitial at most once a minute and pays a little
// experience for a rewarded advert watched to the end. The first ads object outlives scene
// loads; one that comes with a later scene removes itself. `OrvelAdsPlay` is a separate button
// component that initialises the service when nothing else has. Ids come from the scene or, when
// it leaves them empty, from content/ads.json.
#pragma once

#include <string>

#include "platform/ads/ad_service.h"
#include "platform/core/class_info.h"

namespace game {

inline constexpr std::string_view ads_tag = "orvelads";

class AdsInitializer : public engine::Component {
public:
    static constexpr const char* class_label = "AdsInitializer";
    static void describe(engine::ClassBuilder<AdsInitializer>& b);

    std::string _androidGameId;
    std::string _iOSGameId;
    bool _testMode = true;
    std::string _gameId;

    void awake() override;

    void OnInitializationComplete();
    void OnInitializationFailed(engine::ads::AdError error, const std::string& message);
};

class InterstitialAd : public engine::Component {
public:
    static constexpr const char* class_label = "InterstitialAd";
    static void describe(engine::ClassBuilder<InterstitialAd>& b);

    std::string _androidAdUnitId;
    std::string _iOsAdUnitId;
    std::string _adUnitId;
    bool reklamaa = false;

    void awake() override;

    void LoadAd();
    void ShowAd();
    // Clears the recently-shown flag a minute after a show request.
    void reklamaOn();

private:
    engine::ads::LoadListener load_listener();
    engine::ads::ShowListener show_listener();
};

class RewardedAdsButton : public engine::Component {
public:
    static constexpr const char* class_label = "RewardedAdsButton";
    static void describe(engine::ClassBuilder<RewardedAdsButton>& b);

    std::string _androidAdUnitId;
    std::string _iOSAdUnitId;
    std::string _adUnitId;
    bool Coins = true;

    void awake() override;

    void LoadAd();
    void ShowAd(bool set);
    // Adds the reward to the stored experience.
    void rew();

private:
    engine::ads::LoadListener load_listener();
    engine::ads::ShowListener show_listener();
};

class OrvelAdsPlay : public engine::Component {
public:
    static constexpr const char* class_label = "OrvelAdsPlay";
    static void describe(engine::ClassBuilder<OrvelAdsPlay>& b);

    std::string OrvelAdsAppID;

    void start() override;

    void reklamka();
    void ShowRewardedAd();
};

// The experience a completed rewarded advert adds, a uniform float in this range.
inline constexpr float reward_min = 0.2f;
inline constexpr float reward_max = 0.6f;

}  // namespace game
