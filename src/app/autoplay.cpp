// `autoplay`: one mission played headless by the bot at a fixed frame time, with a line for
// every kill, hit taken, pickup and the ending, then a summary.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "app/bot.h"
#include "app/campaign.h"
#include "app/commands.h"
#include "app/game_setup.h"
#include "app/scenario.h"
#include "menus/pref_keys.h"
#include "menus/scene_names.h"
#include "platform/app/app_services.h"
#include "platform/core/scene_loader.h"
#include "player/content_tables.h"
#include "player/pickups.h"
#include "player/player_controller.h"
#include "player/tags.h"

namespace app {

namespace {

// Turns command arguments into AutoplayOptions, then hands them to run_campaign or plays one
// mission. A single run prepares the preferences through a ScenarioRunner, settles mission and
// scene, then repeats bot, world step and watch each frame until the watch reports an end, the
// game asks to quit or the frames run out. Refused arguments, a missing mission or scene and a
// caught exception return 2; a single run returns 0 for a win and 1 for any other ending.
bool whole_number(const std::string& text, long long low, long long high, long long& out) {
    // Empty text has to be refused here: strtoll would read nothing and leave end on the
    // terminator, which would pass as 0.
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Text after the digits leaves end short of the terminator, so "12x" is refused. On failure
    // out keeps its old value.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// strtof accepts "inf" and "nan" and turns overflow into infinity, so the isfinite test covers all
// three without errno.
bool number(const std::string& text, float& out) {
    if (text.empty() || text.size() > 40) return false;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Health as the HUD shows it.
int shown(float hitpoints) { return player::playercontroller::displayed_points(hitpoints); }

}  // namespace

// Negative missions count as 0 and the scenes repeat every four: mission 5 plays levels[1].
std::string mission_scene(int mission) {
    constexpr size_t menu_levels = 4;
    size_t turn = static_cast<size_t>(mission < 0 ? 0 : mission) % menu_levels;
    return std::string(game::scene::levels[turn]);
}

// Options are written as they are read, so after a false return they may be partly filled. When an
// option is repeated, the last value wins.
bool parse_autoplay_args(const std::vector<std::string>& args, AutoplayOptions& options,
                         std::string& error) {
    // Options of one kind only, to refuse a mix that would leave some of them unused.
    std::vector<std::string> campaign_only, single_only;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        // Returns false so that callers can return it directly. It names the option even after
        // ++i, because a stays bound to the earlier element.
        auto value_error = [&](const char* what) {
            error = a + " needs " + what;
            return false;
        };
        if (a == "--idle") {
            options.idle = true;
        } else if (a == "--mission") {
            long long v = 0;
            // The has_value test must come first: it keeps ++i from running past the end. The
            // upper limit also keeps the cast to int exact.
            if (!has_value || !whole_number(args[++i], 0, 1000000, v))
                return value_error("a mission number (0 or more)");
            options.mission = static_cast<int>(v);
            options.mission_given = true;
        } else if (a == "--seed") {
            long long v = 0;
            if (!has_value || !whole_number(args[++i], 0, UINT32_MAX, v))
                return value_error("a whole number from 0 to 4294967295");
            options.seed = static_cast<uint32_t>(v);
        } else if (a == "--prefs") {
            if (!has_value || args[i + 1].empty()) return value_error("a file");
            options.prefs_file = args[++i];
        } else if (a == "--max-seconds") {
            float v = 0;
            if (!has_value || !number(args[++i], v) || v <= 0 || v > autoplay_max_seconds_limit)
                return value_error("a number of seconds above 0 and at most 86400");
            // The run rounds this up to whole frames, so even a tiny value allows one: 2.5 frame
            // times make 3 frames.
            options.max_seconds = v;
        } else if (a == "--campaign") {
            options.campaign = true;
        } else if (a == "--from" || a == "--to" || a == "--min-wins") {
            long long v = 0;
            if (!has_value || !whole_number(args[++i], 0, 1000000, v))
                return value_error("a mission number (0 or more)");
            if (a == "--from") options.from = static_cast<int>(v);
            else if (a == "--to") options.to = static_cast<int>(v), options.to_given = true;
            else options.min_wins = static_cast<int>(v);
            campaign_only.push_back(a);
        } else if (a == "--scene") {
            if (!has_value || !engine::valid_resource_name(args[i + 1]))
                return value_error("a scene name");
            options.scene = args[++i];
        } else {
            error = "unknown argument " + a;
            return false;
        }
        // The seed, prefs and max-seconds options go in neither list, since both kinds of run take
        // them.
        if (a == "--mission" || a == "--scene" || a == "--idle") single_only.push_back(a);
    }
    // Judged after the loop so that order does not matter: "--from 2 --campaign" is accepted.
    if (!options.campaign && !campaign_only.empty()) {
        error = campaign_only.front() + " belongs to --campaign";
        return false;
    }
    if (options.campaign && !single_only.empty()) {
        error = single_only.front() + " plays one mission; the campaign plays them in turn";
        return false;
    }
    // A start past the last mission with no end given is the run's to refuse: no such mission.
    if (options.campaign && options.to_given && options.from > options.to) {
        error = "--from " + std::to_string(options.from) + " comes after --to " +
                std::to_string(options.to);
        return false;
    }
    return true;
}

int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err) {
    // Takes whatever the runner writes and is never read, so out carries only the run's own lines.
    std::ostringstream sink;
    ScenarioOptions so;
    so.prefs_file = options.prefs_file;
    ScenarioRunner runner(so, sink);
    engine::World& world = runner.world();
    size_t missions = player::content_tables(world).missions.size();
    engine::Prefs& prefs = world.prefs();
    // Comes before the mission is written, so that a mission set below has the last word.
    run_start_blocks(prefs);
    // With a preference file and no --mission, the mission stored in the file is played; otherwise
    // options.mission replaces it.
    if (options.mission_given || options.prefs_file.empty())
        prefs.set_int(game::pref::mission, options.mission);
    int mission = prefs.get_int(game::pref::mission);
    // The number may come from a file, so its range is checked here and not only in the arguments.
    // With an empty mission table every number is refused.
    if (mission < 0 || static_cast<size_t>(mission) >= missions) {
        err << "autoplay: there is no mission " << mission << " (missions run from 0 to "
            << (missions == 0 ? 0 : missions - 1) << ")\n";
        return 2;
    }
    std::string scene = options.scene.empty() ? mission_scene(mission) : options.scene;
    // With an error code, a path that cannot be examined counts as no scene instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(
            world.content_file(std::filesystem::path("scenes") / (scene + ".json")), ec)) {
        err << "autoplay: there is no scene \"" << scene << "\" to play (name one with --scene)\n";
        return 2;
    }
    // Seeded before the scene loads, so that random draws made while loading repeat as well.
    world.random().seed(options.seed);
    world.load_scene_now(scene);

    MissionWatch watch(world, out, mission);
    Bot bot(world);
    watch.line("start", "mission=" + std::to_string(mission) + " scene=" + scene +
                            " seed=" + std::to_string(options.seed));
    // The run's length counts frames, so a game stopped by anything but the win still ends.
    const long long frames =
        static_cast<long long>(std::ceil(options.max_seconds / autoplay_frame_time));
    MissionWatch::End end = MissionWatch::End::none;
    // A quit the game asks for ends the run after its frame, as it ends the window's loop.
    for (long long frame = 0;
         frame < frames && end == MissionWatch::End::none && !engine::app::quit_requested(world);
         ++frame) {
        // The bot goes before the step so that its input acts in this frame, and the watch looks
        // afterwards to see the result.
        if (!options.idle) bot.think(autoplay_frame_time);
        world.step(autoplay_frame_time);
        end = watch.look();
    }
    // The order below decides ties: a win or death in the same frame as a quit request is reported
    // as the win or death.
    const char* result = "time-out";
    if (end == MissionWatch::End::win) result = "win";
    else if (end == MissionWatch::End::death) result = "death";
    else if (engine::app::quit_requested(world)) result = "quit";
    // Only a quit or a time-out gets its line here; for a win or death look() has already returned
    // the ending.
    if (end == MissionWatch::End::none) watch.line(result, "");
    // On death the summary gives health as 0 instead of asking the watch.
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "summary  mission=%d  result=%s  time=%.2f  kills=%d  health=%d  shots=%d\n",
                  mission, result, world.time(), watch.kills(),
                  end == MissionWatch::End::death ? 0 : shown(watch.health()), bot.shots_fired());
    out << summary << std::flush;
    return end == MissionWatch::End::win ? 0 : 1;
}

// Errors and usage go to cerr, which leaves cout to the lines of the run.
int run_autoplay(const std::vector<std::string>& args) {
    AutoplayOptions options;
    std::string error;
    if (!parse_autoplay_args(args, options, error)) {
        std::cerr << "autoplay: " << error << "\n"
                  << "usage: sixtyhunts autoplay [--mission N] [--seed S] [--prefs FILE] "
                     "[--max-seconds T] [--scene NAME] [--idle]\n"
                     "       sixtyhunts autoplay --campaign [--from N] [--to M] [--min-wins K] "
                     "[--seed S] [--prefs FILE] [--max-seconds T]\n";
        return 2;
    }
    try {
        if (options.campaign) return run_campaign(options, std::cout, std::cerr);
        return run_autoplay(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Unwinding removed the run's temporary folder.
        std::cerr << "autoplay: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace app
