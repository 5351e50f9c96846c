// One random clip at start.
#include "world/random_sound.h"

#include "platform/core/required_refs.h"
#include "platform/core/world.h"

namespace world {

void RandomSound::describe(engine::ClassBuilder<RandomSound>& b) {
    b.field("zvuky", &RandomSound::zvuky).own("audio", &RandomSound::audio);
}

void RandomSound::start() {
    audio = entity().find_component<engine::AudioSource>();
    // An empty list would leave nothing to pick from: say so once and stay silent.
    if (!engine::RequiredRefs(*this)
             .need(audio.get() != nullptr, "an AudioSource on its object")
             .need(!zvuky.empty(), "a clip in field \"zvuky\"")
             .report("no sound plays"))
        return;
    int i = world().random().range(0, static_cast<int>(zvuky.size()));
    audio->clip = zvuky[static_cast<size_t>(i)];
    audio->play();
}

}  // namespace world
