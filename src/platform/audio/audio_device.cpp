// SDL audio device with a sample queue.
#include "platform/audio/audio_device.h"

#include <SDL.h>

namespace engine {

namespace {
// The queue is topped up to the lead and takes no more beyond the cap: at 44100 Hz, about 1764 and
// 8820 samples.
constexpr float lead_seconds = 0.04f;
constexpr float cap_seconds = 0.2f;
}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(int sample_rate, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // Zeroing leaves the callback null, which SDL requires for a device that is fed through
    // SDL_QueueAudio.
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    // SDL converts to whatever the card wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        // No AudioDevice exists yet whose destructor would balance the successful init, so this
        // path does it itself.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<AudioDevice> d(new AudioDevice());
    d->device_ = id;
    d->sample_rate_ = sample_rate;
    // SDL opens devices paused; without this the queue would fill and never drain.
    SDL_PauseAudioDevice(id, 0);
    return d;
}

AudioDevice::~AudioDevice() {
    // The device is closed before the subsystem that owns it is released.
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

float AudioDevice::queued_seconds() const {
    // Bytes to samples to seconds; this holds because the device is mono, one float per sample
    // frame. 35280 bytes are 8820 samples, or 0.2 s at 44100 Hz.
    return static_cast<float>(SDL_GetQueuedAudioSize(device_)) / sizeof(float) /
           static_cast<float>(sample_rate_);
}

void AudioDevice::queue(const std::vector<float>& samples) {
    float queued = queued_seconds();
    // Behind by more than the cap (a long stall): drop this frame rather than lag behind the
    // picture.
    if (queued > cap_seconds) return;
    // With 0.01 s queued, about 0.03 s of silence goes in ahead of this frame's samples, even when
    // the frame itself brings none.
    if (queued < lead_seconds) {
        std::vector<float> silence(
            static_cast<size_t>((lead_seconds - queued) * static_cast<float>(sample_rate_)), 0.0f);
        SDL_QueueAudio(device_, silence.data(),
                       static_cast<Uint32>(silence.size() * sizeof(float)));
    }
    if (!samples.empty())
        SDL_QueueAudio(device_, samples.data(),
                       static_cast<Uint32>(samples.size() * sizeof(float)));
}

std::string AudioDevice::driver() const {
    // SDL returns null when no audio driver is initialised.
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "?";
}

}  // namespace engine
