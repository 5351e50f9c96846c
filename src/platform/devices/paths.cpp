// The preference folder through SDL, which knows each platform's place for it.
#include "platform/devices/paths.h"

#include <SDL.h>

namespace engine {

std::filesystem::path preference_folder() {
    char* folder = SDL_GetPrefPath("sixtyhunts", "sixtyhunts");
    if (!folder) return {};
    std::filesystem::path path(folder);
    SDL_free(folder);
    return path;
}

}  // namespace engine
