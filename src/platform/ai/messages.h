// The messages the AI package sends and answers, with the argument their senders pass.
#pragma once

#include <string_view>

namespace engine::ai::message {

// Asks the agent's patrol state to head for its next patrol point; no argument.
inline constexpr std::string_view next_patrol_point = "GetNextPatrolPoint";
// Sent to the agent's own object when its call-for-help state starts; no argument.
inline constexpr std::string_view get_help = "OnGetHelp";

}  // namespace engine::ai::message
