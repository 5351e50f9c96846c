// The advert layer through the real loop on the scripted ad service: initialisation, the two
// placements' load/show/reload cycles, the reward, the once-a-minute interstitial, a second ads
// object, an unsupported device and OrvelAdsPlay.
#include "menus/ads_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "menus/pref_keys.h"
#include "platform/ads/scripted_ads.h"
#include "platform/core/json_text.h"
#include "support/test_world.h"

namespace {

using engine::ads::Outcome;
using game::InterstitialAd;
using game::RewardedAdsButton;

// The fragment has no surrounding array, so load() can wrap it and a test can append further
// objects after a comma. It sets a game id but no advert unit ids, which leaves both placement
// names to the settings.
const char* ads_object = R"({"name": "Ads", "tag": "orvelads", "components": [
    {"class": "AdsInitializer", "fields": {"_androidGameId": "1234567"}},
    {"class": "InterstitialAd"}, {"class": "RewardedAdsButton"}]})";

// Each test builds its own AdsWorld, so the recorded calls start from none. The tests move time on
// with seconds(), which lets them look at the state just before and just after a delay runs out.
struct AdsWorld {
    std::unique_ptr<engine::World> world = testing_support::quiet_world();
    // The reference is initialised from world, so world has to stay declared above it: members are
    // built in declaration order.
    engine::ads::ScriptedAds& ads = *engine::ads::scripted_ads(*world);

    void load(const std::string& objects, const std::string& name = "ads_inline") {
        world->load_scene_json_now(engine::parse_json_text(R"({"objects": [)" + objects + "]}"),
                                   name + ".json", name);
    }
    // Sixty frames make a second. Rounding keeps a float product that falls just under a whole
    // number from losing a frame: 0.2 gives 12 frames and 9.3 gives 558.
    void seconds(float s) { world->step_frames(static_cast<int>(std::lround(s * 60))); }
    engine::Entity* ads_root() const { return world->first_tagged(game::ads_tag); }
    InterstitialAd& interstitial() const { return *ads_root()->find_component<InterstitialAd>(); }
    RewardedAdsButton& rewarded() const { return *ads_root()->find_component<RewardedAdsButton>(); }
    size_t calls(std::string_view op, std::string_view id) const {
        size_t n = 0;
        // The comparison adds 1 or 0, so n ends as the number of calls of this operation for this
        // one placement.
        for (const auto& c : ads.calls_of(op)) n += c.id == id;
        return n;
    }
    // Matches a part of an entry, which the expectations ending in " - " rely on. It cannot tell
    // one entry from several, so a test that needs a count walks the entries itself.
    bool logged(std::string_view text) const { return world->log().contains(text); }
    float xp() const { return world->prefs().get_float(game::pref::experience); }
};

TEST(AdsLayer, InitialisesOnceWithConsentThenLoadsBothPlacements) {
    AdsWorld w;
    w.load(ads_object);
    w.seconds(0.5f);
    auto inits = w.ads.calls_of("initialize");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].id, "1234567");
    EXPECT_TRUE(inits[0].test_mode);
    EXPECT_TRUE(inits[0].listener);
    EXPECT_EQ(inits[0].metadata.at("gdpr").at("consent"), "true");
    EXPECT_TRUE(w.logged("Orvel Ads initialization complete."));
    EXPECT_TRUE(w.logged("Loading Ad: Interstitial_Android"));
    EXPECT_TRUE(w.logged("Loading Ad: Rewarded_Android"));
    EXPECT_TRUE(w.logged("Ad Loaded: Rewarded_Android"));
    EXPECT_EQ(w.calls("load", "Interstitial_Android"), 1u);
    EXPECT_EQ(w.calls("load", "Rewarded_Android"), 1u);
    // Being persistent is what lets the object outlive a scene change; the second-object test
    // further down depends on it.
    EXPECT_TRUE(w.ads_root()->persistent());
}

TEST(AdsLayer, SettingsFileFillsWhatTheSceneLeavesEmpty) {
    AdsWorld w;
    // The game id and the interstitial's unit id are left out here while the rewarded one is
    // given. The file has to fill the first two and must not overwrite the third.
    w.load(R"({"name": "Ads", "tag": "orvelads", "components": [
        {"class": "AdsInitializer"}, {"class": "InterstitialAd"},
        {"class": "RewardedAdsButton", "fields": {"_androidAdUnitId": "Rewarded_Scene"}}]})");
    w.seconds(0.5f);
    ASSERT_EQ(w.ads.calls_of("initialize").size(), 1u);
    EXPECT_EQ(w.ads.calls_of("initialize")[0].id, "4861201");  // content/ads.json
    EXPECT_EQ(w.calls("load", "Interstitial_Android"), 1u);
    EXPECT_EQ(w.calls("load", "Rewarded_Scene"), 1u);
}

// One way a rewarded show can end. The field reload_after is the delay in seconds from the show to
// the next load, and log is null where no particular message is expected.
struct RewardCase {
    const char* name;
    Outcome outcome;
    bool pays;
    float reload_after;
    const char* log;
};

TEST(AdsLayer, RewardedPaysOnlyForACompletedShowAndReloads) {
    const RewardCase cases[] = {
        {"skipped", Outcome::skipped, false, 1, nullptr},
        {"completed", Outcome::completed, true, 1, "Orvel Ads Rewarded Ad Completed"},
        {"clicked", Outcome::clicked, true, 1, "Orvel Ads Rewarded Ad Completed"},
        {"unknown", Outcome::unknown, false, 1, nullptr},
        {"failed", Outcome::show_failed, false, 10,
         "Error showing Ad Unit Rewarded_Android: internal - scripted: the advert could not play"},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        // A known starting balance turns the later difference into exactly what this one show
        // paid.
        w.world->prefs().set_float(game::pref::experience, 1000);
        w.load(ads_object);
        w.seconds(0.5f);
        w.ads.script("Rewarded_Android", c.outcome, 3);
        w.rewarded().ShowAd(true);
        EXPECT_FALSE(w.rewarded().Coins);
        w.seconds(0.2f);
        float gained = w.xp() - 1000;
        if (c.pays) {
            // The reward varies within a range, so both bounds are tested. The small margin
            // absorbs the float rounding that comes from adding to 1000 and subtracting it again.
            EXPECT_GE(gained, game::reward_min - 1e-3f);
            EXPECT_LE(gained, game::reward_max + 1e-3f);
        } else {
            EXPECT_EQ(gained, 0);
        }
        // Checked in both directions: a clicked advert counts as completed, while a skipped,
        // unknown or failed one must not log a completion.
        EXPECT_EQ(w.logged("Orvel Ads Rewarded Ad Completed"), c.pays);
        if (c.log) EXPECT_TRUE(w.logged(c.log));
        EXPECT_EQ(w.calls("load", "Rewarded_Android"), 1u);
        // With the 0.2 seconds already run, this stops 0.1 seconds short of the reload and the
        // next wait ends 0.2 seconds past it. For a delay of 1 the two looks are at 0.9 and 1.2
        // seconds, for 10 at 9.9 and 10.2.
        w.seconds(c.reload_after - 0.3f);
        EXPECT_EQ(w.calls("load", "Rewarded_Android"), 1u) << "reloaded early";
        w.seconds(0.3f);
        EXPECT_EQ(w.calls("load", "Rewarded_Android"), 2u) << "not reloaded";
        // Nothing more is paid later on.
        float after = w.xp();
        // Twenty seconds outlast both reload delays, so a payment tied to the fresh load instead
        // of to a finished show would be noticed.
        w.seconds(20);
        EXPECT_EQ(w.xp(), after);
    }
}

TEST(AdsLayer, RewardedNeverPaysTwiceForOneAdvert) {
    AdsWorld w;
    w.load(ads_object);
    w.seconds(0.5f);
    w.ads.script("Rewarded_Android", Outcome::completed, 2);
    w.rewarded().ShowAd(false);
    // ShowAd(false) raises Coins at once, before the advert has ended; the reward cases above show
    // that ShowAd(true) leaves it down.
    EXPECT_TRUE(w.rewarded().Coins);
    // A second press while it plays, and one after it ended before the reload: refused.
    w.rewarded().ShowAd(false);
    w.seconds(0.2f);
    float once = w.xp();
    w.rewarded().ShowAd(false);
    w.seconds(0.2f);
    EXPECT_EQ(w.xp(), once);
    size_t completions = 0;
    // The entries are counted because a plain search of the log would pass just as well with two
    // completions.
    for (const auto& e : w.world->log().entries())
        completions += e.text == "Orvel Ads Rewarded Ad Completed";
    EXPECT_EQ(completions, 1u);
    // After the reload a new advert pays again, once.
    w.seconds(11);
    w.rewarded().ShowAd(false);
    w.seconds(0.2f);
    EXPECT_GT(w.xp(), once);
}

TEST(AdsLayer, ACompletionOfAnotherPlacementPaysNothingHere) {
    AdsWorld w;
    // Bonus carries no tag, so rewarded() still finds the button on the tagged object and the two
    // buttons stay apart.
    w.load(std::string(ads_object) + R"(, {"name": "Bonus", "components": [
        {"class": "RewardedAdsButton", "fields": {"_androidAdUnitId": "Rewarded_Bonus"}}]})");
    w.seconds(0.5f);
    auto* bonus = w.world->find("Bonus")->find_component<RewardedAdsButton>();
    bonus->LoadAd();
    w.seconds(0.1f);
    // The outcomes differ on purpose: the first placement is skipped and the second completed, so
    // whatever is paid must come from the second.
    w.ads.script("Rewarded_Android", Outcome::skipped);
    w.ads.script("Rewarded_Bonus", Outcome::completed);
    float start = w.xp();
    w.rewarded().ShowAd(true);
    w.seconds(0.1f);
    EXPECT_EQ(w.xp(), start);
    bonus->ShowAd(true);
    w.seconds(0.1f);
    // Both buttons pay into the same experience value. This total therefore has to fit a single
    // reward, and it must still be the same five seconds later.
    float paid = w.xp() - start;
    EXPECT_GE(paid, game::reward_min - 1e-3f);
    EXPECT_LE(paid, game::reward_max + 1e-3f);
    w.seconds(5);
    EXPECT_FLOAT_EQ(w.xp() - start, paid);
}

TEST(AdsLayer, FailedLoadIsLoggedAndRetriedTenSecondsLater) {
    AdsWorld w;
    // The failures are scripted before the scene is loaded, because the first loads go out within
    // the first half second. Each covers one load, so the retry succeeds.
    w.ads.script("Interstitial_Android", Outcome::load_failed);
    w.ads.script("Rewarded_Android", Outcome::load_failed);
    w.load(ads_object);
    w.seconds(0.5f);
    EXPECT_TRUE(
        w.logged("Error loading Ad Unit: Interstitial_Android - no_fill - scripted: no "
                 "advert to fill \"Interstitial_Android\""));
    EXPECT_TRUE(w.logged("Error loading Ad Unit Rewarded_Android: no_fill - "));
    // Brings the clock to 9.8 seconds after the scene load, just before the retry is due; the next
    // wait takes it to 10.2.
    w.seconds(9.3f);
    EXPECT_EQ(w.calls("load", "Interstitial_Android"), 1u);
    EXPECT_EQ(w.calls("load", "Rewarded_Android"), 1u);
    w.seconds(0.4f);
    EXPECT_EQ(w.calls("load", "Interstitial_Android"), 2u);
    EXPECT_EQ(w.calls("load", "Rewarded_Android"), 2u);
    EXPECT_TRUE(w.ads.loaded("Interstitial_Android"));
}

TEST(AdsLayer, InterstitialAtMostOncePerMinute) {
    AdsWorld w;
    w.load(ads_object);
    w.seconds(0.5f);
    w.interstitial().ShowAd();
    // The flag reklamaa goes up with the show and stays up for a minute. While it is up, a further
    // ShowAd() is dropped before it reaches the ad service, so the show count stays at one.
    EXPECT_TRUE(w.interstitial().reklamaa);
    EXPECT_TRUE(w.logged("Showing Ad: Interstitial_Android"));
    w.seconds(30);
    w.interstitial().ShowAd();  // a second death half a minute later
    EXPECT_EQ(w.calls("show", "Interstitial_Android"), 1u);
    // The completed show reloaded the placement five seconds after it ended.
    EXPECT_EQ(w.calls("load", "Interstitial_Android"), 2u);
    // Sixty-one seconds have now passed since the first show, so the flag is down and the next
    // request goes through.
    w.seconds(31);
    EXPECT_FALSE(w.interstitial().reklamaa);
    w.interstitial().ShowAd();
    EXPECT_EQ(w.calls("show", "Interstitial_Android"), 2u);
}

TEST(AdsLayer, AShowThatNeverAnswersHoldsNothingUp) {
    AdsWorld w;
    w.load(ads_object);
    w.seconds(0.5f);
    w.ads.script("Interstitial_Android", Outcome::show_never);
    int64_t frame = w.world->frame_count();
    w.interstitial().ShowAd();
    w.seconds(1);
    // One second must still be sixty frames at normal time scale. This shows that the loop neither
    // waits for the advert nor pauses the game for it.
    EXPECT_EQ(w.world->frame_count(), frame + 60);
    EXPECT_EQ(w.world->time_scale(), 1);
    // A minute later the next request is answered (the placement was used up), and the failure
    // brings a fresh load ten seconds on, so the one after that plays.
    w.seconds(60);
    w.interstitial().ShowAd();
    w.seconds(0.2f);
    EXPECT_TRUE(w.logged("Error showing Ad Unit Interstitial_Android: not_ready - "));
    w.seconds(10);
    // The two loads are the one after initialisation and the one after the failure. A show that
    // never answers brings no reload by itself.
    EXPECT_EQ(w.calls("load", "Interstitial_Android"), 2u);
    // Together with the 10.2 seconds before it, this puts the next request 61.2 seconds after the
    // last one, beyond the one-minute limit.
    w.seconds(51);
    w.interstitial().ShowAd();
    w.seconds(0.2f);
    EXPECT_EQ(w.ads.calls_of("show").back().answer, "completed");
}

TEST(AdsLayer, InitialisationFailureIsLoggedAndNotRetried) {
    AdsWorld w;
    w.ads.script("", Outcome::init_failed);
    w.load(ads_object);
    // Thirty seconds would leave room for the ten-second retry that a failed load gets;
    // initialisation has none.
    w.seconds(30);
    EXPECT_TRUE(
        w.logged("Orvel Ads Initialization Failed: internal - scripted initialisation failure"));
    EXPECT_EQ(w.ads.calls_of("initialize").size(), 1u);
    // Loads are requested after a successful initialisation, so a failed one leaves the service
    // without a single load call.
    EXPECT_TRUE(w.ads.calls_of("load").empty());
}

TEST(AdsLayer, UnsupportedDeviceShowsNothingAndTheGameGoesOn) {
    AdsWorld w;
    w.ads.set_supported(false);
    w.load(std::string(ads_object) +
           R"(, {"name": "Button", "components": [{"class": "OrvelAdsPlay"}]})");
    w.seconds(2);
    EXPECT_TRUE(
        w.logged("Orvel Ads Initialization Failed: not_supported - adverts cannot run here"));
    EXPECT_TRUE(w.ads.calls_of("load").empty());
    EXPECT_EQ(w.ads.calls_of("initialize").size(), 1u);  // OrvelAdsPlay asked nothing
    // Without initialisation the show requests still reach the service, which answers them with an
    // error. The layer logs that error and carries on.
    w.interstitial().ShowAd();
    w.rewarded().ShowAd(false);
    w.seconds(0.5f);
    EXPECT_TRUE(w.logged("Error showing Ad Unit Interstitial_Android: not_initialized - "));
    EXPECT_TRUE(w.logged("Error showing Ad Unit Rewarded_Android: not_initialized - "));
}

TEST(AdsLayer, ASecondAdsObjectRemovesItselfAndTheFirstKeepsWorking) {
    AdsWorld w;
    w.load(ads_object, "first");
    w.seconds(0.5f);
    // The pointer is kept for comparison: the tagged object after each later scene must be this
    // very one, not an equal copy.
    engine::Entity* first = w.ads_root();
    // The next scene brings its own copy, under a parent this time.
    w.load(R"({"name": "Menu", "children": [)" + std::string(ads_object) + "]}", "second");
    w.seconds(0.5f);
    EXPECT_EQ(w.world->all_tagged(game::ads_tag).size(), 1u);
    EXPECT_EQ(w.ads_root(), first);
    // The copy sits inside Menu, and the whole of Menu is gone with it. Removal goes up to the
    // root of the tree, so whatever shares that root with a second ads object disappears too.
    EXPECT_EQ(w.world->find("Menu"), nullptr);
    // A copy that removes itself must do so without initialising the service a second time.
    EXPECT_EQ(w.ads.calls_of("initialize").size(), 1u);
    w.interstitial().ShowAd();
    w.seconds(0.2f);
    EXPECT_EQ(w.ads.calls_of("show").back().answer, "completed");
    // A third scene without one: the first is still there.
    w.load(R"({"name": "Level"})", "third");
    w.seconds(0.1f);
    EXPECT_EQ(w.ads_root(), first);
}

TEST(AdsLayer, OrvelAdsPlayInitialisesOnlyWhenNothingElseDid) {
    {
        AdsWorld w;
        w.load(R"({"name": "Button", "components": [
            {"class": "OrvelAdsPlay", "fields": {"OrvelAdsAppID": "7654321"}}]})");
        w.seconds(0.2f);
        // Alone in the scene, the component initialises the service with its own id, outside test
        // mode and without a listener, so no code here hears how it went.
        auto inits = w.ads.calls_of("initialize");
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_EQ(inits[0].id, "7654321");
        EXPECT_FALSE(inits[0].test_mode);
        EXPECT_FALSE(inits[0].listener);
        auto* play = w.world->find("Button")->find_component<game::OrvelAdsPlay>();
        // Both methods write a line to the log and request no advert, as the empty list of shows
        // confirms.
        play->reklamka();
        play->ShowRewardedAd();
        EXPECT_TRUE(w.logged("orvelads"));
        EXPECT_TRUE(w.logged("orveladsReward"));
        EXPECT_TRUE(w.ads.calls_of("show").empty());
    }
    {
        AdsWorld w;
        w.load(std::string(ads_object) +
               R"(, {"name": "Button", "components": [{"class": "OrvelAdsPlay"}]})");
        w.seconds(1);
        ASSERT_EQ(w.ads.calls_of("initialize").size(), 1u);
        // With an AdsInitializer present its id wins, and the single call shows that OrvelAdsPlay
        // held back.
        EXPECT_EQ(w.ads.calls_of("initialize")[0].id, "1234567");
        EXPECT_EQ(w.ads.game_id(), "1234567");
    }
}

}  // namespace
