// The sound card through SDL2: the mixer's samples of each frame are queued to the device, with a
// short lead so that frame-time jitter does not starve it and a cap so that latency stays low.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioDevice {
public:
    // Null with a reason when no audio device can be opened; the game then runs silent.
    static std::unique_ptr<AudioDevice> open(int sample_rate, std::string& error);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void queue(const std::vector<float>& samples);
    // Seconds of sound waiting in the device's queue.
    float queued_seconds() const;
    std::string driver() const;

private:
    AudioDevice() = default;
    uint32_t device_ = 0;
    int sample_rate_ = 44100;
};

}  // namespace engine
