// The easing curves: every name the service takes, its end points and its values between them.
#include "platform/tween/easing.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

using namespace engine::tween;

// Holds the easing curves to a table of expected values. One test looks up each row by its name
// and compares the curve at fixed times with the row, and the other feeds the lookup names it must
// refuse. Rows may stand in any order, but there must be as many as the engine has names.
struct Expected {
    std::string_view name;
    // For easeInQuad, the square of the time, the row reads 0.0625, 0.25 and 0.5625. Values may
    // leave the range 0 to 1, as the Back and Elastic rows do.
    std::array<float, 3> at;  // at a quarter, half and three quarters of the time
};

// The common closed forms, worked out apart from the engine.
constexpr Expected table[] = {
    {"linear", {0.25f, 0.5f, 0.75f}},
    {"easeInQuad", {0.0625f, 0.25f, 0.5625f}},
    {"easeOutQuad", {0.4375f, 0.75f, 0.9375f}},
    {"easeInOutQuad", {0.125f, 0.5f, 0.875f}},
    {"easeInCubic", {0.015625f, 0.125f, 0.421875f}},
    {"easeOutCubic", {0.578125f, 0.875f, 0.984375f}},
    {"easeInOutCubic", {0.0625f, 0.5f, 0.9375f}},
    {"easeInQuart", {0.00390625f, 0.0625f, 0.3164062f}},
    {"easeOutQuart", {0.6835938f, 0.9375f, 0.9960938f}},
    {"easeInOutQuart", {0.03125f, 0.5f, 0.96875f}},
    {"easeInQuint", {0.0009765625f, 0.03125f, 0.2373047f}},
    {"easeOutQuint", {0.7626953f, 0.96875f, 0.9990234f}},
    {"easeInOutQuint", {0.015625f, 0.5f, 0.984375f}},
    {"easeInSine", {0.07612047f, 0.2928932f, 0.6173166f}},
    {"easeOutSine", {0.3826834f, 0.7071068f, 0.9238795f}},
    {"easeInOutSine", {0.1464466f, 0.5f, 0.8535534f}},
    {"easeInExpo", {0.005524272f, 0.03125f, 0.1767767f}},
    {"easeOutExpo", {0.8232233f, 0.96875f, 0.9944757f}},
    {"easeInOutExpo", {0.015625f, 0.5f, 0.984375f}},
    {"easeInCirc", {0.03175416f, 0.1339746f, 0.3385622f}},
    {"easeOutCirc", {0.6614378f, 0.8660254f, 0.9682458f}},
    {"easeInOutCirc", {0.0669873f, 0.5f, 0.9330127f}},
    {"easeInBack", {-0.06413656f, -0.0876975f, 0.1825903f}},
    {"easeOutBack", {0.8174097f, 1.087697f, 1.064137f}},
    {"easeInOutBack", {-0.09968184f, 0.5f, 1.099682f}},
    {"easeInElastic", {-0.005524272f, -0.015625f, 0.08838835f}},
    {"easeOutElastic", {0.9116117f, 1.015625f, 1.005524f}},
    {"easeInOutElastic", {0.01196944f, 0.5f, 0.9880306f}},
    {"easeInBounce", {0.02734375f, 0.234375f, 0.5273438f}},
    {"easeOutBounce", {0.4726562f, 0.765625f, 0.9726562f}},
    {"easeInOutBounce", {0.1171875f, 0.5f, 0.8828125f}},
};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndPassesTheStandardValues) {
    // A curve added to the engine without a row here fails at this line rather than going
    // untested.
    ASSERT_EQ(ease_names().size(), std::size(table));
    for (const Expected& e : table) {
        auto ease = find_ease(e.name);
        // Stops the test on an unknown name, since the lines below dereference the result.
        ASSERT_TRUE(ease) << e.name;
        EXPECT_EQ(ease_name(*ease), e.name);
        EXPECT_EQ(ease_value(*ease, 0), 0) << e.name;
        // Compared exactly, unlike the values between: a formula that only comes close to 1 at the
        // end fails.
        EXPECT_EQ(ease_value(*ease, 1), 1) << e.name;
        // Outside the time the curve holds its end points.
        EXPECT_EQ(ease_value(*ease, -0.5f), 0) << e.name;
        // Without the hold, easeInQuad would give 4 here.
        EXPECT_EQ(ease_value(*ease, 2), 1) << e.name;
        // Must keep the order of Expected::at, as both are read with the same index.
        const float shares[] = {0.25f, 0.5f, 0.75f};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ease_value(*ease, shares[i]), e.at[i], 2e-6)
                << e.name << " at " << shares[i];
    }
}

TEST(Easing, NamesAreSpelledExactly) {
    // Wrong case, a trailing space and an empty name must all miss, so the lookup may neither fold
    // case nor trim.
    for (std::string_view bad : {"", "easeinoutexpo", "EaseInOutExpo", "easeInOutExpo ", "spring"})
        EXPECT_FALSE(find_ease(bad)) << bad;
}

}  // namespace
