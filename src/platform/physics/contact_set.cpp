// The contact table: open addressing with linear probing, rebuilt without the pairs that have
// stopped touching when it fills.
#include "platform/physics/contact_set.h"

namespace engine {

namespace {

size_t hash_pair(SequencePair k) {
    uint64_t h = k.first * 0x9E3779B97F4A7C15ull ^
                 (k.second + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

size_t ContactSet::find(SequencePair key) const {
    size_t mask = slots_.size() - 1;
    size_t i = hash_pair(key) & mask;
    while (slots_[i].key != key && slots_[i].key != SequencePair{0, 0}) i = (i + 1) & mask;
    return i;
}

void ContactSet::resume(SequencePair key, uint64_t since, bool touched, uint64_t step) {
    size_t i = find(key);
    Slot& s = slots_[i];
    if (s.key == key) {
        if (s.step == since || (touched && s.step < step - 1)) {
            s.prior = s.step;
            s.step = step - 1;
        }
        return;
    }
    if (!touched) return;
    s = {key, step - 1, 0};
    if (++used_ * 2 > slots_.size()) rebuild(step);
}

bool ContactSet::touch(SequencePair key, uint64_t step) {
    size_t i = find(key);
    Slot& s = slots_[i];
    if (s.key != key) {
        s = {key, step, 0};
        if (++used_ * 2 > slots_.size()) rebuild(step);
        return false;
    }
    if (s.step != step) {
        s.prior = s.step;
        s.step = step;
    }
    return s.prior == step - 1;
}

// Drops the pairs that touched in neither of the last two steps, and grows when what is left
// still fills the table by more than a quarter.
void ContactSet::rebuild(uint64_t step) {
    size_t live = 0;
    for (const Slot& s : slots_) live += s.key != SequencePair{0, 0} && s.step + 1 >= step;
    size_t size = slots_.size();
    while (live * 4 > size) size *= 2;
    spare_.assign(size, Slot{});
    spare_.swap(slots_);
    used_ = 0;
    for (const Slot& s : spare_) {
        if (s.key == SequencePair{0, 0} || s.step + 1 < step) continue;
        slots_[find(s.key)] = s;
        ++used_;
    }
}

}  // namespace engine
