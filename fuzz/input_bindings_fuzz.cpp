// Any bytes read as input.json either come back as declared actions or an InputBindingsError;
// the actions always map onto SDL's controls, and a frame of key, mouse and gamepad input through
// that mapping writes only finite axes.
#include <SDL.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/devices/input_devices.h"
#include "platform/ui/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<engine::World> world = fuzz_support::quiet_world();
    engine::InputBindings bindings;
    try {
        bindings = engine::parse_input_bindings(fuzz_support::text_of(data, size));
    } catch (const engine::InputBindingsError&) {
        return 0;
    }
    engine::InputDevices devices(bindings);
    engine::UiLayout layout;
    engine::ScreenSize screen;
    SDL_Event events[4]{};
    events[0].type = SDL_KEYDOWN;
    events[0].key.keysym.scancode = SDL_SCANCODE_Q;
    events[1].type = SDL_MOUSEWHEEL;
    events[1].wheel.y = 1;
    events[2].type = SDL_CONTROLLERAXISMOTION;
    events[2].caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    events[2].caxis.value = 32767;
    events[3].type = SDL_CONTROLLERBUTTONDOWN;
    events[3].cbutton.button = SDL_CONTROLLER_BUTTON_START;
    for (const SDL_Event& e : events) devices.handle(*world, layout, e, screen);
    devices.apply(*world, layout, 1.0f / 60);
    for (const auto& axis : devices.mapping().axes) {
        if (!std::isfinite(world->input().axis(axis.name))) __builtin_trap();
    }
    devices.release_all(*world);
    world->input().release_all();
    world->log().clear();
    return 0;
}
