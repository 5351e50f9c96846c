// Capture requests and PNG writing with stb_image_write.
#include "platform/render/screen_capture.h"

#include <stb/stb_image_write.h>

namespace engine {

void ScreenCapture::end_of_frame(World& world) {
    // With a window attached the requests stay queued, since the front end collects them through
    // take_requests.
    if (window_attached_ || requests_.empty()) return;
    for (const auto& file : requests_)
        world.log().warning("screenshot " + file.string() + " not taken: no window");
    requests_.clear();
}

bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<uint8_t>& rgba, std::string& error) {
    // The sign tests come first so that the casts never see a negative size; a 2 x 2 picture needs
    // 16 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no picture to save";
        return false;
    }
    // The error code is not looked at: a folder that could not be made shows up as a failed write
    // below.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace engine
