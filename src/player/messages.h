// The game's named messages, each with the argument its senders pass, declared to the world's
// message table when the classes are registered. The kit's own messages ("Damage", "fire",
// "fireMelee") are declared by the kit.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/object.h"
#include "platform/ai/messages.h"
#include "platform/kit/messages.h"

namespace engine {
class MessageTable;
}

namespace game::message {

// The damage amount (float) to the hit object and upwards; also sent by explosions and blows.
inline constexpr std::string_view damage = engine::kit::message::damage;
// A view kick (float) to the recoil camera.
inline constexpr std::string_view recoil = "dorecoil";
// The player has died; no argument, to the player's parent.
inline constexpr std::string_view death = "smrt";
// The weapon is put away / drawn; no argument, down the weapon object.
inline constexpr std::string_view retract = "doRetract";
inline constexpr std::string_view draw = "doNormal";
// Start of a grenade throw, down the thrower object; no argument.
inline constexpr std::string_view throw_grenade = "throwstuff";
// A monster asks its patrol state for the next point; no argument.
inline constexpr std::string_view next_patrol_point = engine::ai::message::next_patrol_point;
// A monster's call-for-help state starts; no argument.
inline constexpr std::string_view get_help = engine::ai::message::get_help;
// An explosion's distance-weighted damage (float); nothing receives it.
inline constexpr std::string_view falloff_damage = "ApplyDamage";

struct MessageName {
    std::string_view name;
    engine::ArgType arg;
};

// Every game message above with its argument, one row each.
std::span<const MessageName> game_messages();

// Declares the game's messages (and the kit's, which the game sends too).
void declare_messages(engine::MessageTable& table);

}  // namespace game::message
