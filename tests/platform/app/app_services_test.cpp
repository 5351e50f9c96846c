// The application services: the identifier and its settings file, the address requests with
// their log lines, refusals and failures, and quitting at the end of the frame.
#include "platform/app/app_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/scenario.h"
#include "app/temp_folder.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using namespace engine::app;

// Casting to a reference throws std::bad_cast if the world has another opener, so call this only
// while the recording one is in place.
RecordingUrlOpener& recorder(World& world) {
    return dynamic_cast<RecordingUrlOpener&>(world.system<AppServices>()->opener());
}

TEST(AppServices, EveryAddressIsLoggedAndRecordedHeadless) {
    auto world = testing_support::quiet_world();
    const std::string id = application_id(*world);
    EXPECT_EQ(id, "com.orvel.sixtyhunts");
    const std::string rate = "market://details?id=" + id;
    EXPECT_TRUE(open_url(*world, rate));
    EXPECT_TRUE(open_url(*world, "https://example.org/sixty hunts?a=1&b='2'"));
    EXPECT_TRUE(open_url(*world, "tizenstore://ProductDetail/" + id));
    // The same address again is another request.
    EXPECT_TRUE(open_url(*world, rate));
    // The record keeps the order of the requests and their duplicates, and holds each address
    // exactly as given, with its space and quotes unescaped.
    EXPECT_EQ(recorded_urls(*world),
              (std::vector<std::string>{rate, "https://example.org/sixty hunts?a=1&b='2'",
                                        "tizenstore://ProductDetail/" + id, rate}));
    EXPECT_TRUE(world->log().contains("open url: " + rate));
    EXPECT_TRUE(world->log().contains("open url: tizenstore://ProductDetail/" + id));
    size_t lines = 0;
    // The prefix with its colon counts accepted requests only; refusals and failures begin with
    // "open url refused" and "open url failed".
    for (const LogEntry& e : world->log().entries()) lines += e.text.starts_with("open url: ");
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(world->log().count(LogLevel::warning), 0u);
}

TEST(AppServices, EmptyAddressesAndControlCharactersAreRefused) {
    auto world = testing_support::quiet_world();
    // Each case pairs an address with text its warning must contain. Control characters appear
    // there as \x and two hex digits, so a line break in an address cannot split the log line. The
    // third address gives its length, 23, because a plain literal would end at the embedded zero
    // byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", "open url refused: the address is empty"},
        {"https://example.org/\nrm -rf ~", "\"https://example.org/\\x0arm -rf ~\" holds a control"},
        {std::string("market://details?id=a\0b", 23), "id=a\\x00b\" holds a control character"},
        {"http://a\x7f", "\"http://a\\x7f\" holds a control character"},
        {"\thttp://a", "\"\\x09http://a\""},
    };
    for (const auto& [url, line] : cases) {
        // Clearing first makes the text and the count of one below belong to this address alone.
        world->log().clear();
        EXPECT_FALSE(open_url(*world, url));
        EXPECT_TRUE(world->log().contains(line)) << line;
        EXPECT_EQ(world->log().count(LogLevel::warning), 1u) << line;
    }
    // A refused address is stopped before it reaches the opener, so nothing is recorded.
    EXPECT_TRUE(recorded_urls(*world).empty());
}

TEST(AppServices, AnAddressThatCannotBeOpenedIsLoggedAndTheGameGoesOn) {
    auto world = testing_support::quiet_world();
    recorder(*world).fail_with("no browser");
    EXPECT_FALSE(open_url(*world, "https://example.org/"));
    EXPECT_TRUE(world->log().contains("open url failed: https://example.org/: no browser"));
    world->step_frames(3);
    EXPECT_EQ(world->frame_count(), 3);
    recorder(*world).fail_with("");
    EXPECT_TRUE(open_url(*world, "https://example.org/"));
    // Both attempts are in the record: the opener notes an address even when it then reports a
    // failure.
    EXPECT_EQ(recorded_urls(*world).size(), 2u);
}

// Only the phone's store app opens store links; the desktop's opener leaves them alone (no
// browser is started for them, and this test starts none).
TEST(AppServices, TheDesktopOpenerOpensNoStoreLinks) {
    auto opener = make_system_url_opener();
    std::string error;
    // not_here is a result of its own, apart from a failure: below, open_url returns false for it
    // but logs no warning.
    EXPECT_EQ(opener->open("market://details?id=com.orvel.sixtyhunts", error),
              OpenResult::not_here);
    EXPECT_EQ(opener->open("market://search?q=pub:Orvel", error), OpenResult::not_here);
    EXPECT_EQ(opener->open("tizenstore://ProductDetail/com.orvel.sixtyhunts", error),
              OpenResult::not_here);

    auto world = testing_support::quiet_world();
    use_system_url_opener(*world);
    EXPECT_FALSE(open_url(*world, "market://details?id=x.y"));
    EXPECT_TRUE(world->log().contains("open url: market://details?id=x.y"));
    EXPECT_TRUE(world->log().contains("is a store link for a phone; nothing opened here"));
    EXPECT_EQ(world->log().count(LogLevel::warning), 0u);
    // The request went to the system opener, so the recording one's list stays empty although the
    // address was logged.
    EXPECT_TRUE(recorded_urls(*world).empty());
}

TEST(AppSettings, IdentifiersAreCheckedAndTheFileOverridesTheDefault) {
    // Capitals, digits and underscores are allowed inside a part, and a single part without dots
    // is enough.
    for (std::string_view good : {"com.orvel.sixtyhunts", "a", "com.Example_2.x9"})
        EXPECT_TRUE(valid_application_id(good)) << good;
    // Every dot-separated part must be non-empty and start with a letter, which is why "a.2b"
    // fails. Refusing '&', '=', '/' and spaces matters because the identifier is pasted into store
    // addresses as it stands.
    for (std::string_view bad :
         {"", ".a", "a.", "a..b", "1a.b", "a.2b", "a b", "a/b", "a&b=c", "a\n", "caf\xc3\xa9"})
        EXPECT_FALSE(valid_application_id(bad)) << bad;
    // All the characters are valid here, so it is the length that is refused.
    EXPECT_FALSE(valid_application_id(std::string(256, 'a')));

    AppSettings s;
    std::string error;
    EXPECT_TRUE(parse_app_settings(R"({"application_id": "com.example.game"})", s, error));
    EXPECT_EQ(s.application_id, "com.example.game");
    // A missing key is no error and leaves the value from the previous parse, not the default.
    EXPECT_TRUE(parse_app_settings("{}", s, error));
    EXPECT_EQ(s.application_id, "com.example.game");
    // Besides broken JSON, these cover a root that is not an object, a value of the wrong type, an
    // invalid identifier and an unknown key.
    const char* damaged[] = {"",
                             "[1]",
                             R"({"application_id": 3})",
                             R"({"application_id": "x y"})",
                             R"({"appid": "a.b"})",
                             "{"};
    for (const char* text : damaged) {
        // parse_app_settings is given the same string each time, so it is cleared to show that
        // this text produced the message.
        error.clear();
        EXPECT_FALSE(parse_app_settings(text, s, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // A failed parse must leave the settings untouched, so the value from the first successful
        // one survives every case.
        EXPECT_EQ(s.application_id, "com.example.game") << text;
    }
}

// Builds a world whose overlay folder holds the given text as app.json, replacing the file of an
// earlier call.
std::unique_ptr<World> world_over(const ::app::TempFolder& folder, const std::string& settings) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before make_world can read it.
    std::ofstream(folder.path() / "app.json") << settings;
    WorldOptions o;
    o.echo_log = false;
    o.overlay_dirs = {folder.path()};
    return ::app::make_world(o);
}

TEST(AppSettings, TheSettingsFileNamesTheIdentifierAndADamagedOneKeepsTheDefault) {
    ::app::TempFolder folder("sixtyhunts-app-");
    auto world = world_over(folder, R"({"application_id": "com.example.other"})");
    EXPECT_EQ(application_id(*world), "com.example.other");
    EXPECT_EQ(world->log().count(LogLevel::warning), 0u);

    world = world_over(folder, R"({"application_id": "com.example.x&evil=1"})");
    // The bad value is dropped whole: its valid beginning, "com.example.x", is not used, and the
    // default applies.
    EXPECT_EQ(application_id(*world), "com.orvel.sixtyhunts");
    EXPECT_TRUE(world->log().contains("app.json: application_id must be"));
    EXPECT_EQ(world->log().count(LogLevel::warning), 1u);
}

// Asks to quit in the given frame and removes an object in the same frame.
class Quitter : public Component {
public:
    static void describe(ClassBuilder<Quitter>&) {}
    void update() override {
        // The count already includes the running frame during update: a request made at 4 leaves
        // the world's count at 4 after that frame.
        if (world().frame_count() != at_frame) return;
        if (doomed) world().destroy(doomed);
        // The second call checks that asking again within a frame is harmless and adds no second
        // log line.
        quit(world());
        quit(world());
    }
    int64_t at_frame = 0;
    Entity* doomed = nullptr;
};

TEST(AppQuit, AQuitRequestEndsTheHeadlessRunAtTheEndOfItsFrame) {
    std::ostringstream out;
    ::app::ScenarioOptions options;
    ::app::ScenarioRunner runner(options, out);
    World& world = runner.world();
    world.log().set_echo(false);
    world.registry().add<Quitter>("Quitter");
    Entity* doomed = world.create_object("doomed");
    auto* q = world.create_object("quitter")->add_component<Quitter>();
    q->at_frame = 4;
    q->doomed = doomed;
    EXPECT_FALSE(quit_requested(world));
    // Ten steps are asked for but the run ends after four. The line still succeeds, since a quit
    // request is not an error in the scenario.
    ASSERT_TRUE(runner.run_line("step 10", 1));
    EXPECT_EQ(world.frame_count(), 4);
    // The frame ran to its end: what it destroyed is gone.
    EXPECT_FALSE(world.find_path("doomed"));
    EXPECT_TRUE(quit_requested(world));
    // The request stays in force for later lines: this step succeeds too but runs no frames.
    ASSERT_TRUE(runner.run_line("step 5", 2));
    EXPECT_EQ(world.frame_count(), 4);
    // Asked twice, logged once.
    size_t lines = 0;
    for (const LogEntry& e : world.log().entries())
        lines += e.text.find("quit requested") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

}  // namespace
