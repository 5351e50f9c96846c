// The UI's click, purchase and refusal sounds on one kept source.
#include "platform/ui/ui_sounds.h"

#include "platform/audio/audio_source.h"

namespace engine {

AudioSource* UiSounds::speaker(World& world) {
    if (AudioSource* s = speaker_.get()) return s;
    Entity* object = world.create_object("UI Sounds");
    world.keep_across_scenes(object);
    auto* source = object->add_component<AudioSource>();
    source->unscaled_time = true;
    speaker_ = source;
    return source;
}

void UiSounds::play(World& world, UiSound sound) {
    play(world, world.assets().find<AudioClip>(clip_name(sound)));
}

void UiSounds::play(World& world, const AudioClip* clip) {
    if (!clip) return;
    AudioSource* source = speaker(world);
    // The newest sound replaces one still playing: a refusal right after its button's click is
    // heard as the refusal.
    source->stop();
    source->clip = clip;
    source->play();
}

void play_ui_sound(World& world, UiSound sound) {
    if (auto* sounds = world.system<UiSounds>()) sounds->play(world, sound);
}

}  // namespace engine
