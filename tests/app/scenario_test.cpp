// The scenario runner: its exit statuses, its JSON lines and its messages for malformed lines.
#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario.h"

namespace {

struct Outcome {
    int status;
    std::vector<nlohmann::json> lines;
};

Outcome run(const std::string& script) {
    std::ostringstream out;
    int status;
    {
        app::ScenarioRunner runner({}, out);
        std::istringstream in(script);
        status = runner.run(in);
    }
    Outcome r{status, {}};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) r.lines.push_back(nlohmann::json::parse(line));
    return r;
}

TEST(ScenarioTest, QueriesPrintOneJsonObjectEach) {
    Outcome r = run(
        "load vitals_fixture\nstep 2\ntext HUD/Health\npref level\n"
        "get \"Level/Player Root/Player\" ARpoints\n");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0]["value"], "Health : 100");
    EXPECT_EQ(r.lines[0]["line"], 3);
    EXPECT_EQ(r.lines[1]["exists"], false);
    EXPECT_EQ(r.lines[2]["field"], "playercontroller.ARpoints");
    EXPECT_EQ(r.lines[2]["value"], 1000.0);
}

TEST(ScenarioTest, AFailedCheckIsReportedWithItsLineAndExitsOne) {
    Outcome r = run("load vitals_fixture\nstep\nexpect text HUD/Health eq \"Health : 99\"\n"
                "expect text HUD/Health contains Health\n");
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0]["line"], 3);
    EXPECT_EQ(r.lines[0]["check"], "failed");
    EXPECT_EQ(r.lines[0]["query"]["value"], "Health : 100");
}

struct Malformed {
    const char* script;
    int line;
    const char* message;
};

TEST(ScenarioTest, MalformedLinesStopWithTheLineAndAClearMessage) {
    const Malformed cases[] = {
        {"step x\n", 1, "frames must be a whole number"},
        {"seed 1\nfly away\n", 2, "unknown command \"fly\""},
        {"text \"HUD/Health\n", 1, "unclosed quote"},
        {"load nowhere\n", 1, "nowhere"},
        {"load vitals_fixture\nget Nobody hitpoints\n", 2, "no object at \"Nobody\""},
        {"load vitals_fixture\nget HUD/Health nofield\n", 2, "no field \"nofield\""},
        {"load vitals_fixture\nset \"Level/Player Root/Player\" hitpoints \"many\"\n", 2,
         "expected float"},
        {"expect pref a\n", 1, "missing comparison"},
        {"pref set int level 1.5\n", 1, "whole number"},
        {"load vitals_fixture\nset \"Level/Player Root/Player\" hitpoints 1e39\n", 2,
         "set playercontroller.hitpoints: 1e+39 is out of float range"},
        {"load test_range\nset \"Level/Player Root/Player/Camera/Weapon Root/arms@pistol\" "
         "genericShooter.projectilecount 2147483647\n",
         2, "set genericShooter.projectilecount: 2147483647 is outside the allowed range 1 to 64"},
    };
    for (const Malformed& c : cases) {
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        ASSERT_FALSE(r.lines.empty()) << c.script;
        EXPECT_EQ(r.lines.back()["line"], c.line) << c.script;
        std::string error = r.lines.back()["error"];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ScenarioTest, HandlersAndMessagesTakeTypedArguments) {
    Outcome r = run(
        "load vitals_fixture\nstep\n"
        "call \"Level/Player Root/Player\" playercontroller.Damage 100\n"
        "send \"Level/Player Root/Player/Camera\" Damage 50.5 up\n"
        "expect get \"Level/Player Root/Player\" ARpoints near 849.5\n"
        "send Level nothing required\nexpect log contains \"\\\"nothing\\\" has no receiver\"\n");
    EXPECT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back().dump());
}

}  // namespace
