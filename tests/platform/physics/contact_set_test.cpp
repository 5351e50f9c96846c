// The contact table behind collision enter events: a pair is new unless it touched in the step
// before, however many pairs come and go and however often the table is rebuilt.
#include "platform/physics/contact_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using engine::ContactSet;
using engine::SequencePair;

TEST(ContactSet, APairIsNewUnlessItTouchedTheStepBefore) {
    ContactSet set;
    SequencePair a{1, 2};
    EXPECT_FALSE(set.touch(a, 2));  // first touch
    EXPECT_TRUE(set.touch(a, 3));   // still touching
    EXPECT_TRUE(set.touch(a, 3));   // a second contact of the same pair in the same step
    EXPECT_FALSE(set.touch(a, 5));  // a gap of one step: new again
    // Carried on while asleep: still touching when it wakes; not carried after a gap.
    set.carry_on(a, 6);
    set.carry_on(a, 7);
    EXPECT_TRUE(set.touch(a, 8));
    set.carry_on(a, 10);
    EXPECT_FALSE(set.touch(a, 11));
    set.carry_on({9, 9}, 12);  // never seen: stays unknown
    EXPECT_FALSE(set.touch({9, 9}, 13));
}

// Against a plain map, with thousands of pairs coming and going over many steps and touched in
// shuffled order, so that rebuilds happen while older pairs are still untouched in the step.
TEST(ContactSet, AgreesWithAPlainMapThroughGrowthAndRebuilds) {
    ContactSet set;
    std::map<SequencePair, uint64_t> last;  // pair -> last step touched
    std::mt19937 random(7);
    std::vector<SequencePair> live;
    for (uint64_t n = 1; n <= 3000; ++n) live.push_back({n, n + 100000});
    for (uint64_t step = 2; step < 200; ++step) {
        std::shuffle(live.begin(), live.end(), random);
        size_t touching = 200 + (step * 37) % 2800;
        for (size_t i = 0; i < touching; ++i) {
            SequencePair p = live[i];
            auto it = last.find(p);
            bool expected = it != last.end() && it->second == step - 1;
            ASSERT_EQ(set.touch(p, step), expected) << "step " << step << " pair " << p.first;
            last[p] = step;
        }
    }
}

}  // namespace
