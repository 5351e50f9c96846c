// The cross-promotion banner through the real loop: rotation times, visits that carry on, the
// dismissal keys, the store links, the reset of old state and the back key.
#include "menus/banner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menus/pref_keys.h"
#include "platform/app/app_services.h"
#include "platform/core/json_text.h"
#include "support/test_world.h"

namespace {

using game::Poutac;

// A menu visit is a fresh load of the same small scene in one world. The preferences live on
// between visits, and they carry the rotation index and the dismissals from one visit to the next.
struct BannerWorld {
    std::unique_ptr<engine::World> world = testing_support::quiet_world();

    // With the marker set, a visit keeps the stored state that a test prepares. Tests of the very
    // first start put it back to 0.
    BannerWorld() { world->prefs().set_int(game::pref::banner_reset, 1); }

    // Three banners under "Menu/Banner", the ids given (the settings' when none).
    void visit(
        const std::string& fields = R"("ID_hry": ["com.a.zero", "com.a.one", "com.a.two"])") {
        // Entry n of the list is the child Bn, which lets shown() turn an active child back into
        // an index. The comma is added only when there are fields to follow it, so an empty
        // argument still gives valid JSON.
        world->load_scene_json_now(engine::parse_json_text(R"({"objects": [
            {"name": "Menu", "children": [{"name": "Banner", "components": [
              {"class": "Poutac", "fields": {"poutac": ["Menu/Banner/B0", "Menu/Banner/B1",
               "Menu/Banner/B2"])" + (fields.empty() ? "" : ", " + fields) +
                                                           R"(}}], "children": [
              {"name": "B0"}, {"name": "B1"}, {"name": "B2"}]}]}]})"),
                                   "banner_inline.json", "banner_inline");
    }
    void seconds(float s) { world->step_frames(static_cast<int>(std::lround(s * 60))); }
    engine::Entity* banner() const { return world->find_path("Menu/Banner"); }
    Poutac& poutac() const { return *banner()->find_component<Poutac>(); }
    // The banner on screen, -1 for none (or the whole banner hidden).
    int shown() const {
        // Hiding the whole banner leaves its children's own flags as they are, so the parent has
        // to be asked first.
        if (!banner()->active_in_tree()) return -1;
        int found = -1;
        for (int n = 0; n < 3; ++n) {
            if (world->find_path("Menu/Banner/B" + std::to_string(n))->active_self()) {
                // The -2 matches no banner index, so two banners at once fail a comparison with an
                // expected index.
                if (found != -1) return -2;  // two at once
                found = n;
            }
        }
        return found;
    }
    int pref(std::string_view key) const { return world->prefs().get_int(key); }
};

TEST(Banner, RotatesEverySixSecondsAndTheNextVisitCarriesOn) {
    BannerWorld w;
    w.world->prefs().set_int(game::pref::banner_reset, 0);  // first start ever
    w.visit();
    EXPECT_TRUE(w.poutac().reset);
    w.seconds(0.1f);
    EXPECT_EQ(w.shown(), -1);
    // The waits add up to looks at 0.3, 6.1, 6.3, 12.1, 12.3 and 18.3 seconds, close around each
    // change. The first banner appears between 0.1 and 0.3 seconds and the others follow six
    // seconds apart.
    const std::vector<std::pair<float, int>> timeline = {{0.2f, 0}, {5.8f, 0}, {0.2f, 1},
                                                         {5.8f, 1}, {0.2f, 2}, {6.0f, 0}};
    for (auto [wait, banner] : timeline) {
        w.seconds(wait);
        EXPECT_EQ(w.shown(), banner) << "at " << w.world->time();
        // The index is stored with each change and not when the menu is left, so a visit cut short
        // loses nothing.
        EXPECT_EQ(w.pref(game::pref::banner_index), banner);
    }
    EXPECT_EQ(w.pref(game::pref::banner_shown), 1);
    // The next visit shows the one after the last shown, and steps the counter.
    w.visit();
    EXPECT_FALSE(w.poutac().reset);
    w.seconds(0.3f);
    // Banner 0 was on screen last, so this visit opens with 1.
    EXPECT_EQ(w.shown(), 1);
    EXPECT_EQ(w.pref(game::pref::banner_counter), 1);
}

TEST(Banner, DismissedBannerIsSkippedInRotationAndAtStart) {
    BannerWorld w;
    w.world->prefs().set_int(game::banner_dismissed_key(1), 1);
    w.visit();
    w.seconds(0.3f);
    std::vector<int> seen{w.shown()};
    for (int i = 0; i < 3; ++i) {
        w.seconds(6);
        seen.push_back(w.shown());
    }
    // Banner 1 is stepped over within the same turn, so 2 follows six seconds after 0 and no turn
    // is left blank.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 0, 2}));
    // A visit whose next index is 1 shows 2.
    w.world->prefs().set_int(game::pref::banner_index, 0);
    w.visit();
    w.seconds(0.3f);
    EXPECT_EQ(w.shown(), 2);
}

TEST(Banner, TapOpensTheStorePageDismissesAndHides) {
    struct Case {
        const char* fields;
        const char* link;
    };
    const Case cases[] = {
        {R"("ID_hry": ["com.a.zero", "com.a.one", "com.a.two"])", "market://details?id=com.a.two"},
        {R"("ID_hry": ["com.a.zero", "com.a.one", "com.a.two"], "tizen": true)",
         "tizenstore://ProductDetail/com.a.two"},
        // No ids in the scene: the promoted games of content/ads.json, in order.
        {"", "market://details?id=com.orvel.monstertrucks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        BannerWorld w;
        // The two stored values together say that banner 1 was the last one shown, so the visit
        // opens with 2 and the tap concerns the third id of the list.
        w.world->prefs().set_int(game::pref::banner_shown, 1);
        w.world->prefs().set_int(game::pref::banner_index, 1);
        w.visit(c.fields);
        w.seconds(0.3f);
        ASSERT_EQ(w.shown(), 2);
        w.poutac().Odkliknuto();
        w.poutac().Odkliknuto();  // a second tap before it goes away
        // The single link for two taps shows that the second one was ignored while the banner was
        // on its way out.
        EXPECT_EQ(engine::app::recorded_urls(*w.world), std::vector<std::string>{c.link});
        EXPECT_EQ(w.pref(game::banner_dismissed_key(2)), 1);
        // The looks at 0.9 and 1.1 seconds enclose the one-second delay between the tap and the
        // hiding.
        w.seconds(0.9f);
        EXPECT_TRUE(w.banner()->active_self());
        w.seconds(0.2f);
        EXPECT_FALSE(w.banner()->active_self());
        // Hidden for the rest of the visit; never shown again on the next.
        w.seconds(20);
        EXPECT_FALSE(w.banner()->active_self());
        w.visit();
        // Four turns take the two remaining banners round twice. The second check also rules out a
        // blank turn and two banners at once.
        for (int i = 0; i < 4; ++i) {
            w.seconds(6);
            EXPECT_NE(w.shown(), 2);
            EXPECT_GE(w.shown(), 0);
        }
    }
}

TEST(Banner, AllDismissedHidesAtEveryStart) {
    BannerWorld w;
    for (int n = 0; n < 3; ++n) w.world->prefs().set_int(game::banner_dismissed_key(n), 1);
    for (int visit = 0; visit < 2; ++visit) {
        // The log is emptied so that the message found below must come from this visit.
        w.world->log().clear();
        w.visit();
        w.seconds(7);
        EXPECT_FALSE(w.banner()->active_self());
        EXPECT_TRUE(w.world->log().contains("vypnuto"));
    }
}

TEST(Banner, MissingResetMarkerForgetsOldDismissalsOnce) {
    BannerWorld w;
    w.world->prefs().set_int(game::pref::banner_reset, 0);
    // Old state of every kind is set up: all dismissals, an index and the shown flag. With the
    // dismissals still in force the banner would hide itself.
    for (int n = 0; n < 3; ++n) w.world->prefs().set_int(game::banner_dismissed_key(n), 1);
    w.world->prefs().set_int(game::pref::banner_index, 2);
    w.world->prefs().set_int(game::pref::banner_shown, 1);
    w.visit();
    EXPECT_EQ(w.pref(game::pref::banner_reset), 1);
    EXPECT_EQ(w.pref(game::banner_dismissed_key(1)), 0);
    w.seconds(0.3f);
    // Banner 0 appears although its dismissal had been stored, and the rotation starts from the
    // beginning.
    EXPECT_EQ(w.shown(), 0);
    EXPECT_EQ(w.pref(game::pref::banner_index), 0);
}

TEST(Banner, StoredIndexBeyondTheListWraps) {
    BannerWorld w;
    w.world->prefs().set_int(game::pref::banner_shown, 1);
    w.world->prefs().set_int(game::pref::banner_index, 7);
    w.visit();
    w.seconds(0.3f);
    // The step from 7 gives 8, which is past the end and so starts again at 0. Taking a remainder
    // would give 2 instead.
    EXPECT_EQ(w.shown(), 0);
}

TEST(Banner, BackKeyRotatesAtOnceAndRestartsThePeriod) {
    BannerWorld w;
    w.visit();
    w.seconds(3);
    ASSERT_EQ(w.shown(), 0);
    w.world->input().press_key("Escape");
    w.seconds(1.0f / 60);
    EXPECT_EQ(w.shown(), 1);
    // The old period would have ended about 3.2 seconds after the key press. Banner 1 is still
    // there after 5.8, so the press started a new six seconds.
    w.seconds(5.8f);
    EXPECT_EQ(w.shown(), 1);
    w.seconds(0.3f);
    EXPECT_EQ(w.shown(), 2);
    // Pressed before the first show: one banner, one rotation.
    w.visit();
    w.world->input().press_key("Escape");
    w.seconds(1);
    EXPECT_GE(w.shown(), 0);
    int first = w.shown();
    // The looks at 5.8 and 6.2 seconds show one period running; a second one started by the early
    // key press would change the banner in between.
    w.seconds(4.8f);
    EXPECT_EQ(w.shown(), first);
    w.seconds(0.4f);
    EXPECT_NE(w.shown(), first);
}

TEST(Banner, SwitchedOffStopsRotatingAndBackOnPicksUp) {
    BannerWorld w;
    w.visit();
    w.seconds(1);
    w.banner()->set_active(false);
    // Twelve seconds are two full periods, yet the stored index does not move while the banner is
    // off.
    w.seconds(12);
    EXPECT_EQ(w.pref(game::pref::banner_index), 0);
    w.banner()->set_active(true);
    // The missed turns are not made up: one period after the return the banner has moved on by
    // one.
    w.seconds(6.1f);
    EXPECT_EQ(w.shown(), 1);
}

TEST(Banner, UnsetEntriesAreSkippedAndAnAllUnsetListHides) {
    BannerWorld w;
    // The scene is written out here because visit() always lists three real banners.
    w.world->load_scene_json_now(engine::parse_json_text(R"({"objects": [
        {"name": "Menu", "children": [{"name": "Banner", "components": [
          {"class": "Poutac", "fields": {"poutac": [null, null]}}]}]}]})"),
                                 "banner_unset.json", "banner_unset");
    w.seconds(7);
    EXPECT_FALSE(w.banner()->active_self());
}

TEST(Banner, AmazonBuildStaysInert) {
    BannerWorld w;
    // The marker is left at 0 so that a reset would show: an active banner sets it to 1 at the
    // start of a visit, and this build must leave it alone.
    w.world->prefs().set_int(game::pref::banner_reset, 0);
    w.visit(R"("amazon": true)");
    w.seconds(7);
    EXPECT_EQ(w.pref(game::pref::banner_reset), 0);
    w.poutac().Odkliknuto();
    EXPECT_TRUE(engine::app::recorded_urls(*w.world).empty());
}

}  // namespace
