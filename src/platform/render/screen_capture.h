// Screen capture to PNG files: the game asks for a capture and the front end saves the next
// frame it draws. Without a window the request is logged and dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace engine {

class ScreenCapture : public EngineSystem {
public:
    void capture(std::filesystem::path file) { requests_.push_back(std::move(file)); }
    // The front end takes the requests after drawing a frame.
    std::vector<std::filesystem::path> take_requests() { return std::move(requests_); }
    void set_window_attached(bool attached) { window_attached_ = attached; }
    void end_of_frame(World& world) override;

private:
    std::vector<std::filesystem::path> requests_;
    bool window_attached_ = false;
};

// Writes 8-bit RGBA pixels, top row first; false with a reason when the file cannot be written.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace engine
