// The declared input actions: a world over a content folder with a rebinding drives the actions
// from the new controls, an undeclared action read again and again warns once, and a damaged
// input.json is reported with its file name while the game goes on without bindings.
#include <gtest/gtest.h>

#include <fstream>

#include "app/game_setup.h"
#include "platform/devices/input_devices.h"
#include "platform/ui/layout.h"
#include "support/fixture_setup.h"
#include "support/test_world.h"

namespace {

using engine::LogLevel;

// The event starts zeroed, so fields not set here read 0. Scancode and keycode are both given, as
// a real key event carries both and a lookup by either must find the key.
SDL_Event key(SDL_Scancode code, SDL_Keycode sym, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    return e;
}

// The bindings are read while the world is being made: the damaged-file test looks at the log and
// at input().bindings() straight after this call, with no step in between.
std::unique_ptr<engine::World> world_over(const std::filesystem::path& content) {
    engine::WorldOptions options;
    options.echo_log = false;
    options.content_dir = content;
    return app::make_world(options);
}

// One frame in the order the devices need: the layout comes first because handle() and apply()
// both take it, the events are collected next, apply() turns them into input state, and the step
// comes last. Callers read the input after this returns, so what apply() set must still stand
// after the step. The screen size stays at its default, as the tests here send key events only.
void frame(engine::World& world, engine::InputDevices& devices,
           const std::vector<SDL_Event>& events) {
    engine::UiLayout layout = engine::layout_ui(world, {1280, 720});
    engine::ScreenSize screen;
    for (const SDL_Event& e : events) devices.handle(world, layout, e, screen);
    devices.apply(world, layout, 1.0f / 60);
    world.step(1.0f / 60);
}

// The comparison yields a bool that is added as 0 or 1, so an entry counts once however often it
// holds the text. Callers pass the name with its single quotes, so that a longer name containing
// it does not match.
size_t warnings_naming(engine::World& world, const std::string& text) {
    size_t n = 0;
    for (const auto& e : world.log().entries())
        n += e.level == LogLevel::warning && e.text.find(text) != std::string::npos;
    return n;
}

// The fixture binds ThrowGrenade to T, Horizontal to L and J, and Backspace to Escape.
TEST(InputBindings, AReboundKeyDrivesTheActionAndTheOldOneNoLonger) {
    auto world = world_over(testing_support::fixture_content_dir() / "fixtures" / "input_rebound");
    // Without this check a fixture that failed to load would still pass the rows that expect
    // nothing, such as "G no longer throws".
    ASSERT_TRUE(world->input().declared(engine::InputKind::button, "ThrowGrenade"));
    struct Row {
        const char* what;
        SDL_Event event;
        const char* button;  // held after the frame, or null
        float horizontal;
        bool escape;
    };
    // A row states the full result for three inputs, not just the one it is about: L must give
    // Horizontal 1 and also leave ThrowGrenade and Escape alone.
    const Row rows[] = {
        {"T throws", key(SDL_SCANCODE_T, SDLK_t), "ThrowGrenade", 0, false},
        {"G no longer throws", key(SDL_SCANCODE_G, SDLK_g), nullptr, 0, false},
        {"L strafes right", key(SDL_SCANCODE_L, SDLK_l), nullptr, 1, false},
        {"J strafes left", key(SDL_SCANCODE_J, SDLK_j), nullptr, -1, false},
        {"D no longer strafes", key(SDL_SCANCODE_D, SDLK_d), nullptr, 0, false},
        {"Backspace is Escape", key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), nullptr, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The devices are new for each row but the world is shared, so the row ends with
        // release_all() and an empty frame. Otherwise T held in the first row could still count as
        // a throw when G is tested.
        engine::InputDevices devices;
        frame(*world, devices, {row.event});
        EXPECT_EQ(world->input().button("ThrowGrenade"), row.button != nullptr);
        EXPECT_EQ(world->input().axis("Horizontal"), row.horizontal);
        EXPECT_EQ(world->input().key_down("Escape"), row.escape);
        devices.release_all(*world);
        frame(*world, devices, {});
    }
    // Reading an undeclared action logs a warning, so a clean count also shows that Horizontal was
    // declared by the fixture.
    EXPECT_EQ(world->log().count(LogLevel::warning), 0u);
}

TEST(InputBindings, TheShippedFileDeclaresWhatTheGameReads) {
    auto world = testing_support::quiet_world();
    using K = engine::InputKind;
    // "Aim" stands in both lists on purpose: axes and buttons are declared separately, and one
    // kind does not answer for the other.
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Aim", "CycleWeapons"})
        EXPECT_TRUE(world->input().declared(K::axis, axis)) << axis;
    for (const char* button : {"Jump", "Aim", "Fire2", "ThrowGrenade"})
        EXPECT_TRUE(world->input().declared(K::button, button)) << button;
    // The mapping is built once more here because its list of problems is what shows a control
    // name that SDL does not know.
    EXPECT_TRUE(engine::map_input_bindings(world->input().bindings()).problems.empty());
}

TEST(InputBindings, AnUndeclaredActionReadTwiceWarnsOnce) {
    auto world = testing_support::quiet_world();
    // The step between the two rounds matters: a warning held back only within one frame would
    // appear twice and fail. 'Crouch' is read four times through two different calls and must
    // still give one warning, so the name counts and not the call. "Horizontal" is declared and
    // serves as the control.
    for (int i = 0; i < 2; ++i) {
        world->input().axis("Strafe");
        world->input().button_down("Crouch");
        world->input().button("Crouch");
        world->input().axis("Horizontal");
        world->step();
    }
    EXPECT_EQ(warnings_naming(*world, "'Strafe'"), 1u);
    EXPECT_EQ(warnings_naming(*world, "'Crouch'"), 1u);
    EXPECT_EQ(warnings_naming(*world, "'Horizontal'"), 0u);
    // Each world warns for itself.
    auto other = testing_support::quiet_world();
    other->input().axis("Strafe");
    EXPECT_EQ(warnings_naming(*other, "'Strafe'"), 1u);
}

TEST(InputBindings, ADamagedFileIsReportedWithItsNameAndTheGameGoesOnWithoutBindings) {
    // The first text is not valid JSON. The others parse but have the wrong shape or content, such
    // as a scale of 1e300, far past the largest float of about 3.4e38.
    const std::pair<const char*, const char*> damaged[] = {
        {"cut short", R"({"axes": {"Horizontal": {"keyboard": [)"},
        {"not an object", "[1, 2]"},
        {"a list where an object goes", R"({"axes": ["Horizontal"]})"},
        {"bindings not a list", R"({"buttons": {"Jump": {"mouse": "left"}}})"},
        {"a misspelt device", R"({"buttons": {"Jump": {"mouze": ["left"]}}})"},
        {"a number for a name", R"({"buttons": {"Jump": {"keyboard": [7]}}})"},
        {"a scale past range", R"({"axes": {"X": {"mouse": [{"plus": "x", "scale": 1e300}]}}})"},
        {"an unknown section", R"({"sticks": {}})"},
    };
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "sixtyhunts-input-damaged";
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        // Starting from an empty folder matters because a failed ASSERT leaves the test before the
        // clean-up at its end, and the folder then survives until the next run.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the world reads it.
        std::ofstream(dir / "input.json", std::ios::binary) << text;
        auto world = world_over(dir);
        // An ASSERT, because back() on an empty log would be undefined. The line after it also
        // needs the error to be the newest entry.
        ASSERT_EQ(world->log().count(LogLevel::error), 1u);
        EXPECT_NE(world->log().entries().back().text.find((dir / "input.json").string()),
                  std::string::npos)
            << world->log().entries().back().text;
        EXPECT_TRUE(world->input().bindings().actions.empty());
        engine::InputDevices devices;
        // W moves nothing, since no binding ties it to Vertical, yet key("W") reports it: plain
        // keys are read by name and do not pass through the bindings.
        frame(*world, devices, {key(SDL_SCANCODE_W, SDLK_w)});
        EXPECT_EQ(world->input().axis("Vertical"), 0);
        EXPECT_TRUE(world->input().key("W"));
    }
    std::filesystem::remove_all(dir);
}

// Names SDL does not know are reported once the mapping is built, and the rest still maps.
TEST(InputBindings, UnknownControlNamesAreWarnedOfAndTheOthersStillWork) {
    auto bindings = engine::parse_input_bindings(
        R"({"buttons": {"Jump": {"keyboard": ["Nokey", "K"], "gamepad": ["nobutton"],
                                 "mouse": ["wheel"]}}})");
    auto mapping = engine::map_input_bindings(bindings);
    // The problems come grouped by device, keyboard then mouse then gamepad, although the text
    // lists gamepad before mouse. The size is asserted first because the next lines index the
    // list.
    ASSERT_EQ(mapping.problems.size(), 3u);
    EXPECT_NE(mapping.problems[0].find("'Nokey'"), std::string::npos);
    EXPECT_NE(mapping.problems[1].find("'wheel'"), std::string::npos);
    EXPECT_NE(mapping.problems[2].find("'nobutton'"), std::string::npos);
    auto world = testing_support::quiet_world();
    // These devices take the parsed bindings directly, not those of the world, so K reaching Jump
    // shows that the good name next to 'Nokey' was kept.
    engine::InputDevices devices(bindings);
    frame(*world, devices, {key(SDL_SCANCODE_K, SDLK_k)});
    EXPECT_TRUE(world->input().button("Jump"));
}

}  // namespace
