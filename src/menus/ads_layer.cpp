// The ads object's components and OrvelAdsPlay.
#include "menus/ads_layer.h"

#include <memory>

#include "menus/ads_settings.h"
#include "menus/pref_keys.h"
#include "platform/core/world.h"

namespace game {

namespace {

using engine::ads::AdError;
using engine::ads::Completion;

// Reload delays after each ending, in seconds of game time.
constexpr float reload_after_failure = 10;
constexpr float interstitial_reload_after_show = 5;
constexpr float rewarded_reload_after_show = 1;
// Not a reload delay: for this many seconds after an accepted request, InterstitialAd::ShowAd
// ignores further ones.
constexpr float interstitial_pause = 60;

std::string error_text(AdError error, const std::string& message) {
    return std::string(engine::ads::error_name(error)) + " - " + message;
}

// The service, or null with one warning per call site that needed it.
engine::ads::AdService* service_for(engine::Component& c, std::string_view what) {
    engine::ads::AdService* ads = engine::ads::ad_service(c.world());
    // The caller's text names the operation, so the log tells which request went unserved.
    if (!ads) c.world().log().warning(std::string(what) + ": no ad service is installed");
    return ads;
}

// A value set in the scene wins over the settings file. This has to run before an id is copied
// into _gameId or _adUnitId, or the copy would stay empty.
void fill_if_empty(std::string& field, const std::string& setting) {
    if (field.empty()) field = setting;
}

// Whether another ads object came first and is still there.
bool earlier_ads_object(const AdsInitializer& self) {
    // Objects are compared by root, so an initializer under the same root is no rival.
    // AdsInitializer::awake makes its object persistent only after this check, so of two newcomers
    // the first to awake stays and the second finds it. A root already marked for destruction does
    // not count.
    engine::Entity* mine = self.entity().root();
    for (AdsInitializer* other : self.world().find_all<AdsInitializer>()) {
        engine::Entity* root = other->entity().root();
        if (other != &self && root != mine && root->persistent() && !root->destroy_pending())
            return true;
    }
    return false;
}

}  // namespace

// ---- AdsInitializer ----

void AdsInitializer::describe(engine::ClassBuilder<AdsInitializer>& b) {
    b.field("_androidGameId", &AdsInitializer::_androidGameId)
        .field("_iOSGameId", &AdsInitializer::_iOSGameId)
        .field("_testMode", &AdsInitializer::_testMode)
        .own("_gameId", &AdsInitializer::_gameId);
}

void AdsInitializer::awake() {
    engine::World& w = world();
    if (earlier_ads_object(*this)) {
        // The whole root goes, and with it the ad components beside this one; returning at once
        // keeps the duplicate from initialising the service again.
        w.destroy(entity().root());
        return;
    }
    w.keep_across_scenes(&entity());
    AdsSettings settings = read_ads_settings(w);
    fill_if_empty(_androidGameId, settings.android_game_id);
    fill_if_empty(_iOSGameId, settings.ios_game_id);
    engine::ads::AdService* ads = service_for(*this, "ads initialisation");
    if (!ads) return;
    // The metadata goes in before initialize, so the service already has it when it starts up.
    ads->set_metadata("gdpr", "consent", "true");
    // The desktop and the phones this build targets run the Android ids.
    _gameId = _androidGameId;
    engine::ads::InitListener listener;
    // The callbacks capture a bare this and are valid only while the component lives; owner tells
    // the service which component that is.
    listener.owner = engine::ads::ListenerOwner(*this);
    listener.complete = [this] { OnInitializationComplete(); };
    listener.failed = [this](AdError e, const std::string& m) { OnInitializationFailed(e, m); };
    ads->initialize(_gameId, _testMode, std::move(listener));
}

// The first loads start from this callback, once the service has reported itself ready. After that
// each placement queues its own LoadAd when a load fails or a show ends.
void AdsInitializer::OnInitializationComplete() {
    world().log().info("Orvel Ads initialization complete.");
    // Each placement loads on its own: a missing one is reported and the other still loads.
    if (auto* interstitial = entity().find_component<InterstitialAd>()) interstitial->LoadAd();
    else world().log().warning("ads object " + entity().name() + " has no InterstitialAd");
    if (auto* rewarded = entity().find_component<RewardedAdsButton>()) rewarded->LoadAd();
    else world().log().warning("ads object " + entity().name() + " has no RewardedAdsButton");
}

// The failure is only logged: no retry is queued, and the placements are not loaded from here.
void AdsInitializer::OnInitializationFailed(AdError error, const std::string& message) {
    world().log().info("Orvel Ads Initialization Failed: " + error_text(error, message));
}

// ---- InterstitialAd ----

void InterstitialAd::describe(engine::ClassBuilder<InterstitialAd>& b) {
    // The names LoadAd and reklamaOn match the strings this class gives to call_later, so a rename
    // has to change both places.
    b.field("_androidAdUnitId", &InterstitialAd::_androidAdUnitId)
        .field("_iOsAdUnitId", &InterstitialAd::_iOsAdUnitId)
        .own("_adUnitId", &InterstitialAd::_adUnitId)
        .own("reklamaa", &InterstitialAd::reklamaa)
        .handler("LoadAd", &InterstitialAd::LoadAd)
        .handler("ShowAd", &InterstitialAd::ShowAd)
        .handler("reklamaOn", &InterstitialAd::reklamaOn);
}

void InterstitialAd::awake() {
    AdsSettings settings = read_ads_settings(world());
    fill_if_empty(_androidAdUnitId, settings.interstitial_android);
    fill_if_empty(_iOsAdUnitId, settings.interstitial_ios);
    _adUnitId = _androidAdUnitId;
}

// Builds a new listener for each load. A failure queues LoadAd ten seconds later, which comes back
// here, so the placement keeps retrying for as long as loading fails. A success needs no action.
engine::ads::LoadListener InterstitialAd::load_listener() {
    engine::ads::LoadListener l;
    l.owner = engine::ads::ListenerOwner(*this);
    l.loaded = [](const std::string&) {};
    l.failed = [this](const std::string& placement, AdError e, const std::string& m) {
        call_later("LoadAd", reload_after_failure);
        world().log().info("Error loading Ad Unit: " + placement + " - " + error_text(e, m));
    };
    return l;
}

// Either ending queues the next load: 10 seconds after a failure, 5 after a completion. The
// Completion value is ignored, so the reload does not depend on how the advert ended.
engine::ads::ShowListener InterstitialAd::show_listener() {
    engine::ads::ShowListener l;
    l.owner = engine::ads::ListenerOwner(*this);
    l.failed = [this](const std::string& placement, AdError e, const std::string& m) {
        call_later("LoadAd", reload_after_failure);
        world().log().info("Error showing Ad Unit " + placement + ": " + error_text(e, m));
    };
    l.completed = [this](const std::string&, Completion) {
        call_later("LoadAd", interstitial_reload_after_show);
    };
    return l;
}

void InterstitialAd::LoadAd() {
    world().log().info("Loading Ad: " + _adUnitId);
    if (auto* ads = service_for(*this, "interstitial load")) ads->load(_adUnitId, load_listener());
}

// Raises reklamaa before the service is asked, so a request that fails or finds no service uses up
// the minute as well. After a request at 0 s, one at 59 s is dropped without a log line, and
// reklamaOn opens the way again at 60 s.
void InterstitialAd::ShowAd() {
    if (reklamaa) return;
    reklamaa = true;
    call_later("reklamaOn", interstitial_pause);
    world().log().info("Showing Ad: " + _adUnitId);
    if (auto* ads = service_for(*this, "interstitial show")) ads->show(_adUnitId, show_listener());
}

void InterstitialAd::reklamaOn() { reklamaa = false; }

// ---- RewardedAdsButton ----

void RewardedAdsButton::describe(engine::ClassBuilder<RewardedAdsButton>& b) {
    b.field("_androidAdUnitId", &RewardedAdsButton::_androidAdUnitId)
        .field("_iOSAdUnitId", &RewardedAdsButton::_iOSAdUnitId)
        .own("_adUnitId", &RewardedAdsButton::_adUnitId)
        .own("Coins", &RewardedAdsButton::Coins)
        .handler("LoadAd", &RewardedAdsButton::LoadAd)
        .handler("ShowAd", &RewardedAdsButton::ShowAd);
}

void RewardedAdsButton::awake() {
    AdsSettings settings = read_ads_settings(world());
    fill_if_empty(_androidAdUnitId, settings.rewarded_android);
    fill_if_empty(_iOSAdUnitId, settings.rewarded_ios);
    _adUnitId = _androidAdUnitId;
}

// Follows the same retry loop as the interstitial's listener, but logs a success too.
engine::ads::LoadListener RewardedAdsButton::load_listener() {
    engine::ads::LoadListener l;
    l.owner = engine::ads::ListenerOwner(*this);
    l.loaded = [this](const std::string& placement) {
        world().log().info("Ad Loaded: " + placement);
    };
    l.failed = [this](const std::string& placement, AdError e, const std::string& m) {
        call_later("LoadAd", reload_after_failure);
        world().log().info("Error loading Ad Unit " + placement + ": " + error_text(e, m));
    };
    return l;
}

// Builds the listener for one show request. A completion queues a reload after 1 second whether or
// not it pays; rew runs only for this button's own placement, with the completed state, and if
// this request has not paid yet.
engine::ads::ShowListener RewardedAdsButton::show_listener() {
    engine::ads::ShowListener l;
    l.owner = engine::ads::ListenerOwner(*this);
    l.failed = [this](const std::string& placement, AdError e, const std::string& m) {
        call_later("LoadAd", reload_after_failure);
        world().log().info("Error showing Ad Unit " + placement + ": " + error_text(e, m));
    };
    // Each show request pays at most once, whatever its listener is told.
    auto paid = std::make_shared<bool>(false);
    // paid is held through a shared_ptr so that copies of this callback see one flag; a bool
    // captured by value would give each copy its own chance to pay.
    l.completed = [this, paid](const std::string& placement, Completion state) {
        if (placement == _adUnitId && state == Completion::completed && !*paid) {
            *paid = true;
            world().log().info("Orvel Ads Rewarded Ad Completed");
            rew();
        }
        call_later("LoadAd", rewarded_reload_after_show);
    };
    return l;
}

void RewardedAdsButton::LoadAd() {
    world().log().info("Loading Ad: " + _adUnitId);
    if (auto* ads = service_for(*this, "rewarded load")) ads->load(_adUnitId, load_listener());
}

// Coins takes the inverse of the argument before the service is looked up, so it changes even when
// no advert can be shown. Unlike the interstitial, requests here have no minimum interval.
void RewardedAdsButton::ShowAd(bool set) {
    Coins = !set;
    auto* ads = service_for(*this, "rewarded show");
    if (!ads) return;
    ads->show(_adUnitId, show_listener());
}

// Adds a random amount to the stored value: 3.0 with a draw of 0.4 becomes 3.4. It has no guard of
// its own; the paid flag in show_listener limits it, and a direct call pays each time.
void RewardedAdsButton::rew() {
    engine::Prefs& prefs = world().prefs();
    float xp = prefs.get_float(pref::experience);
    prefs.set_float(pref::experience, xp + world().random().range(reward_min, reward_max));
}

// ---- OrvelAdsPlay ----

void OrvelAdsPlay::describe(engine::ClassBuilder<OrvelAdsPlay>& b) {
    b.field("OrvelAdsAppID", &OrvelAdsPlay::OrvelAdsAppID)
        .handler("reklamka", &OrvelAdsPlay::reklamka)
        .handler("ShowRewardedAd", &OrvelAdsPlay::ShowRewardedAd);
}

void OrvelAdsPlay::start() {
    fill_if_empty(OrvelAdsAppID, read_ads_settings(world()).orvel_app_id);
    // Asked directly rather than through service_for, so a missing service passes without a
    // warning.
    engine::ads::AdService* ads = engine::ads::ad_service(world());
    if (!ads || !ads->is_supported() || ads->is_initialized()) return;
    // An ads object is already initialising the service with the game's own id; a second
    // initialisation would replace that id while its answer is still on the way.
    for (AdsInitializer* owner : world().find_all<AdsInitializer>()) {
        // An ads object marked for destruction, as a duplicate marks itself in
        // AdsInitializer::awake, does not hold this one back.
        if (!owner->entity().root()->destroy_pending()) return;
    }
    // Test mode is off here, and no listener is passed, so this component does not react to the
    // outcome.
    ads->initialize(OrvelAdsAppID, false);
}

void OrvelAdsPlay::reklamka() { world().log().info("orvelads"); }

void OrvelAdsPlay::ShowRewardedAd() { world().log().info("orveladsReward"); }

}  // namespace game
