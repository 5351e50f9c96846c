// Where the platform keeps per-user files: SDL's preference folder for this game.
#pragma once

#include <filesystem>

namespace engine {

// The per-user preference folder (created if missing), or empty when the platform has none.
std::filesystem::path preference_folder();

}  // namespace engine
