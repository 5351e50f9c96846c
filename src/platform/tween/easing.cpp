// The easing curves, written as the common closed forms so that a curve named here moves the way
// the same name does everywhere else.
#include "platform/tween/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::tween {

namespace {

// Turns a curve name into an enum value and back, and computes how far along a motion is at a
// given share of its time. Both lookups scan this one table from the top, while ease_value clamps
// the time, settles the two ends itself and leaves what lies between to evaluate. There is no
// mutable state, so calls may come in any order. A new curve needs a row here and a case in
// evaluate: without the row it has no name to be found by, and without the case it moves linearly.
constexpr EaseName names[] = {
    {"linear", Ease::linear},
    {"easeInQuad", Ease::in_quad},
    {"easeOutQuad", Ease::out_quad},
    {"easeInOutQuad", Ease::in_out_quad},
    {"easeInCubic", Ease::in_cubic},
    {"easeOutCubic", Ease::out_cubic},
    {"easeInOutCubic", Ease::in_out_cubic},
    {"easeInQuart", Ease::in_quart},
    {"easeOutQuart", Ease::out_quart},
    {"easeInOutQuart", Ease::in_out_quart},
    {"easeInQuint", Ease::in_quint},
    {"easeOutQuint", Ease::out_quint},
    {"easeInOutQuint", Ease::in_out_quint},
    {"easeInSine", Ease::in_sine},
    {"easeOutSine", Ease::out_sine},
    {"easeInOutSine", Ease::in_out_sine},
    {"easeInExpo", Ease::in_expo},
    {"easeOutExpo", Ease::out_expo},
    {"easeInOutExpo", Ease::in_out_expo},
    {"easeInCirc", Ease::in_circ},
    {"easeOutCirc", Ease::out_circ},
    {"easeInOutCirc", Ease::in_out_circ},
    {"easeInBack", Ease::in_back},
    {"easeOutBack", Ease::out_back},
    {"easeInOutBack", Ease::in_out_back},
    {"easeInElastic", Ease::in_elastic},
    {"easeOutElastic", Ease::out_elastic},
    {"easeInOutElastic", Ease::in_out_elastic},
    {"easeInBounce", Ease::in_bounce},
    {"easeOutBounce", Ease::out_bounce},
    {"easeInOutBounce", Ease::in_out_bounce},
};

constexpr double pi = std::numbers::pi;
// Sets how far Back swings out: in_back dips to about -0.1 near t = 0.42.
constexpr double back_c1 = 1.70158;
// The in-out form halves the height of each half, so it takes a larger constant to keep a dip of
// about 0.1.
constexpr double back_c2 = back_c1 * 1.525;
// One more than back_c1, so that in_back ends on back_c3 - back_c1 = 1.
constexpr double back_c3 = back_c1 + 1;
// The sine is fed t * 10, so one swing takes 3 / 10 of the duration; in_out_elastic feeds it t *
// 20, and a swing takes 4.5 / 20.
constexpr double elastic_c4 = 2 * pi / 3;
constexpr double elastic_c5 = 2 * pi / 4.5;

double power_in(double t, int n) { return std::pow(t, n); }
double power_out(double t, int n) { return 1 - std::pow(1 - t, n); }
double power_in_out(double t, int n) {
    return t < 0.5 ? std::pow(2, n - 1) * std::pow(t, n) : 1 - std::pow(-2 * t + 2, n) / 2;
}

// Four parabolas of the same steepness that touch 1 where they join. As n1 is d1 squared, the
// first reaches 1 at t = 1 / d1.
double bounce_out(double t) {
    constexpr double n1 = 7.5625, d1 = 2.75;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        // Moves t to the low point of this arc: t = 0.5 becomes about -0.045, which gives 0.0156 +
        // 0.75 = 0.7656.
        t -= 1.5 / d1;
        return n1 * t * t + 0.75;
    }
    if (t < 2.5 / d1) {
        t -= 2.25 / d1;
        return n1 * t * t + 0.9375;
    }
    t -= 2.625 / d1;
    return n1 * t * t + 0.984375;
}

double evaluate(Ease e, double t) {
    switch (e) {
        case Ease::linear: return t;
        case Ease::in_quad: return power_in(t, 2);
        case Ease::out_quad: return power_out(t, 2);
        case Ease::in_out_quad: return power_in_out(t, 2);
        case Ease::in_cubic: return power_in(t, 3);
        case Ease::out_cubic: return power_out(t, 3);
        case Ease::in_out_cubic: return power_in_out(t, 3);
        case Ease::in_quart: return power_in(t, 4);
        case Ease::out_quart: return power_out(t, 4);
        case Ease::in_out_quart: return power_in_out(t, 4);
        case Ease::in_quint: return power_in(t, 5);
        case Ease::out_quint: return power_out(t, 5);
        case Ease::in_out_quint: return power_in_out(t, 5);
        case Ease::in_sine: return 1 - std::cos(t * pi / 2);
        case Ease::out_sine: return std::sin(t * pi / 2);
        case Ease::in_out_sine: return -(std::cos(pi * t) - 1) / 2;
        // Gives 2^-10, about 0.001, at t = 0 rather than 0, which is why ease_value answers the
        // ends itself.
        case Ease::in_expo: return std::pow(2, 10 * t - 10);
        case Ease::out_expo: return 1 - std::pow(2, -10 * t);
        case Ease::in_out_expo:
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case Ease::in_circ: return 1 - std::sqrt(1 - t * t);
        case Ease::out_circ: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::in_out_circ:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                           : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        case Ease::in_back: return back_c3 * t * t * t - back_c1 * t * t;
        case Ease::out_back: return 1 + back_c3 * std::pow(t - 1, 3) + back_c1 * std::pow(t - 1, 2);
        case Ease::in_out_back:
            return t < 0.5
                       ? (std::pow(2 * t, 2) * ((back_c2 + 1) * 2 * t - back_c2)) / 2
                       : (std::pow(2 * t - 2, 2) * ((back_c2 + 1) * (t * 2 - 2) + back_c2) + 2) / 2;
        case Ease::in_elastic:
            return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * elastic_c4);
        case Ease::out_elastic:
            return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * elastic_c4) + 1;
        case Ease::in_out_elastic:
            return t < 0.5
                       ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * elastic_c5)) / 2
                       : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * elastic_c5)) /
                                 2 +
                             1;
        // Runs the out curve backwards and upside down, so the small bounces come first.
        case Ease::in_bounce: return 1 - bounce_out(1 - t);
        case Ease::out_bounce: return bounce_out(t);
        case Ease::in_out_bounce:
            return t < 0.5 ? (1 - bounce_out(1 - 2 * t)) / 2 : (1 + bounce_out(2 * t - 1)) / 2;
    }
    // Reached only by a value that has no case above.
    return t;
}

}  // namespace

std::span<const EaseName> ease_names() { return names; }

// The comparison is case-sensitive; an unknown name gives nullopt, so the caller picks the
// fallback, as TweenSystem::ease_for does with a warning.
std::optional<Ease> find_ease(std::string_view name) {
    for (const EaseName& n : names) {
        if (n.name == name) return n.ease;
    }
    return std::nullopt;
}

std::string_view ease_name(Ease ease) {
    for (const EaseName& n : names) {
        if (n.ease == ease) return n.name;
    }
    return "linear";
}

float ease_value(Ease ease, float t) {
    double s = std::clamp(static_cast<double>(t), 0.0, 1.0);
    // The exponential and elastic forms only come near their end points; the ends are exact.
    if (s <= 0) return 0;
    if (s >= 1) return 1;
    // Here s lies strictly between 0 and 1, which keeps the square roots of the Circ forms real.
    // The result is not clamped, so Back and Elastic may leave 0..1.
    return static_cast<float>(evaluate(ease, s));
}

}  // namespace engine::tween
