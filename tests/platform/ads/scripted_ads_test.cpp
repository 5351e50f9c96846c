// The scripted ad service: each outcome's callbacks, their timing in frames, their order, the
// shared rules (show before load, a second show, load before initialisation) and the record of
// calls that tests and scenarios check.
#include "platform/ads/scripted_ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/install.h"
#include "support/test_world.h"

namespace {

using engine::ads::AdError;
using engine::ads::Completion;
using engine::ads::Outcome;
using engine::ads::ScriptedAds;

// Every callback as a line, with the frame it arrived in.
struct Recorder {
    // Must be set before the first callback arrives, because note() reads the frame count through
    // it; SetUp() sets it once the new world exists.
    engine::World* world = nullptr;
    std::vector<std::string> lines;
    std::vector<int64_t> frames;

    // Appends to both lists, so entry i of frames belongs to entry i of lines. A test that clears
    // only lines breaks this pairing and must not look up frames by line index afterwards.
    void note(std::string line) {
        lines.push_back(std::move(line));
        frames.push_back(world->frame_count());
    }
    engine::ads::InitListener init() {
        // The listeners capture this recorder's address, so it has to stay in place until the last
        // callback has run. That is why the fixture holds it as a member and resets it by
        // assignment.
        return {{},
                [this] { note("init complete"); },
                [this](AdError e, const std::string&) {
                    note("init failed " + std::string(engine::ads::error_name(e)));
                }};
    }
    engine::ads::LoadListener load() {
        // The leading empty member leaves the listener without an owner, so its callbacks are not
        // tied to the life of any object. The test about a vanished owner fills the owner in
        // itself.
        return {{},
                [this](const std::string& p) { note("loaded " + p); },
                [this](const std::string& p, AdError e, const std::string&) {
                    note("load failed " + p + " " + std::string(engine::ads::error_name(e)));
                }};
    }
    engine::ads::ShowListener show() {
        return {{},
                [this](const std::string& p, AdError e, const std::string&) {
                    note("show failed " + p + " " + std::string(engine::ads::error_name(e)));
                },
                [this](const std::string& p) { note("start " + p); },
                [this](const std::string& p) { note("click " + p); },
                [this](const std::string& p, Completion c) {
                    note("complete " + p + " " + std::string(engine::ads::completion_name(c)));
                }};
    }
};

class ScriptedAdsTest : public ::testing::Test {
protected:
    // Also called by hand from the outcome loop to get a fresh world in the middle of a test. The
    // service pointer is fetched again each time because it comes from the world that has just
    // been replaced.
    void SetUp() override {
        world = testing_support::quiet_world();
        rec = Recorder{};
        ads = engine::ads::scripted_ads(*world);
        ASSERT_NE(ads, nullptr);
        rec.world = world.get();
        world->step();
    }
    // Initialised, then the placement loaded, with the callbacks forgotten.
    void ready(const std::string& placement) {
        // Nothing is scripted here, so both calls take the default answer, which is success one
        // frame later. Hence one step after each call is enough.
        ads->initialize("1234567", true, rec.init());
        world->step();
        ads->load(placement, rec.load());
        world->step();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // run on with the callbacks not yet forgotten.
        ASSERT_TRUE(ads->loaded(placement));
        rec.lines.clear();
        rec.frames.clear();
    }

    std::unique_ptr<engine::World> world;
    ScriptedAds* ads = nullptr;
    Recorder rec;
};

TEST_F(ScriptedAdsTest, EveryWorldOfTheGameRunsTheScriptedService) {
    EXPECT_EQ(engine::ads::ad_service(*world), ads);
    EXPECT_TRUE(ads->is_supported());
    EXPECT_FALSE(ads->is_initialized());
}

// One scripted outcome, the exact callback lines it must produce and whether the service counts as
// initialised once everything has settled.
struct OutcomeCase {
    Outcome outcome;
    std::vector<std::string> lines;
    bool initialized;  // afterwards
};

TEST_F(ScriptedAdsTest, EachOutcomeGivesItsCallbacks) {
    // The three outcomes that never answer expect an empty list, and a failed show has no start
    // line. Only the failed and the unanswered initialisation leave the service uninitialised.
    const OutcomeCase cases[] = {
        {Outcome::initialized, {"init complete"}, true},
        {Outcome::init_failed, {"init failed internal"}, false},
        {Outcome::init_never, {}, false},
        {Outcome::loaded, {"loaded P"}, true},
        {Outcome::load_failed, {"load failed P no_fill"}, true},
        {Outcome::load_never, {}, true},
        {Outcome::show_failed, {"show failed P internal"}, true},
        {Outcome::skipped, {"start P", "complete P skipped"}, true},
        {Outcome::completed, {"start P", "complete P completed"}, true},
        {Outcome::unknown, {"start P", "complete P unknown"}, true},
        {Outcome::clicked, {"start P", "click P", "complete P completed"}, true},
        {Outcome::show_never, {}, true},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(std::string(engine::ads::outcome_name(c.outcome)));
        // Every case starts in a new world, so no call record, loaded placement or leftover
        // outcome of the case before can affect the counts checked below.
        SetUp();
        // The operation an outcome belongs to decides how far the service is prepared: a show
        // needs an initialised service and a loaded placement, a load only the initialisation, and
        // an initialisation needs nothing.
        std::string op(engine::ads::outcome_operation(c.outcome));
        if (op == "show") ready("P");
        else if (op == "load") {
            ads->initialize("1234567", false, rec.init());
            world->step();
            rec.lines.clear();
        }
        // Scripted only after the preparation, so that the calls made there do not use the outcome
        // up. Initialisation outcomes are scripted under "P" as well, and initialize() still takes
        // them although it names no placement.
        ads->script("P", c.outcome, 3);
        if (op == "initialize") ads->initialize("1234567", false, rec.init());
        else if (op == "load") ads->load("P", rec.load());
        else ads->show("P", rec.show());
        // Far more frames than the latency of 3, so an answer that ought never to come would have
        // had time to show itself.
        world->step_frames(50);
        EXPECT_EQ(rec.lines, c.lines);
        EXPECT_EQ(ads->is_initialized(), c.initialized);
        // Holds for the unanswered outcomes too: a call that never calls back still does not stay
        // pending.
        EXPECT_EQ(ads->pending(), 0u);
        EXPECT_EQ(ads->unused_outcomes(), 0u);
        EXPECT_EQ(ads->calls().back().answer, engine::ads::outcome_name(c.outcome));
    }
}

TEST_F(ScriptedAdsTest, OutcomeNamesReadBack) {
    for (Outcome o :
         {Outcome::initialized, Outcome::load_never, Outcome::clicked, Outcome::show_never}) {
        // Turning an outcome into its name and back must give the same outcome; a text that names
        // none gives an empty result, as the two checks below show.
        EXPECT_EQ(engine::ads::outcome_named(engine::ads::outcome_name(o)), o);
    }
    EXPECT_FALSE(engine::ads::outcome_named("complete"));
    EXPECT_FALSE(engine::ads::outcome_named(""));
}

TEST_F(ScriptedAdsTest, NoCallbackArrivesInsideTheCallThatAskedOrInTheSameFrame) {
    ads->initialize("1234567", true, rec.init());
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_FALSE(ads->is_initialized());
    // A call made from inside a callback is answered no sooner than the next frame.
    bool loaded_inside = false;
    engine::ads::InitListener chain = rec.init();
    // Replaces the recorder's callback with one that loads at once. If load() called back
    // directly, the last line would be "loaded P" and the flag would become true.
    chain.complete = [&] {
        rec.note("init complete");
        ads->load("P", rec.load());
        loaded_inside = !rec.lines.empty() && rec.lines.back() != "init complete";
    };
    // A second initialize() while the first is still pending is answered as well, so one step
    // yields two "init complete" lines.
    ads->initialize("1234567", true, chain);
    world->step();
    ASSERT_EQ(rec.lines, (std::vector<std::string>{"init complete", "init complete"}));
    EXPECT_FALSE(loaded_inside);
    const int64_t init_frame = rec.frames.back();
    world->step();
    ASSERT_EQ(rec.lines.size(), 3u);
    EXPECT_EQ(rec.lines[2], "loaded P");
    // The load was asked for while the callbacks of init_frame were running, and its latency
    // counts from that frame, so the answer belongs to the next one.
    EXPECT_EQ(rec.frames[2], init_frame + 1);
    // Refusals too come later, not from inside the call.
    ads->show("Q", rec.show());
    EXPECT_EQ(rec.lines.size(), 3u);
    world->step();
    EXPECT_EQ(rec.lines.back(), "show failed Q not_ready");
}

TEST_F(ScriptedAdsTest, LatencyCountsFramesFromTheCall) {
    ads->initialize("1234567", false, rec.init());
    world->step();
    ads->script("P", Outcome::loaded, 10);
    const int64_t asked = world->frame_count();
    ads->load("P", rec.load());
    world->step_frames(9);
    // The single line is still "init complete": after nine of the ten frames the load has not
    // answered.
    EXPECT_EQ(rec.lines.size(), 1u);
    world->step();
    ASSERT_EQ(rec.lines.size(), 2u);
    EXPECT_EQ(rec.frames[1], asked + 10);
    // A show starts the next frame and ends after its latency.
    ads->script("P", Outcome::completed, 6);
    // With latency 6 asked at frame n, the start arrives at n + 1 and the completion at n + 6, so
    // the latency is counted from the call and not from the start. The ten steps cover both.
    const int64_t shown = world->frame_count();
    ads->show("P", rec.show());
    world->step_frames(10);
    ASSERT_EQ(rec.lines.size(), 4u);
    EXPECT_EQ(rec.lines[2], "start P");
    EXPECT_EQ(rec.frames[2], shown + 1);
    EXPECT_EQ(rec.lines[3], "complete P completed");
    EXPECT_EQ(rec.frames[3], shown + 6);
}

TEST_F(ScriptedAdsTest, CallbacksComeInTheOrderAskedWithinAFrameAndByLatencyAcross) {
    ready("A");
    ads->load("B", rec.load());
    ads->load("C", rec.load());
    // A is asked for last and answers after two frames, while B and C answer after one, so its
    // line comes last. A placement that is already loaded may be loaded again.
    ads->script("A", Outcome::load_failed, 2);
    ads->load("A", rec.load());
    world->step_frames(3);
    EXPECT_EQ(rec.lines,
              (std::vector<std::string>{"loaded B", "loaded C", "load failed A no_fill"}));
    // Outcomes for one placement are used in the order scripted, other placements untouched.
    ads->script("B", Outcome::skipped);
    ads->script("B", Outcome::unknown);
    rec.lines.clear();
    ads->show("B", rec.show());
    world->step_frames(2);
    // The next outcome waiting for B belongs to a show, so this load passes over it and takes the
    // default success. The second load is needed because the first show used up the loaded ad.
    ads->load("B", rec.load());
    world->step();
    ads->show("B", rec.show());
    world->step_frames(2);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"start B", "complete B skipped", "loaded B",
                                                   "start B", "complete B unknown"}));
}

TEST_F(ScriptedAdsTest, ShowBeforeLoadTwiceOrAfterUseFailsWithItsKind) {
    // Before initialisation both calls are refused with not_initialized, whatever the placement,
    // and the refusals arrive in the order asked.
    ads->show("P", rec.show());
    ads->load("P", rec.load());
    world->step();
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"show failed P not_initialized",
                                                   "load failed P not_initialized"}));
    ads->initialize("1234567", true, rec.init());
    world->step();
    rec.lines.clear();
    ads->script("P", Outcome::completed, 20);
    // Not loaded yet: refused, and the scripted outcome waits for a show that is accepted.
    ads->show("P", rec.show());
    ads->load("P", rec.load());
    world->step();
    ads->show("P", rec.show());
    // Asked while the first show of P is in progress, so the error is already_showing. Once that
    // ad has ended, the same call gets not_ready instead.
    ads->show("P", rec.show());
    ads->show("", rec.show());
    world->step_frames(30);
    EXPECT_EQ(rec.lines,
              (std::vector<std::string>{"show failed P not_ready", "loaded P", "start P",
                                        "show failed P already_showing",
                                        "show failed  invalid_argument", "complete P completed"}));
    // The load was used up by the show.
    rec.lines.clear();
    ads->show("P", rec.show());
    world->step();
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"show failed P not_ready"}));
    // The single scripted outcome went to the one accepted show; none of the refused shows took
    // it.
    EXPECT_EQ(ads->unused_outcomes(), 0u);
}

TEST_F(ScriptedAdsTest, AShowThatNeverAnswersLeavesNothingOnScreen) {
    ready("P");
    ads->script("P", Outcome::show_never);
    ads->show("P", rec.show());
    world->step_frames(100);
    EXPECT_TRUE(rec.lines.empty());
    // If the placement still counted as showing, the show further down would be refused with
    // already_showing instead of starting.
    EXPECT_TRUE(ads->showing().empty());
    ads->load("P", rec.load());
    world->step();
    ads->show("P", rec.show());
    // One step is enough for an unscripted show, whose start and completion both arrive in the
    // next frame.
    world->step();
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"loaded P", "start P", "complete P completed"}));
}

TEST_F(ScriptedAdsTest, InitialisationAnswersEveryCallOnce) {
    // Goes to the first initialize() only. The second is refused for its argument, and the later
    // one without a listener succeeds by default, so a failure does not stop a new attempt.
    ads->script("", Outcome::init_failed);
    ads->initialize("1234567", true, rec.init());
    ads->initialize("", true, rec.init());
    world->step_frames(5);
    EXPECT_EQ(rec.lines,
              (std::vector<std::string>{"init failed internal", "init failed invalid_argument"}));
    EXPECT_FALSE(ads->is_initialized());
    ads->initialize("1234567", true);  // no listener
    world->step();
    EXPECT_TRUE(ads->is_initialized());
    ads->set_supported(false);
    ads->initialize("1234567", true, rec.init());
    world->step();
    EXPECT_EQ(rec.lines.back(), "init failed not_supported");
    // Losing support refuses new initialisations but does not undo the one that succeeded.
    EXPECT_TRUE(ads->is_initialized());
}

TEST_F(ScriptedAdsTest, RecordsEveryCallWithItsArgumentsAndTheMetadataInForce) {
    ads->initialize("1234567", true);
    // Set after initialize(), so the first record has no metadata while the load's record does:
    // each record keeps what was in force when its call was made.
    ads->set_metadata("gdpr", "consent", "true");
    world->step();
    ads->load("Interstitial_Android", rec.load());
    ads->show("Rewarded_Android", rec.show());
    world->step();
    const auto& calls = ads->calls();
    // Setting metadata is recorded as a call of its own, which makes four. Its id joins the
    // category and the key with a dot.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].operation, "initialize");
    EXPECT_EQ(calls[0].id, "1234567");
    EXPECT_TRUE(calls[0].test_mode);
    EXPECT_FALSE(calls[0].listener);
    EXPECT_TRUE(calls[0].metadata.empty());
    EXPECT_EQ(calls[1].operation, "metadata");
    EXPECT_EQ(calls[1].id, "gdpr.consent");
    EXPECT_EQ(calls[1].value, "true");
    EXPECT_EQ(calls[2].operation, "load");
    EXPECT_EQ(calls[2].id, "Interstitial_Android");
    EXPECT_EQ(calls[2].answer, "loaded");
    EXPECT_EQ(calls[2].metadata.at("gdpr").at("consent"), "true");
    // The record holds the frame of the call, not of the answer; one step has passed since.
    EXPECT_EQ(calls[2].frame, world->frame_count() - 1);
    EXPECT_EQ(calls[3].operation, "show");
    EXPECT_EQ(calls[3].answer, "not_ready");
    EXPECT_EQ(ads->calls_of("load").size(), 1u);
}

TEST_F(ScriptedAdsTest, AListenerWhoseOwnerIsGoneIsNotCalledButTheServiceStillSettles) {
    ads->initialize("1234567", true);
    world->step();
    engine::Entity* asker = world->create_object("Asker");
    engine::ads::LoadListener listener = rec.load();
    // Both owners have to be set before the object is destroyed, because the asker pointer must
    // not be used after that.
    listener.owner = *asker;
    ads->load("P", listener);
    engine::ads::ShowListener on_show = rec.show();
    on_show.owner = *asker;
    world->destroy_at_once(asker);
    world->step();
    EXPECT_TRUE(rec.lines.empty());
    // The missing owner silences only the callbacks. The load still takes effect, so the show
    // below is accepted and runs to its end.
    EXPECT_TRUE(ads->loaded("P"));
    ads->show("P", on_show);
    world->step_frames(3);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_TRUE(ads->showing().empty());
}

}  // namespace
