// The named messages a world knows, each with the one argument type its senders pass. Handlers
// registered under a declared name are checked against it once every class is registered, so a
// receiver that would silently never match its senders shows up at start-up.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class ClassRegistry;

struct MessageDecl {
    std::string name;
    ArgType arg = ArgType::none;
    // Further argument types a handler may take because the engine converts the sent value to
    // them (a float amount to a whole number).
    std::vector<ArgType> also_accepted;

    bool accepts(ArgType handler_arg) const;
};

class MessageTable {
public:
    // Declares `name` with the argument its senders pass. Declaring a name again with the same
    // types changes nothing; with other types it is reported by check().
    void declare(std::string_view name, ArgType arg,
                 std::initializer_list<ArgType> also_accepted = {});
    const MessageDecl* find(std::string_view name) const;

    // One line per fault: a handler of a declared message taking another argument type (naming
    // class, handler, declared and registered types), and a name declared twice with different
    // types. Empty when every handler fits.
    std::vector<std::string> check(const ClassRegistry& registry) const;

private:
    std::map<std::string, MessageDecl, std::less<>> messages_;
    std::vector<std::string> conflicts_;
};

}  // namespace engine
