// Numbers at the edges of what the registration tables accept: handler arguments held to the int
// range, floats that do not fit a float, and the ranges a table gives its fields.
#include "platform/core/class_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/kit/fields.h"
#include "platform/kit/hitscan_firer.h"
#include "platform/ui/geometry.h"
#include "support/test_world.h"
#include "weapons/generic_shooter.h"

namespace {

using namespace engine;

constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(ValueToArgTest, AFloatForAnIntIsTruncatedAndHeldToTheIntRange) {
    // Covers truncation toward zero, both ends of the int range, NaN (0) and the infinities.
    // 2147483647.0f has no exact float and rounds up to 2147483648, one past int_max, so it must
    // be held. 2147483520 is the largest float below that, the spacing there being 128, and has to
    // come through exactly.
    const std::pair<float, int> cases[] = {{2.9f, 2},
                                           {-2.9f, -2},
                                           {0.99f, 0},
                                           {3e9f, int_max},
                                           {-3e9f, int_min},
                                           {std::nanf(""), 0},
                                           {inf, int_max},
                                           {-inf, int_min},
                                           {2147483647.0f, int_max},
                                           {-2147483648.0f, int_min},
                                           {2147483520.0f, 2147483520},
                                           {-2147483520.0f, -2147483520}};
    for (auto [f, want] : cases) {
        // No case expects 12345, so a conversion that returns true without writing its output
        // fails the comparison.
        int out = 12345;
        EXPECT_TRUE(value_to_arg(Value(f), out)) << f;
        EXPECT_EQ(out, want) << f;
    }
}

// A component whose table gives some of its fields ranges.
class Ranged : public Component {
public:
    // A range belongs to the field named just before it. "free", "where", "flat" and "count" have
    // none, so only the limits of float and int apply to them.
    static void describe(ClassBuilder<Ranged>& b) {
        b.field("rays", &Ranged::rays)
            .range(1, 64)
            .field("rate", &Ranged::rate)
            .range(0, 0.5)
            .field("offset", &Ranged::offset)
            .range(-10, 10)
            .field("steps", &Ranged::steps)
            .range(0, 9)
            .field("free", &Ranged::free)
            .field("where", &Ranged::where)
            .field("flat", &Ranged::flat)
            .field("count", &Ranged::count);
    }
    int rays = 1;
    float rate = 0.25f;
    Vec3 offset;
    // A list takes its range per element: [0, 10, 3] is refused because of the 10, not because of
    // its length.
    std::vector<int> steps;
    float free = 0;
    Vec3 where;
    Vec2 flat;
    int count = 0;
};

// Reading a field needs a reader that can look up objects, templates and assets. The fields tested
// here hold only numbers, so one that finds nothing is enough.
class NoObjects : public FieldReader {
public:
    Entity* object_at(const std::string&) override { return nullptr; }
    Entity* template_named(const std::string&) override { return nullptr; }
    const Asset* asset_named(AssetKind, const std::string&) override { return nullptr; }
};

// Numbers, or lists of them, equal to float precision.
bool same_numbers(const Json& a, const Json& b) {
    if (a.is_array() != b.is_array()) return false;
    if (!a.is_array()) {
        double x = a.get<double>(), y = b.get<double>();
        // The tolerance scales with the larger value, so 3.4e38 and 0.5 are held to the same
        // relative precision. Two zeros give 0 <= 0, which is why the comparison is not strict.
        return std::fabs(x - y) <= 1e-6 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same_numbers(a[i], b[i])) return false;
    }
    return true;
}

struct FieldCase {
    const char* field;
    const char* json;
    // Empty when the value is taken; otherwise a part of the refusal.
    const char* refusal;
};

TEST(FieldRangeTest, ValuesOutsideAFieldsRangeAreRefusedAndLeaveItAsItWas) {
    auto world = testing_support::quiet_world();
    world->registry().add<Ranged>("Ranged");
    // The cases sit on and just past each limit. Both ends are allowed, and 64.0 counts as the int
    // 64. For "rate", 1e39 fails the field's own range, while for "free", which has none, the same
    // number is reported as out of float range. The accepted 3.4028234663852886e38 is the largest
    // float.
    const FieldCase cases[] = {
        {"rays", "1", ""},
        {"rays", "64", ""},
        {"rays", "64.0", ""},
        {"rays", "0", "0 is outside the allowed range 1 to 64"},
        {"rays", "65", "65 is outside the allowed range 1 to 64"},
        {"rays", "2147483647", "2147483647 is outside the allowed range 1 to 64"},
        {"rays", "-2147483648", "outside the allowed range 1 to 64"},
        {"rays", "\"many\"", "expected int"},
        {"rate", "0.5", ""},
        {"rate", "0", ""},
        {"rate", "0.5000001", "outside the allowed range 0 to 0.5"},
        {"rate", "-1e-9", "outside the allowed range 0 to 0.5"},
        {"rate", "1e39", "outside the allowed range 0 to 0.5"},
        {"offset", "[-10, 0, 10]", ""},
        {"offset", "[0, 10.5, 0]", "10.5 is outside the allowed range -10 to 10"},
        {"steps", "[0, 9, 3]", ""},
        {"steps", "[0, 10, 3]", "10 is outside the allowed range 0 to 9"},
        {"free", "-1e30", ""},
        {"free", "3.4028234663852886e38", ""},
        {"free", "1e39", "out of float range"},
        {"free", "-1e39", "out of float range"},
        {"where", "[0, 1e39, 0]", "out of float range"},
        {"flat", "[-1e39, 0]", "out of float range"},
        {"count", "3000000000", "3000000000 is out of int range"},
        {"count", "-2147483648", ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.json);
        // Each case gets a fresh component, so a value accepted by one case cannot hide a failure
        // in the next.
        Ranged* r = world->create_object("ranged")->add_component<Ranged>();
        // The list starts non-empty so that a refused read which cleared it or stored part of it
        // would show. With [0, 10, 3] the first element is fine and the second is not, yet the
        // field must still read [4].
        r->steps = {4};
        const FieldInfo* f = r->class_info().find_field(c.field);
        ASSERT_NE(f, nullptr);
        const Json before = f->write(*r);
        NoObjects reader;
        // Stays empty when the read succeeds. Only FieldError is caught, so an exception of
        // another kind fails the test.
        std::string refusal;
        try {
            f->read(*r, Json::parse(c.json), reader);
        } catch (const FieldError& e) {
            refusal = e.what();
        }
        if (*c.refusal == 0) {
            EXPECT_EQ(refusal, "");
            // An accepted value is written back and compared loosely, because the field holds a
            // float where the JSON holds a double.
            EXPECT_TRUE(same_numbers(f->write(*r), Json::parse(c.json))) << f->write(*r);
            continue;
        }
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        // Both sides come from the same untouched field, so here the comparison can be exact.
        EXPECT_EQ(f->write(*r), before);
    }
}

TEST(FieldRangeTest, TheRayCountOfAShotIsBoundedWhereverItIsRead) {
    auto world = testing_support::quiet_world();
    Entity* o = world->create_object("gun");
    auto* firer = o->add_component<HitscanFirer>();
    auto* gun = o->add_component<weapons::genericShooter>();
    // Two unrelated component classes share the checks through their base pointer; only the
    // spelling of the field name differs.
    for (Component* c : {static_cast<Component*>(firer), static_cast<Component*>(gun)}) {
        const char* field = c == firer ? "projectile_count" : "projectilecount";
        SCOPED_TRACE(field);
        EXPECT_FALSE(write_field(*c, field, 2147483647));
        EXPECT_FALSE(write_field(*c, field, 0));
        // The 1 is the default, still in place after both the too large and the too small write
        // were refused.
        EXPECT_EQ(read_field(*c, field), Json(1));
        EXPECT_TRUE(write_field(*c, field, 8));
        EXPECT_EQ(read_field(*c, field), Json(8));
    }
}

// What the game ships stays inside every range: each scene of the content folder and each
// template loads.
TEST(FieldRangeTest, TheShippedContentStaysInsideTheRanges) {
    auto world = testing_support::quiet_world();
    // content/ and the tests' fixture folder laid over it.
    std::vector<std::filesystem::path> folders{world->options().content_dir};
    // Each folder must hold both a "templates" and a "scenes" subfolder, since directory_iterator
    // throws on a missing one.
    for (const auto& dir : world->options().overlay_dirs) folders.push_back(dir);
    int templates = 0, scenes = 0;
    for (const auto& content : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(content / "templates")) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_NE(world->template_named(entry.path().stem().string()), nullptr);
            ++templates;
        }
        for (const auto& entry : std::filesystem::directory_iterator(content / "scenes")) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_NO_THROW(world->load_scene_file_now(entry.path(), entry.path().stem().string()));
            ++scenes;
        }
    }
    // Without these minimums, empty folders would let the loops pass having checked nothing.
    EXPECT_GE(templates, 10);
    EXPECT_GE(scenes, 3);
}

}  // namespace
