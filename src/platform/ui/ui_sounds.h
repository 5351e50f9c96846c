// The sounds of the screen UI: a click for every button, and the answers of a shop (a purchase,
// a refusal). The clips are named once for the whole game (content lists them with the other
// sounds); a button may name its own. They play on one source kept across scene switches and
// on real time, so a click that loads a scene or lands on a frozen pause panel is still heard.
#pragma once

#include <array>
#include <string>

#include "platform/core/ref.h"
#include "platform/core/world.h"

namespace engine {

struct AudioClip;
class AudioSource;

enum class UiSound { click, purchase, refused };

class UiSounds : public EngineSystem {
public:
    // The clip names the content is expected to declare; a name it lacks plays nothing.
    static constexpr const char* default_click = "ui_click";
    static constexpr const char* default_purchase = "ui_purchase";
    static constexpr const char* default_refused = "ui_refused";

    void set_clip(UiSound sound, std::string clip) { clips_[index(sound)] = std::move(clip); }
    const std::string& clip_name(UiSound sound) const { return clips_[index(sound)]; }

    void play(World& world, UiSound sound);
    // A clip of its own (a button's); null plays nothing.
    void play(World& world, const AudioClip* clip);
    // The source the sounds play on; made on first use.
    AudioSource* speaker(World& world);

private:
    static size_t index(UiSound sound) { return static_cast<size_t>(sound); }
    std::array<std::string, 3> clips_{default_click, default_purchase, default_refused};
    Ref<AudioSource> speaker_;
};

// The world's UI sounds (installed with the UI); does nothing without them.
void play_ui_sound(World& world, UiSound sound);

}  // namespace engine
