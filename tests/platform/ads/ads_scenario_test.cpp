// The scenario lines that script the ad service (`ads PLACEMENT|init OUTCOME [FRAMES]`) and read
// what it was asked (`ad-calls`), and the messages for malformed ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "platform/ads/scripted_ads.h"

namespace {

using engine::ads::Completion;

class AdsScenario : public ::testing::Test {
protected:
    std::ostringstream out;
    // Declared after out because members are built in order and the runner is handed that stream.
    app::ScenarioRunner runner{{}, out};
    engine::ads::ScriptedAds& ads() { return *engine::ads::scripted_ads(runner.world()); }
    // Checks only that the runner accepted the line. An expect whose check fails still counts as
    // accepted and shows up in failed_checks() instead.
    void line(const std::string& text) { ASSERT_TRUE(runner.run_line(text, ++number)) << text; }
    // Each printed answer must be one line of JSON, as only the last line is parsed.
    nlohmann::json last_printed() {
        std::string all = out.str(), last;
        std::istringstream lines(all);
        for (std::string l; std::getline(lines, l);) last = l;
        return nlohmann::json::parse(last);
    }
    int number = 0;
};

// Outcomes wait until a call they fit arrives. "skipped" is queued before "load-failed" for the
// same placement, yet the first load takes "load-failed" and "skipped" waits for the show.
TEST_F(AdsScenario, ScriptedOutcomesAnswerTheGamesCallsInOrder) {
    line("ads init init-failed 2");
    line("ads init initialized");
    line("ads Rewarded_Android skipped 30");
    line("ads Rewarded_Android load-failed");
    line("ads \"init\" completed");  // a placement that happens to be called init
    std::vector<std::string> heard;
    auto& service = ads();
    service.initialize("1234567", true,
                       {{},
                        [&] { heard.push_back("init"); },
                        [&](auto, const std::string&) { heard.push_back("init failed"); }});
    // The first outcome was scripted to take 2 frames; those without a number arrive after a
    // single step.
    line("step 2");
    service.initialize("1234567", true, {{}, [&] { heard.push_back("init"); }, {}});
    line("step");
    service.load("Rewarded_Android", {{}, {}, [&](const std::string&, auto, const std::string&) {
                                          heard.push_back("load failed");
                                      }});
    line("step");
    // No load outcome is left for this placement, so the load succeeds by default.
    service.load("Rewarded_Android",
                 {{}, [&](const std::string&) { heard.push_back("loaded"); }, {}});
    line("step");
    service.show("Rewarded_Android",
                 {{}, {}, {}, {}, [&](const std::string&, Completion c) {
                      heard.push_back(std::string(engine::ads::completion_name(c)));
                  }});
    // One frame short of the scripted 30, so the show must not have reported its ending yet.
    line("step 29");
    EXPECT_EQ(heard, (std::vector<std::string>{"init failed", "init", "load failed", "loaded"}));
    line("step");
    EXPECT_EQ(heard.back(), "skipped");
    // The one left over is the quoted "init": quotes make it a placement name, so neither
    // initialize call used it.
    EXPECT_EQ(service.unused_outcomes(), 1u);
    line("ad-calls");
    nlohmann::json calls = last_printed()["value"];
    // Two initialisations, two loads and one show, kept in call order.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0]["text"], "initialize 1234567: init-failed");
    EXPECT_EQ(calls[2]["text"], "load Rewarded_Android: load-failed");
    EXPECT_EQ(calls[4]["text"], "show Rewarded_Android: skipped");
    line("expect ad-calls contains \"show Rewarded_Android: skipped\"");
    // No such advert was shown, so this check fails on purpose and is the single failure counted
    // below.
    line("expect ad-calls contains \"show Interstitial\"");
    EXPECT_EQ(runner.failed_checks(), 1);
}

TEST_F(AdsScenario, MalformedLinesSayWhatIsWrong) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A quoted outcome is refused although the bare word is valid, and each kind of target takes
    // only its own outcomes. The frame count is tried below and above its range and as a word.
    const Case cases[] = {
        {"ads", "usage: ads PLACEMENT|init OUTCOME [FRAMES]"},
        {"ads P", "usage: ads PLACEMENT|init OUTCOME [FRAMES]"},
        {"ads P loaded 3 4", "usage: ads PLACEMENT|init OUTCOME [FRAMES]"},
        {"ads P done", "ads: unknown outcome \"done\""},
        {"ads P \"loaded\"", "ads: unknown outcome \"loaded\""},
        {"ads P initialized", "an initialisation outcome goes with \"init\""},
        {"ads init loaded", "\"init\" takes initialized, init-failed or init-never"},
        {"ads P loaded 0", "frames must be from 1 to 1000000"},
        {"ads P loaded 2000000", "frames must be from 1 to 1000000"},
        {"ads P loaded soon", "frames must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(runner.run_line(c.line, 1));
        // Looks for the message inside the error, so any text around it does not matter.
        EXPECT_NE(runner.last_error().find(c.message), std::string::npos) << runner.last_error();
    }
    // A rejected line must not leave an outcome behind in the queue.
    EXPECT_EQ(ads().unused_outcomes(), 0u);
}

}  // namespace
