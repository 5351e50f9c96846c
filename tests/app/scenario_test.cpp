// The scenario runner: its exit statuses, its JSON lines and its messages for malformed lines.
#include "app/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/child_process.h"
#include "app/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// One script's result: the exit status the runner returned, and every line it printed, already
// parsed as JSON and kept in print order.
struct Outcome {
    int status;
    std::vector<nlohmann::json> lines;
};

// Runs a script in memory with default options. Each call builds its own runner, so no scene,
// store value or log carries over from one call to the next, and a script has to load what it
// needs.
Outcome run(const std::string& script) {
    std::ostringstream out;
    int status;
    {
        // The inner scope destroys the runner before the output is read, so the text parsed below
        // is complete; the status is declared outside it to survive.
        app::ScenarioRunner runner({}, out);
        std::istringstream in(script);
        status = runner.run(in);
    }
    Outcome r{status, {}};
    std::istringstream lines(out.str());
    // The parse is the throwing kind: a printed line that is not valid JSON raises an exception
    // here and fails the calling test, so every test that uses this helper also checks the output
    // format.
    for (std::string line; std::getline(lines, line);)
        r.lines.push_back(nlohmann::json::parse(line));
    return r;
}

TEST(ScenarioTest, QueriesPrintOneJsonObjectEach) {
    Outcome r =
        run("load vitals_fixture\nstep 2\ntext HUD/Health\npref level\n"
            "get \"Level/Player Root/Player\" ARpoints\n");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0]["value"], "Health : 100");
    EXPECT_EQ(r.lines[0]["line"], 3);
    // A key that was never stored is an ordinary answer with exists false, not an error, so the
    // status stays 0.
    EXPECT_EQ(r.lines[1]["exists"], false);
    // The script names the bare field ARpoints; the answer gives it with the component that owns
    // it.
    EXPECT_EQ(r.lines[2]["field"], "playercontroller.ARpoints");
    EXPECT_EQ(r.lines[2]["value"], 1000.0);
}

TEST(ScenarioTest, AFailedCheckIsReportedWithItsLineAndExitsOne) {
    Outcome r =
        run("load vitals_fixture\nstep\nexpect text HUD/Health eq \"Health : 99\"\n"
            "expect text HUD/Health contains Health\n");
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0]["line"], 3);
    EXPECT_EQ(r.lines[0]["check"], "failed");
    EXPECT_EQ(r.lines[0]["query"]["value"], "Health : 100");
}

// A script the runner must stop on, the script line it must name (counted from 1), and a piece of
// the message it must give. The message is matched as a substring, so wording around it may
// change.
struct Malformed {
    std::string script;
    int line;
    const char* message;
};

// A list nested `depth` deep: far past what the bounded reader accepts.
std::string deep_list(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A malformed line gives status 2, unlike a failed check, which gives 1.
TEST(ScenarioTest, MalformedLinesStopWithTheLineAndAClearMessage) {
    // Some rows sit on a boundary. 1e39 is a valid JSON number but lies above the largest float,
    // about 3.4e38, so it fails on the set and not on the parse. The nested lists must end in an
    // error message and not in exhausted stack. In "load #7" the hash belongs to a position, while
    // in "load # no position" it starts a comment and leaves load without its argument.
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
        // Values that start like JSON must be JSON.
        {"expect pref level eq [1,\n", 1, "not valid JSON"},
        {"expect pref level eq 1e999\n", 1, "not valid JSON"},
        {"expect pref level eq {\"a\":\n", 1, "not valid JSON"},
        {"load vitals_fixture\nactivate HUD [true\n", 2, "not valid JSON"},
        {"load vitals_fixture\nset \"Level/Player Root/Player\" hitpoints " + deep_list(300000) +
             "\n",
         2, "nesting"},
        {"expect pref level eq " + deep_list(300000) + "\n", 1, "nesting"},
        // Bytes that are not UTF-8 in what the error quotes.
        {"load vitals_fixture\nget HUD/Health \"\xff\xfe\"\n", 2, "no field"},
        {"load \"/nowhere/\xc3\"\n", 1, "scene"},
        {"\xff\n", 1, "unknown command"},
        {"expect pref level eq [\"\xff\"]\n", 1, "not valid JSON"},
        // Build-list positions, plain and quoted.
        {"load #7\n", 1, "no scene at build list position 7"},
        {"load \"#7\"\n", 1, "no scene at build list position 7"},
        {"load-async #7\n", 1, "no scene at build list position 7"},
        {"load #1x\n", 1, "whole number"},
        {"load # no position, a comment\n", 1, "usage: load"},
        {"load vitals_fixture\nstep 2 #3\n", 2, "frame time must be a number"},
        // The device in hand and the window's focus.
        {"device mouse\n", 1, "device: keyboard, gamepad or touch, got \"mouse\""},
        {"device \"touch\"\n", 1, "device: keyboard, gamepad or touch"},
        {"device touch now\n", 1, "too many words for \"device\""},
        {"focus away\n", 1, "usage: focus lost|gained"},
        {"focus\n", 1, "usage: focus lost|gained"},
    };
    for (const Malformed& c : cases) {
        // The label is cut to 80 characters because the nested-list scripts hold 600000 brackets
        // each and would flood a failure report.
        SCOPED_TRACE(c.script.substr(0, 80));
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, 2);
        // This must be an assertion that ends the test: calling back() on an empty vector below
        // would be undefined behaviour.
        ASSERT_FALSE(r.lines.empty());
        // The error is looked for in the last line, since a query earlier in a script may already
        // have printed its own.
        EXPECT_EQ(r.lines.back()["line"], c.line);
        // If the line has no "error" entry, the lookup yields null and the conversion to a string
        // throws, which also fails the test.
        std::string error = r.lines.back()["error"];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Both ways of reaching a handler lower the same field: 1000 - 100 from the call, then - 50.5 from
// the message, leaves 849.5. The message is sent to the camera with "up", so it has to climb to
// the player above it. A required message that nobody receives is only logged and leaves the
// status at 0.
TEST(ScenarioTest, HandlersAndMessagesTakeTypedArguments) {
    Outcome r = run(
        "load vitals_fixture\nstep\n"
        "call \"Level/Player Root/Player\" playercontroller.Damage 100\n"
        "send \"Level/Player Root/Player/Camera\" Damage 50.5 up\n"
        "expect get \"Level/Player Root/Player\" ARpoints near 849.5\n"
        "send Level nothing required\nexpect log contains \"\\\"nothing\\\" has no receiver\"\n");
    // The last printed line goes into the failure text; the guard avoids back() on an empty list
    // when nothing was printed.
    EXPECT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back().dump());
}

// A labelled script and the exit status it must give, for cases where the script's own expect
// lines do the detailed checking.
struct Runs {
    const char* what;
    std::string script;
    int status;
};

// Each script runs to its exit status.
template <size_t N>
void expect_statuses(const Runs (&cases)[N]) {
    // Expectations, not assertions, are used here, so one failing row does not hide the rows after
    // it.
    for (const Runs& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, c.status) << (r.lines.empty() ? "" : r.lines.back().dump());
    }
}

// Checks both readings of a hash. Directly before a digit, as in "#1", it names a build list
// position, counted from 0: "#0" is test_range and "#1" is vitals_fixture. "#tight" is a comment
// even without a space, while the hash in "a#b" stays part of the key.
TEST(ScenarioTest, CommentsStartOnlyAtAWordAndBuildListPositionsLoad) {
    // The background load is followed by three steps before its check, because the new scene is
    // not expected to be active right after the command. The last row expects 1, which shows that
    // a trailing comment does not swallow the check before it.
    const Runs cases[] = {
        {"plain position", "load #1\nexpect scene eq vitals_fixture\n", 0},
        {"quoted position", "load \"#1\"\nexpect scene eq vitals_fixture\n", 0},
        {"first position", "load #0 # the range\nexpect scene eq test_range\n", 0},
        {"background load by position", "load-async #1\nstep 3\nexpect scene eq vitals_fixture\n",
         0},
        {"comment lines",
         "# a comment\n   # an indented one\n#tight\nload vitals_fixture # trailing\n"
         "step 2\t# after a tab\nexpect text HUD/Health eq \"Health : 100\" # after a check\n",
         0},
        {"a hash inside a word or quotes is kept",
         "pref set int a#b 3\nexpect pref a#b eq 3\npref set int \"c # d\" 4\n"
         "expect pref \"c # d\" eq 4\n",
         0},
        {"a failing check after a comment still counts",
         "load vitals_fixture # first\nstep 2\nexpect text HUD/Health eq \"Health : 1\" # no\n", 1},
    };
    expect_statuses(cases);
}

// Losing focus must set both the time scale to 0 and the player's own pause flag. Regaining it
// must leave the pause alone, even five steps later, so that play does not restart without the
// player. The menu has no running level to pause and keeps a time scale of 1.
TEST(ScenarioTest, TheDeviceInHandAndTheWindowsFocusReachTheGame) {
    const Runs cases[] = {
        {"the device starts as keyboard and mouse and follows the command",
         "expect device eq keyboard\ndevice gamepad\nexpect device eq gamepad\ndevice touch\n"
         "expect device eq touch\n",
         0},
        {"focus lost pauses a running level, focus gained resumes nothing",
         "load vitals_fixture\nstep\nfocus lost\nexpect time-scale eq 0\n"
         "expect get \"Level/Player Root/Player\" playercontroller.pauza eq true\n"
         "focus gained\nstep 5\nexpect time-scale eq 0\n",
         0},
        {"focus lost on the menu changes nothing",
         "load menu\nstep\nfocus lost\nstep\nexpect time-scale eq 1\n", 0},
    };
    expect_statuses(cases);
}

TEST(ScenarioTest, BytesThatAreNotUtf8ArePrintedAsValidJson) {
    // A query whose key holds bad bytes runs and prints a line that reads back; the store
    // refuses such a key, and the log line quoting it prints as well.
    Outcome r = run("pref set int \"\xff\" 5\npref \"\xff\"\nlog\n");
    // The refused key does not count as a failed check or a malformed line, so the script still
    // ends with 0.
    EXPECT_EQ(r.status, 0);
    // One line comes from the pref query and one from log; the refused set prints nothing itself.
    // Reaching this point already shows that both lines are valid JSON, since the helper has
    // parsed them.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0]["exists"], false);
    EXPECT_TRUE(r.lines[0]["key"].is_string());
    EXPECT_TRUE(r.lines[1]["value"].is_array());
}

// A wrongly typed argument is reported as a failed check with status 1, not as a malformed line
// with status 2. The script line itself reads well; it is the handler that turns the value down.
TEST(ScenarioTest, AHandlerRefusingItsArgumentIsAFailedCheck) {
    const Runs cases[] = {
        {"text for a float", "call \"Level/Player Root/Player\" playercontroller.Damage \"many\"\n",
         1},
        {"an object for a float",
         "call \"Level/Player Root/Player\" playercontroller.Damage @HUD\n", 1},
        {"the right type", "call \"Level/Player Root/Player\" playercontroller.Damage 10.0\n", 0},
    };
    for (const Runs& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = run("load vitals_fixture\nstep\n" + c.script);
        EXPECT_EQ(r.status, c.status);
        // The accepted call has no failure report to inspect, so the remaining checks apply only
        // to the refused ones.
        if (c.status == 0) continue;
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0]["line"], 3);
        EXPECT_EQ(r.lines[0]["check"], "failed");
        EXPECT_EQ(r.lines[0]["call"], "playercontroller.Damage");
        EXPECT_EQ(r.lines[0]["expected"], "float");
    }
}

TEST(ScenarioTest, TheFreshStoreIsEmptyAndTheStartBlocksFillIt) {
    // A fresh store holds nothing, as a fresh install before anything ran.
    Outcome r = run("expect pref ad eq 0\nexpect pref audio eq 0\npref Yosa\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0]["exists"], false);
    // `prefs first-run` runs the product's start blocks: the level reads their values.
    r =
        run("prefs first-run\nload test_range\nstep\nexpect listener-volume eq 1\n"
            "expect get \"Level/Player Root/Player\" weaponselector.Weapons contains "
            "\"Level/Player Root/Player/Camera/Weapon Root/arms@PDR\"\n"
            "get \"Level/Player Root/Player\" weaponselector.Weapons\n"
            "load vitals_fixture\nstep\nexpect sensitivity HorizontalFreeLook eq 60\n"
            "expect sensitivity VerticalFreeLook eq 60\n");
    EXPECT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back().dump());
    ASSERT_EQ(r.lines.size(), 1u);
    const std::string root = "Level/Player Root/Player/Camera/Weapon Root/";
    // The order matters here: the list follows the first, second and third weapon slots, so a
    // loadout with the right weapons in the wrong places fails.
    EXPECT_EQ(r.lines[0]["value"][0], root + "arms@pistol");
    EXPECT_EQ(r.lines[0]["value"][1], root + "arms@smg");
    EXPECT_EQ(r.lines[0]["value"][2], root + "arms@PDR");
}

// 1e38 still fits a float but is far above the largest int, 2147483647, so the HUD has to clamp
// before it converts. The damage of 1.0 is lost in rounding at this size, so both numbers remain
// out of range when the text is written.
TEST(ScenarioTest, PointsSetPastTheIntRangeShowTheLargestNumber) {
    // Found by the scenario fuzz target: the HUD's number overflowed its int.
    Outcome r =
        run("load vitals_fixture\nstep\nset \"Level/Player Root/Player\" hitpoints 1e38\n"
            "set \"Level/Player Root/Player\" ARpoints 1e38\n"
            "send \"Level/Player Root/Player\" Damage 1.0\nstep\n"
            "expect text HUD/Health eq \"Health : 2147483647\"\n"
            "expect text HUD/Armor eq \"Armor  : 2147483647\"\n");
    EXPECT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back().dump());
}

// The runner is built here and not through the helper, because the test needs its own options and
// looks into the runner's world after the script has ended.
TEST(ScenarioTest, AnUntrustedRunKeepsItsStoreInMemoryAndItsFramesWithinBudget) {
    fs::path file =
        fs::temp_directory_path() / ("sixtyhunts-untrusted-" + std::to_string(::getpid()));
    std::ostringstream out;
    app::ScenarioOptions options;
    options.store_in_memory = true;
    app::ScenarioRunner runner(options, out);
    // With the store in memory there is nothing to put on disk, so no temporary folder may be
    // made.
    EXPECT_TRUE(runner.temp_folder().empty());
    runner.set_frame_budget(5);
    std::istringstream in(
        "load vitals_fixture\nstep 3\nstep 100\nstep\nclock\nprefs fresh\n"
        "pref set int level 4\nprefs " +
        file.string() + "\n");
    EXPECT_EQ(runner.run(in), 2);
    EXPECT_NE(runner.last_error().find("line 8: prefs FILE"), std::string::npos)
        << runner.last_error();
    EXPECT_EQ(runner.world().clock().frame_count, 5);
    EXPECT_EQ(runner.world().prefs().get_int("level"), 4);
    // Checked again because the script ran "prefs fresh" in between, which must also stay in
    // memory.
    EXPECT_TRUE(runner.temp_folder().empty());
    EXPECT_FALSE(fs::exists(file));
}

// ---- the real executable ------------------------------------------------------------------

using testing_support::Child;
using testing_support::Ended;
using testing_support::run_binary;

// Runs the real executable with its temporary and data folders redirected into one folder per test
// process, so whatever it leaves behind can be counted and the user's own files are not involved.
class SimCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sixtyhunts-simcmd-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, since a stray entry would
        // upset the counts.
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "data");
        // TMPDIR has to stay the first entry: the fallback test replaces it by index.
        env = {"TMPDIR=" + (dir / "tmp").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
               "SDL_AUDIODRIVER=dummy", "SIXTYHUNTS_PREFS"};
    }
    void TearDown() override { fs::remove_all(dir); }
    // Counts only the direct entries of the temporary folder, so one runner's folder counts as one
    // however much it holds.
    size_t left_in_tmp() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "tmp")) ++n;
        return n;
    }
    fs::path dir;
    std::vector<std::string> env;
};

// Covers the three statuses through the real process, with the script passed as input because no
// file is named. The folder must be gone after failed and malformed scripts as well as after good
// ones.
TEST_F(SimCommand, ExitStatusesAndNoTemporaryFolderLeftBehind) {
    struct Case {
        const char* what;
        std::string input;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"every check holds",
         "load vitals_fixture\nstep 2\nexpect text HUD/Health eq "
         "\"Health : 100\"\n",
         0, ""},
        {"a failed check", "expect pref level eq 3\n", 1, "\"check\":\"failed\""},
        {"a malformed line", "seed 1\nfly\n", 2, "line 2: unknown command"},
        {"a bad value", "expect pref level eq [1,\n", 2, "not valid JSON"},
        {"bad bytes", "pref \"\xff\"\nget \xfe x\n", 2, "no object at"},
        {"a refused handler argument",
         "load vitals_fixture\ncall \"Level/Player Root/Player\" playercontroller.Damage "
         "\"x\"\n",
         1, "\"expected\":\"float\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ended e = run_binary({"sim"}, env, c.input);
        EXPECT_EQ(e.status, c.status) << e.output;
        EXPECT_NE(e.output.find(c.says), std::string::npos) << e.output;
        EXPECT_EQ(left_in_tmp(), 0u);
    }
}

// The folder exists and the file does not, yet both must give the same message and status 2. The
// folder needs its own case because on some systems opening one for reading succeeds.
TEST_F(SimCommand, AFolderOrAMissingFileIsNotAScenario) {
    for (const fs::path& p : {dir, dir / "missing.sim"}) {
        Ended e = run_binary({"sim", p.string()}, env);
        EXPECT_EQ(e.status, 2) << e.output;
        EXPECT_NE(e.output.find("cannot read"), std::string::npos) << e.output;
    }
}

TEST_F(SimCommand, AnUnusableTmpdirFallsBackToTmp) {
    std::ofstream(dir / "a-file") << "x";
    // Neither value can hold a new folder: the first does not exist and the second is a plain
    // file.
    for (const std::string& tmpdir : {(dir / "nowhere").string(), (dir / "a-file").string()}) {
        SCOPED_TRACE(tmpdir);
        std::vector<std::string> changed = env;
        changed[0] = "TMPDIR=" + tmpdir;
        Ended e = run_binary({"sim"}, changed, "pref set int level 2\nexpect pref level eq 2\n");
        EXPECT_EQ(e.status, 0) << e.output;
        EXPECT_EQ(e.signal, 0);
        // The demo makes a temporary store too, so it has to survive the same bad setting.
        e = run_binary({"demo"}, changed);
        EXPECT_EQ(e.status, 0) << e.output;
        EXPECT_NE(e.output.find("a killing blow"), std::string::npos) << e.output;
    }
}

// A signal ends a process without running destructors unless the program handles it, so this
// cleanup needs its own test beside the normal exits.
TEST_F(SimCommand, AStopSignalRemovesTheTemporaryFolder) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Child child({"sim"}, env);
        ASSERT_TRUE(child.started());
        // Once the first query has answered, the runner and its folder exist.
        child.write("load vitals_fixture\nscene\n");
        std::string line;
        // The loop also ends when no further line can be read, so a child that dies early fails
        // the count below and does not hang the test.
        while (child.read_line(line) && line.find("\"query\":\"scene\"") == std::string::npos) {
        }
        EXPECT_EQ(left_in_tmp(), 1u);
        // A long step is under way (or about to start) when the signal comes.
        child.write("step 100000000\n");
        child.send(signal);
        Ended e = child.wait();
        // The child must still be reported as ended by the signal itself, not as a normal exit, so
        // the caller can see why it stopped.
        EXPECT_EQ(e.signal, signal) << e.output;
        EXPECT_EQ(left_in_tmp(), 0u);
    }
}

// Candidates are tried in the order given. The first two cannot hold a folder, so the third must
// be used; without the third, construction must throw.
TEST(TempFolderTest, FallsBackInOrderAndSaysWhenNothingWorks) {
    fs::path base = fs::temp_directory_path() / ("sixtyhunts-tf-" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::ofstream(base / "file") << "x";
    // Kept outside the scope so the path can still be checked once the object has removed its
    // folder.
    fs::path made;
    {
        app::TempFolder folder("t-", {base / "missing", base / "file", base});
        made = folder.path();
        EXPECT_EQ(made.parent_path(), base);
        EXPECT_TRUE(fs::is_directory(made));
        // A file inside makes the removal prove that it is recursive, as deleting only an empty
        // folder would fail here.
        std::ofstream(made / "inside") << "y";
    }
    EXPECT_FALSE(fs::exists(made));
    try {
        app::TempFolder folder("t-", {base / "missing", base / "file"});
        ADD_FAILURE() << "made " << folder.path();
    } catch (const app::TempFolderError& e) {
        // The message has to name each candidate that was tried, so a user can see which setting
        // to correct.
        std::string what = e.what();
        EXPECT_NE(what.find("no temporary folder"), std::string::npos) << what;
        EXPECT_NE(what.find((base / "missing").string()), std::string::npos) << what;
        EXPECT_NE(what.find((base / "file").string()), std::string::npos) << what;
    }
    fs::remove_all(base);
}

}  // namespace
