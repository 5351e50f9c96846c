// Sound for the audio clips the content lists: decoded from WAV files or synthesised at
// start-up from short recipes (layers of tones and noise with envelopes), so that the game makes
// sound without recorded assets. A clip keeps the length the asset list gives it, so play-state
// timing is the same with and without a device.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/class_info.h"

namespace engine {

class World;
struct AudioClip;

// Renders one recipe into the clip's samples at its sample rate; false with a reason (a value of
// the wrong type or out of range, a clip too long), the clip then left without samples.
bool synthesise(const Json& recipe, AudioClip& clip, std::string& error);

// Decodes a WAV file into the clip, which takes the file's length (at most a minute); false with
// a reason.
bool decode_wav_file(const std::filesystem::path& file, AudioClip& clip, std::string& error);

// Reads the sounds file ({"recipes": {name: recipe}, "clips": {clip: {"recipe" | "layers" |
// "file", "pitch"}}}) and fills the samples of the listed clips. WAV files are read from the
// `sounds` folder beside it. Problems are logged with file and clip, and a clip with a problem
// stays silent; returns the clips filled.
int load_sounds(World& world, const std::filesystem::path& file);

// The same for the parsed contents of `file`.
int fill_sound_clips(World& world, const Json& sounds, const std::filesystem::path& file);

}  // namespace engine
