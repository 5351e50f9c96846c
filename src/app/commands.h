// The front ends' entry points; each takes the arguments after its subcommand.
#pragma once

#include <string>
#include <vector>

namespace app {

int run_sim(const std::vector<std::string>& args);
int run_play(const std::vector<std::string>& args);
int run_demo(const std::vector<std::string>& args);
int run_autoplay(const std::vector<std::string>& args);

}  // namespace app
