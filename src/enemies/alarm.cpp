// Alarm's sound.
#include "enemies/alarm.h"

#include "platform/ai/messages.h"

namespace enemies {

// Plays alarmSound once through the entity's AudioSource when the get_help message arrives;
// describe ties that message to its handler.
void Alarm::describe(engine::ClassBuilder<Alarm>& b) {
    b.field("alarmSound", &Alarm::alarmSound)
        .handler(engine::ai::message::get_help, &Alarm::OnGetHelp);
}

void Alarm::OnGetHelp() {
    if (auto* source = entity().find_component<engine::AudioSource>())
        source->play_once(alarmSound);
}

}  // namespace enemies
