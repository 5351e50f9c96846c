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
    // Asleep from step 6 on, touching as it fell asleep: still touching when it wakes; not
    // after a gap before it fell asleep.
    set.resume(a, 5, false, 8);
    EXPECT_TRUE(set.touch(a, 8));
    set.resume(a, 9, false, 11);
    EXPECT_FALSE(set.touch(a, 11));
    set.resume({9, 9}, 11, false, 13);  // never seen: stays unknown
    EXPECT_FALSE(set.touch({9, 9}, 13));
}

// A pair the table let go of while it slept comes back when its manifold says it touched as it
// fell asleep; one that did not stays new.
TEST(ContactSet, APairLetGoWhileAsleepResumesWhenItTouchedAsItFellAsleep) {
    ContactSet set;
    SequencePair sleeper{1, 2};
    SequencePair other{3, 4};
    EXPECT_FALSE(set.touch(sleeper, 2));
    EXPECT_FALSE(set.touch(other, 2));
    // Thousands of other pairs come and go, so that the table is rebuilt without the sleeper.
    for (uint64_t step = 3; step < 40; ++step) {
        for (uint64_t n = 0; n < 200; ++n) set.touch({step * 1000 + n, 1}, step);
    }
    set.resume(sleeper, 2, true, 40);
    EXPECT_TRUE(set.touch(sleeper, 40));
    EXPECT_TRUE(set.touch(sleeper, 41));
    set.resume(other, 3, false, 40);
    EXPECT_FALSE(set.touch(other, 40));
    // Touched in the step before: resuming changes nothing.
    set.resume(other, 20, true, 41);
    EXPECT_TRUE(set.touch(other, 41));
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
