// The game's message declarations.
#include "player/messages.h"

#include "platform/core/message_table.h"

namespace game::message {

namespace {

using engine::ArgType;

// Damage has no row because its constant aliases the kit's name and the kit declares it. Recoil
// takes a float to match the damage / 3.0f that playercontroller::Damage sends.
constexpr MessageName table[] = {
    {recoil, ArgType::floating},    {death, ArgType::none},
    {retract, ArgType::none},       {draw, ArgType::none},
    {throw_grenade, ArgType::none}, {next_patrol_point, ArgType::none},
    {get_help, ArgType::none},      {falloff_damage, ArgType::floating},
};

}  // namespace

std::span<const MessageName> game_messages() { return table; }

// The kit's names go in first, then one declaration per row, so a new game message needs both its
// constant and a row in the table.
void declare_messages(engine::MessageTable& table_out) {
    engine::kit::message::declare(table_out);
    for (const MessageName& row : table) table_out.declare(row.name, row.arg);
}

}  // namespace game::message
