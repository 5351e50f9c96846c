// A component of the player's objects that a per-frame step keeps from frame to frame.
#pragma once

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace player {

// Looked up again only when the object changes or the one found before is gone or switched
// off, so that a kept one never dangles and the answer is the one a fresh look-up gives.
template <class T>
class PlayerPart {
public:
    T* of(const engine::Entity* owner) {
        if (!owner) return nullptr;
        T* found = part_.get();
        if (owner != on_ || !found || !found->live()) {
            found = owner->find_component<T>();
            on_ = owner;
            part_ = found;
        }
        return found;
    }

private:
    const engine::Entity* on_ = nullptr;
    engine::Ref<T> part_;
};

}  // namespace player
