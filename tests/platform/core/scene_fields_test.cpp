// The one field-value reader: paths resolve in the world's tree, or among a file's own objects
// when it is given them; a missing path or template is an error that names it.
#include "platform/core/scene_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "support/test_world.h"

namespace {

using engine::Entity;
using engine::FieldError;
using engine::SceneFieldReader;

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const FieldError& e) {
        return e.what();
    }
    return "";
}

TEST(SceneFieldReader, PathsResolveInTheWorldOrAmongTheFilesOwnObjects) {
    auto world = testing_support::quiet_world();
    Entity* a = world->create_object("A");
    Entity* b = world->create_object("B", a);
    Entity* other = world->create_object("Other");

    SceneFieldReader in_world(*world);
    EXPECT_EQ(in_world.object_at("A/B"), b);
    EXPECT_EQ(in_world.object_at("Other"), other);
    EXPECT_EQ(error_of([&] { in_world.object_at("A/Missing"); }),
              "no object at path \"A/Missing\"");

    // A file's paths name its own objects only, not whatever else the world holds.
    std::vector<Entity*> roots{a};
    SceneFieldReader in_file(*world, &roots);
    EXPECT_EQ(in_file.object_at("A/B"), b);
    EXPECT_EQ(error_of([&] { in_file.object_at("Other"); }),
              "no object at path \"Other\" in this file");
}

TEST(SceneFieldReader, AMissingTemplateIsAnErrorNamingIt) {
    auto world = testing_support::quiet_world();
    SceneFieldReader reader(*world);
    for (const char* name : {"no such template", "../prefs"}) {
        SCOPED_TRACE(name);
        std::string error = error_of([&] { reader.template_named(name); });
        EXPECT_NE(error.find(std::string("\"") + name + "\""), std::string::npos) << error;
    }
}

}  // namespace
