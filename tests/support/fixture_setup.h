// The tests' fixtures: scenes, templates and classes that only tests and scenarios use, kept out
// of the shipped game and laid over content/ for every world a test process makes.
#pragma once

#include <filesystem>

#include "platform/core/class_info.h"

namespace testing_support {

void register_fixture_classes(engine::ClassRegistry& registry);
// tests/content/: the fixture scenes, templates and the tests' build list.
std::filesystem::path fixture_content_dir();

}  // namespace testing_support
