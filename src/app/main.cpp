// The one executable: `sim` runs a scenario headless, `play` opens the window, `demo` runs a
// short headless demonstration, `autoplay` lets the bot play a mission headless.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Without a subcommand: the window where there is a display, else the bot plays the first
    // mission headless and prints what happens.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool has_display = (display && *display) || (wayland && *wayland);
    std::string command = args.empty() ? (has_display ? "play" : "autoplay") : args.front();
    if (!args.empty()) args.erase(args.begin());
    // An exception that no front end handled still unwinds (and so cleans up) before the exit.
    try {
        if (command == "sim") return app::run_sim(args);
        if (command == "play") return app::run_play(args);
        if (command == "demo") return app::run_demo(args);
        if (command == "autoplay") return app::run_autoplay(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sixtyhunts %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: sixtyhunts [demo | sim [--prefs FILE | --fresh-prefs] [SCENARIO] | play |\n"
        "                   autoplay [--mission N] [--seed S] [--prefs FILE] [--max-seconds T]\n"
        "                            [--scene NAME] [--idle] |\n"
        "                   autoplay --campaign [--from N] [--to M] [--min-wins K] [--seed S]\n"
        "                            [--prefs FILE] [--max-seconds T]]\n");
    return 2;
}
