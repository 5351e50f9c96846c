// Start-time reference checks.
#include "platform/core/required_refs.h"

#include "platform/core/world.h"

namespace engine {

// Missing names gather in one comma-separated string through chained calls, and the final report
// turns that string into a single error, or returns true when it is empty.
RequiredRefs& RequiredRefs::need(bool present, std::string_view what) {
    if (present) return *this;
    if (!missing_.empty()) missing_ += ", ";
    missing_ += what;
    return *this;
}

bool RequiredRefs::report(std::string_view without) {
    if (missing_.empty()) return true;
    owner_.world().log().error(owner_.class_name() + " on \"" + owner_.entity().path() +
                               "\" is missing " + missing_ + "; " + std::string(without));
    return false;
}

}  // namespace engine
