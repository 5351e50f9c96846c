// Message declarations and the start-up check of the registered handlers against them.
#include "platform/core/message_table.h"

#include <algorithm>

#include "platform/core/class_info.h"

namespace engine {

namespace {

// Keeps one declaration per message name and compares the argument types of registered handlers
// with it. Faults are gathered as text instead of stopping at the first: contradictory
// declarations are noted as they arrive, handler mismatches when the check runs. The check
// therefore belongs after both the declarations and the class registrations.
std::string accepted_types(const MessageDecl& decl) {
    std::string out = arg_type_name(decl.arg);
    for (ArgType also : decl.also_accepted) out += std::string(" or ") + arg_type_name(also);
    return out;
}

}  // namespace

bool MessageDecl::accepts(ArgType handler_arg) const {
    return handler_arg == arg || std::find(also_accepted.begin(), also_accepted.end(),
                                           handler_arg) != also_accepted.end();
}

void MessageTable::declare(std::string_view name, ArgType arg,
                           std::initializer_list<ArgType> also_accepted) {
    MessageDecl decl{std::string(name), arg, also_accepted};
    auto it = messages_.find(name);
    if (it == messages_.end()) {
        // The key is copied from decl.name before decl is moved from, because a pair builds its
        // first member first.
        messages_.emplace(decl.name, std::move(decl));
        return;
    }
    // The first declaration stays in force. The extra types are compared in order, so the same
    // types listed differently count as a conflict.
    if (it->second.arg != decl.arg || it->second.also_accepted != decl.also_accepted) {
        conflicts_.push_back("message \"" + decl.name + "\" declared with " +
                             accepted_types(it->second) + " and again with " +
                             accepted_types(decl));
    }
}

// The pointer stays valid while more names are declared, as a map does not move its elements.
const MessageDecl* MessageTable::find(std::string_view name) const {
    auto it = messages_.find(name);
    return it == messages_.end() ? nullptr : &it->second;
}

std::vector<std::string> MessageTable::check(const ClassRegistry& registry) const {
    std::vector<std::string> faults = conflicts_;
    for (const ClassInfo* info : registry.all()) {
        for (const HandlerInfo& handler : info->handlers) {
            const MessageDecl* decl = find(handler.name);
            // A handler whose name was not declared is passed over, not reported.
            if (!decl || decl->accepts(handler.arg)) continue;
            faults.push_back("class " + info->name + ": handler \"" + handler.name + "\" takes " +
                             arg_type_name(handler.arg) + ", but the message is declared with " +
                             accepted_types(*decl));
        }
    }
    return faults;
}

}  // namespace engine
