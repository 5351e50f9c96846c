// The pairs of objects in contact, keyed by the two objects' sequence numbers, and the steps
// each touched at; what the physics service delivers contact events from. No Bullet type here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

// (smaller, larger) sequence of the two objects of a pair.
using SequencePair = std::pair<uint64_t, uint64_t>;

// The pairs in contact and the last two steps each touched at: a table
// open-addressed by the pair, so that a step looks each contact up once, and allocates nothing
// once it has grown to the scene.
class ContactSet {
public:
    // Marks the pair touching at `step` (steps count up from 2); whether it touched in the step
    // before.
    bool touch(SequencePair key, uint64_t step);
    // A pair whose two sides both slept from the step after `since` to the one before `step`
    // (nothing between them changed meanwhile): it touched on through those steps when it touched
    // at `since`, or when `touched` says so (the table may have let it go while it slept). Then
    // it counts as touching in the step before `step`.
    void resume(SequencePair key, uint64_t since, bool touched, uint64_t step);

private:
    struct Slot {
        SequencePair key{0, 0};  // (0, 0): empty
        uint64_t step = 0;
        uint64_t prior = 0;
    };
    size_t find(SequencePair key) const;
    void rebuild(uint64_t step);
    std::vector<Slot> slots_ = std::vector<Slot>(64);
    std::vector<Slot> spare_;
    size_t used_ = 0;
};

}  // namespace engine
