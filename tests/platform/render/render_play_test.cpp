// The `play` command as a user runs it: a screenshot of the fixture scene through the offscreen
// driver and once under Xvfb as a real X window, and clear messages instead of crashes when the
// scene, the display or the arguments are bad.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test starts the built binary through a shell and judges it by its exit code and by stdout
// and stderr merged into one string. The fixture makes a scratch folder named after the process id
// and points the data directory and the preferences file into it, so runs leave the user's own
// files alone. A test adds the video driver and arguments, then checks the text or the picture
// left in that folder, which goes away in teardown. Machines without an OpenGL context or Xvfb
// skip the tests that check for this.
struct PlayRun {
    // Stays -1 when the command could not be started or was ended by a signal, which matches none
    // of the codes the tests expect (0, 1 or 2).
    int code = -1;
    std::string output;
};

// The shell parses both strings: `env` is a row of NAME=value words in front of the command, so a
// value holding a space would have to come already quoted.
PlayRun run(const std::string& env, const std::string& args) {
    std::string cmd = env + " " + SIXTYHUNTS_BINARY + " play " + args + " 2>&1";
    PlayRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    // pclose returns a wait status, not the exit code. A crash by signal has no exit code and is
    // reported as -1.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class PlayCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sixtyhunts-play-" + std::to_string(::getpid()));
        fs::create_directories(dir / "data");
        env = "XDG_DATA_HOME=" + (dir / "data").string() + " SDL_AUDIODRIVER=dummy";
        prefs = " --prefs " + (dir / "prefs.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string env;
    std::string prefs;
};

// A PNG starts with a non-letter byte and then the letters PNG, so bytes 1 to 3 are compared. The
// count check fails files shorter than four bytes.
bool looks_like_png(const fs::path& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    unsigned char sig[4] = {};
    size_t n = std::fread(sig, 1, 4, f);
    std::fclose(f);
    return n == 4 && sig[1] == 'P' && sig[2] == 'N' && sig[3] == 'G';
}

TEST_F(PlayCommand, ScreenshotOfTheFixtureScene) {
    fs::path shot = dir / "fixture.png";
    PlayRun r = run(env + " SDL_VIDEODRIVER=offscreen",
                    "--scene render_fixture --screenshot " + shot.string() +
                        " --frames 3 --width 320 --height 200" + prefs);
    // Only this one message skips; a failure for another reason falls through to the assertion
    // below.
    if (r.code != 0 && r.output.find("no OpenGL context") != std::string::npos)
        GTEST_SKIP() << r.output;
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(looks_like_png(shot));
    EXPECT_GT(fs::file_size(shot), 500u);
}

TEST_F(PlayCommand, UnderXvfbAsARealWindow) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb picks a free display and prints its number once it is ready; the shell prints the
    // server's process id first.
    FILE* p = popen(
        "Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>/dev/null & echo pid $!; wait",
        "r");
    ASSERT_TRUE(p);
    int pid = 0, display = -1;
    char line[64];
    // The two lines are told apart by the "pid" prefix, so their order does not matter. If Xvfb
    // dies early, the shell's `wait` returns, the pipe ends and `display` stays -1.
    while ((pid == 0 || display < 0) && std::fgets(line, sizeof line, p)) {
        if (std::sscanf(line, "pid %d", &pid) == 1) continue;
        std::sscanf(line, "%d", &display);
    }
    ASSERT_GT(pid, 0);
    ASSERT_GE(display, 0);
    fs::path shot = dir / "xvfb.png";
    PlayRun r = run(env + " SDL_VIDEODRIVER=x11 DISPLAY=:" + std::to_string(display),
                    "--scene render_fixture --screenshot " + shot.string() +
                        " --frames 2 --width 400 --height 300" + prefs);
    // The server is stopped before the result is asserted, so a failed run does not leave it
    // behind. It must also come before pclose, which waits for the shell, which in turn waits for
    // Xvfb.
    kill(pid, SIGTERM);
    pclose(p);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(looks_like_png(shot));
}

TEST_F(PlayCommand, BadInputGivesAMessageNotACrash) {
    struct Case {
        const char* what;
        std::string env;
        std::string args;
        int code;
        const char* says;
    };
    // Wrong arguments end with code 2, while a scene, display or object that cannot be used ends
    // with 1.
    const Case cases[] = {
        {"unknown scene", " SDL_VIDEODRIVER=offscreen", "--scene no_such_scene --frames 1", 1,
         "no_such_scene"},
        {"no display", " SDL_VIDEODRIVER=x11 DISPLAY=:999", "--scene render_fixture --frames 1", 1,
         "no display"},
        {"unknown option", "", "--bogus", 2, "unknown option --bogus"},
        {"quality out of range", "", "--quality 9", 2, "--quality"},
        {"scene name leaving its folder", " SDL_VIDEODRIVER=offscreen",
         "--scene ../assets --frames 1", 1, "bad scene name"},
        {"call without a screenshot", "", "--call 1 Camera open", 2, "--call needs --screenshot"},
        {"call missing its handler", "", "--call 1 Camera", 2, "--call needs a handler"},
        {"call to no such object", " SDL_VIDEODRIVER=offscreen",
         "--scene render_fixture --screenshot /dev/null --call 0 Nobody open", 1,
         "no object \"Nobody\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayRun r = run(env + c.env, c.args + prefs);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST_F(PlayCommand, NoAudioDeviceRunsSilent) {
    fs::path shot = dir / "silent.png";
    // The environment is built afresh because the fixture's names the dummy audio driver, and this
    // test needs one that cannot be opened.
    PlayRun r = run("XDG_DATA_HOME=" + (dir / "data").string() +
                        " SDL_AUDIODRIVER=no_such_driver SDL_VIDEODRIVER=offscreen",
                    "--scene render_fixture --screenshot " + shot.string() +
                        " --frames 1 --width 160 --height 120" + prefs);
    if (r.code != 0 && r.output.find("no OpenGL context") != std::string::npos)
        GTEST_SKIP() << r.output;
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("running without sound"), std::string::npos) << r.output;
    EXPECT_TRUE(looks_like_png(shot));
}

}  // namespace
