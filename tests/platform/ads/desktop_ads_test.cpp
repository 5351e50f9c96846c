// The desktop stand-in driven headless through the real loop: its delays, the interstitial's
// 5-second close, the rewarded advert's 15-second countdown and skip, clicks, the game's time
// standing still behind the advert, and the shared rules.
#include "platform/ads/desktop_ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_world.h"

namespace {

using engine::ads::AdError;
using engine::ads::Completion;
using engine::ads::DesktopAds;

constexpr float frame = 1.0f / 60;

class DesktopAdsTest : public ::testing::Test {
protected:
    // The rewarded table calls this again for each row; ads then points into the new world, which
    // owns it.
    void SetUp() override {
        world = testing_support::desktop_ads_world();
        ads = engine::ads::desktop_ads(*world);
        ASSERT_NE(ads, nullptr);
        // The service the game looks up must be the very object the tests drive.
        ASSERT_EQ(engine::ads::ad_service(*world), ads);
        world->step(frame);
    }

    // Steps frames until the real time the world counted has grown by `seconds`.
    void run_for(double seconds) {
        // Counts unscaled time because an advert sets the time scale to 0, and scaled time would
        // then never reach the end. The small tolerance keeps a rounding error from adding a
        // frame: one second is 60 frames.
        const double end = world->clock().unscaled_time + seconds;
        while (world->clock().unscaled_time + 1e-6 < end) world->step(frame);
    }

    // Initialises first, then loads, waiting a little longer than each delay. Clearing the notes
    // at the end leaves the tests with only what the show reports.
    void ready(const std::string& placement) {
        ads->initialize("1234567", true, {{}, [this] { notes.push_back("init"); }, {}});
        run_for(0.6);
        ASSERT_TRUE(ads->is_initialized());
        ads->load(placement,
                  {{}, [this](const std::string& p) { notes.push_back("loaded " + p); }, {}});
        run_for(0.4);
        ASSERT_TRUE(ads->loaded(placement));
        notes.clear();
    }

    // The callbacks go by position: after the unused first member come failure, start, click and
    // completion. Each adds a line to notes, so a test can compare the whole sequence at once.
    engine::ads::ShowListener listener() {
        return {
            {},
            [this](const std::string& p, AdError e, const std::string&) {
                notes.push_back("show failed " + p + " " + std::string(engine::ads::error_name(e)));
            },
            [this](const std::string& p) { notes.push_back("start " + p); },
            [this](const std::string& p) { notes.push_back("click " + p); },
            [this](const std::string& p, Completion c) {
                notes.push_back("complete " + p + " " +
                                std::string(engine::ads::completion_name(c)));
            }};
    }

    void tap(engine::Vec2 at) {
        ads->pointer_down(at);
        ads->pointer_up(at);
    }
    void tap_button() {
        engine::Rect b = ads->layout().button;
        // A button that is not showing has a rectangle of zero width.
        ASSERT_GT(b.width(), 0) << "no button shows";
        tap(b.center());
    }

    std::unique_ptr<engine::World> world;
    DesktopAds* ads = nullptr;
    std::vector<std::string> notes;
};

TEST_F(DesktopAdsTest, InitialisesAndLoadsAfterShortDelaysOfRealTime) {
    world->set_time_scale(0);  // a paused game still gets its adverts ready
    ads->initialize("1234567", false, {{}, [this] { notes.push_back("init"); }, {}});
    // Checks 0.05 s before the delay is up and, after the next run, 0.05 s past it.
    run_for(DesktopAds::init_delay - 0.05);
    EXPECT_FALSE(ads->is_initialized());
    run_for(0.1);
    EXPECT_TRUE(ads->is_initialized());
    EXPECT_EQ(notes, (std::vector<std::string>{"init"}));
    ads->load("anything at all",
              {{}, [this](const std::string& p) { notes.push_back("loaded " + p); }, {}});
    run_for(DesktopAds::load_delay - 0.05);
    // Still just the "init" note; the load has not answered yet.
    EXPECT_EQ(notes.size(), 1u);
    run_for(0.1);
    EXPECT_EQ(notes.back(), "loaded anything at all");
}

TEST_F(DesktopAdsTest, AnInterstitialClosesOnlyAfterFiveSecondsAndReportsCompleted) {
    ready("Interstitial_Android");
    ads->show("Interstitial_Android", listener());
    // The advert covers the screen as soon as show() returns, while its start is reported in the
    // next frame.
    EXPECT_TRUE(ads->covering());
    world->step(frame);
    EXPECT_EQ(notes, (std::vector<std::string>{"start Interstitial_Android"}));
    run_for(1);
    // The countdown rounds up: a little over one second has passed, so just under four remain and
    // it reads 4.
    EXPECT_EQ(ads->layout().countdown, "Close in 4");
    run_for(3.8);
    // Before five seconds: no close button; Escape does nothing and a tap where the button
    // will be is a click on the advert.
    EXPECT_EQ(ads->layout().button.width(), 0);
    ads->back();
    // The layout's y grows upwards, so subtracting from the screen height lands near the top right
    // corner.
    tap({ads->screen_size().x - 60, ads->screen_size().y - 40});
    world->step(frame);
    EXPECT_TRUE(ads->covering());
    EXPECT_EQ(notes, (std::vector<std::string>{"start Interstitial_Android",
                                               "click Interstitial_Android"}));
    // Takes the total from about 4.8 s to 5.1 s, past the moment the close button appears.
    run_for(0.3);
    ASSERT_EQ(ads->layout().button_label, "Close");
    tap_button();
    EXPECT_FALSE(ads->covering());
    EXPECT_EQ(notes.size(), 2u);  // delivered between frames, not inside the tap
    world->step(frame);
    EXPECT_EQ(notes.back(), "complete Interstitial_Android completed");
    EXPECT_TRUE(ads->showing().empty());
}

struct RewardCase {
    const char* name;
    double watch;       // seconds before the player acts
    bool use_back;      // Escape / B instead of a tap on the button
    const char* label;  // the button's label when the player acts
    const char* ending;
};

// The ending depends only on whether the 15 seconds ran out, not on how the player left: at 14.8 s
// a tap still gives "skipped", and from 15 s on both the button and Escape give "completed".
TEST_F(DesktopAdsTest, ARewardedAdvertReportsWhatThePlayerDid) {
    const RewardCase cases[] = {
        {"skip at once", 0.5, false, "Skip", "skipped"},
        {"skip with Escape", 3, true, "Skip", "skipped"},
        {"skip just before the end", 14.8, false, "Skip", "skipped"},
        {"watched to the end", 15.1, false, "Close", "completed"},
        {"watched, closed with Escape", 16, true, "Close", "completed"},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // SetUp() replaces the world but not the notes of the previous row.
        notes.clear();
        ready("Rewarded_Android");
        ads->show("Rewarded_Android", listener());
        world->step(frame);
        run_for(c.watch);
        EXPECT_EQ(ads->layout().button_label, c.label);
        if (c.watch < DesktopAds::reward_length)
            EXPECT_EQ(ads->layout().countdown.rfind("Reward in ", 0), 0u);
        else EXPECT_EQ(ads->layout().countdown, "Reward earned");
        if (c.use_back) ads->back();
        else tap_button();
        world->step(frame);
        EXPECT_FALSE(ads->covering());
        EXPECT_EQ(notes,
                  (std::vector<std::string>{"start Rewarded_Android",
                                            std::string("complete Rewarded_Android ") + c.ending}));
    }
}

TEST_F(DesktopAdsTest, TheRewardedCountdownRunsFifteenSeconds) {
    ready("reward-me");
    // Names a further rewarded placement. "reward-me" was never named this way, yet its countdown
    // below shows it runs as a rewarded advert.
    ads->set_rewarded("Bonus");
    EXPECT_TRUE(ads->rewarded("Bonus"));
    EXPECT_FALSE(ads->rewarded("Interstitial_Android"));
    ads->show("reward-me", listener());
    world->step(frame);
    // One frame in, 14.98 s remain and round up to 15. In the same way 9.98 reads 10 and the last
    // 0.08 reads 1.
    EXPECT_EQ(ads->layout().countdown, "Reward in 15");
    run_for(5);
    EXPECT_EQ(ads->layout().countdown, "Reward in 10");
    run_for(9.9);
    EXPECT_EQ(ads->layout().countdown, "Reward in 1");
    run_for(0.2);
    EXPECT_EQ(ads->layout().countdown, "Reward earned");
    // Nothing is reported until the player closes it.
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_TRUE(ads->covering());
}

TEST_F(DesktopAdsTest, TappingThePanelClicksAndKeepsTheAdvert) {
    ready("Rewarded_Android");
    ads->show("Rewarded_Android", listener());
    world->step(frame);
    tap(ads->layout().panel.center());
    // A press on the panel that ends on the button is neither a click nor a skip.
    ads->pointer_down(ads->layout().panel.center());
    // Press and release must land on the same target to count, so this pair adds no second click
    // and leaves the advert up.
    ads->pointer_up(ads->layout().button.center());
    world->step(frame);
    EXPECT_EQ(notes,
              (std::vector<std::string>{"start Rewarded_Android", "click Rewarded_Android"}));
    EXPECT_TRUE(ads->covering());
}

TEST_F(DesktopAdsTest, TheGameTimeStandsStillBehindTheAdvert) {
    ready("Interstitial_Android");
    const double before = world->time();
    ads->show("Interstitial_Android", listener());
    EXPECT_EQ(world->time_scale(), 0);
    run_for(6);
    // Six real seconds pass but the scaled time must not move at all, hence the exact comparison.
    EXPECT_EQ(world->time(), before);
    ads->back();
    // The scale is back as soon as back() returns, without waiting for a frame.
    EXPECT_EQ(world->time_scale(), 1);
    run_for(1);
    EXPECT_GT(world->time(), before + 0.9);
    // A scale the game had (slow motion) comes back; one it sets while the advert shows stays.
    ads->load("Interstitial_Android", {});
    run_for(0.4);
    world->set_time_scale(0.5f);
    ads->show("Interstitial_Android", listener());
    run_for(6);
    ads->back();
    EXPECT_EQ(world->time_scale(), 0.5f);
    ads->load("Interstitial_Android", {});
    run_for(0.4);
    ads->show("Interstitial_Android", listener());
    world->set_time_scale(0.25f);
    run_for(6);
    ads->back();
    // Closing must not overwrite the 0.25 set during the advert with the 0.5 from before it.
    EXPECT_EQ(world->time_scale(), 0.25f);
}

TEST_F(DesktopAdsTest, ShowBeforeLoadingOrTwiceFails) {
    ads->initialize("1234567", true);
    run_for(0.6);
    ads->show("Interstitial_Android", listener());
    EXPECT_FALSE(ads->covering());
    // The failure, like the other reports, arrives with the next frame and not inside show().
    world->step(frame);
    EXPECT_EQ(notes, (std::vector<std::string>{"show failed Interstitial_Android not_ready"}));
    ads->load("Interstitial_Android", {});
    run_for(0.4);
    ads->show("Interstitial_Android", listener());
    // The second call must fail without disturbing the advert already up, whose start is still
    // reported first.
    ads->show("Interstitial_Android", listener());
    world->step(frame);
    EXPECT_EQ(notes[1], "start Interstitial_Android");
    EXPECT_EQ(notes[2], "show failed Interstitial_Android already_showing");
    run_for(5.1);
    ads->back();
    world->step(frame);
    // Shown once, the advert must be loaded again.
    ads->show("Interstitial_Android", listener());
    world->step(frame);
    EXPECT_EQ(notes.back(), "show failed Interstitial_Android not_ready");
    EXPECT_FALSE(ads->covering());
}

}  // namespace
