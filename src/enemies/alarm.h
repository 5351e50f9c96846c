// Alarm: the alarm sound a monster plays when its call-for-help state starts.
#pragma once

#include "platform/audio/audio_source.h"

namespace enemies {

class Alarm : public engine::Component {
public:
    static constexpr const char* class_label = "Alarm";
    static void describe(engine::ClassBuilder<Alarm>& b);

    const engine::AudioClip* alarmSound = nullptr;

    void OnGetHelp();
};

}  // namespace enemies
