// The start-time check of the references a component cannot work without. Each component checks
// once, before its first frame, and logs one error naming its class, its object's path and every
// missing field; its per-frame steps then skip what is missing without saying it again.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/object.h"

namespace engine {

class RequiredRefs {
public:
    explicit RequiredRefs(const Component& owner) : owner_(owner) {}

    // `what` names the missing thing, e.g. `field "ammotext"`.
    RequiredRefs& need(bool present, std::string_view what);
    // A reference field of the component that must be set in the scene.
    template <class T>
    RequiredRefs& field(const Ref<T>& ref, std::string_view name) {
        return need(ref.get() != nullptr, "field \"" + std::string(name) + "\"");
    }
    // Logs the missing ones, if any, with what the component does without them; true when none
    // is missing.
    bool report(std::string_view without);

private:
    const Component& owner_;
    std::string missing_;
};

}  // namespace engine
