// RandomSound: plays one clip, picked at random, when its object starts.
#pragma once

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/class_info.h"

namespace world {

class RandomSound : public engine::Component {
public:
    static constexpr const char* class_label = "RandomSound";
    static void describe(engine::ClassBuilder<RandomSound>& b);

    std::vector<const engine::AudioClip*> zvuky;
    engine::Ref<engine::AudioSource> audio;  // own

    void start() override;
};

}  // namespace world
