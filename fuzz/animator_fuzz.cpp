// Any text given as the fields of an Animator, on a small object with a clip player, either loads
// (with its mistakes named in the log and left out) or is refused with the scene; a loaded one then
// runs frames, with its parameters written, frozen time and a switch-off, and stays in its states.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/json_text.h"

namespace {

// The world is built on the first call and shared by every later input, so each run has to leave
// it without root objects and with its log cleared. The clips cover a looping one, a one-shot and
// one of zero length. The event at 0.5 s falls inside fz_idle (1 s) but past the end of fz_attack
// (0.3 s), and both curve keys of fz_empty sit at time 0.
engine::World& fuzz_world() {
    static std::unique_ptr<engine::World> world = [] {
        auto w = fuzz_support::quiet_world();
        auto clip = [&](const char* name, float length, bool loop) {
            engine::AnimationClip& c = w->assets().add<engine::AnimationClip>(name);
            c.length = length;
            c.loop = loop;
            c.events.push_back({0.5f, "Nothing"});
            c.curves.push_back({"", "position.y", {{0, 0}, {length, 1}}});
        };
        clip("fz_idle", 1, true);
        clip("fz_attack", 0.3f, false);
        clip("fz_empty", 0, false);
        return w;
    }();
    return *world;
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// An empty state name passes, and any other must match an entry in the animator's own list. The
// time is tested for NaN only, so an infinite value would pass.
void check_state(const engine::Animator& a) {
    const std::string& name = a.current_state_name();
    bool known = name.empty();
    for (const auto& s : a.states) known = known || s.name == name;
    check(known);
    check(!std::isnan(a.normalized_time()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& world = fuzz_world();
    engine::Json fields;
    try {
        fields = engine::parse_json_text(fuzz_support::text_of(data, size));
    } catch (const engine::JsonTextError&) {
        // The world has not been touched yet, so there is nothing to clear.
        return 0;
    }
    engine::Json scene = {
        {"objects",
         engine::Json::array(
             {{{"name", "Rig"},
               {"components", engine::Json::array(
                                  {{{"class", "Animation"},
                                    {"fields", {{"clips", {"fz_idle", "fz_attack", "fz_empty"}}}}},
                                   {{"class", "Animator"}, {"fields", fields}}})}}})}};
    try {
        world.load_scene_json_now(scene, "fuzz_animator.json", "fuzz_animator");
    } catch (const engine::SceneError&) {
        // A refused scene must leave no half-built objects, or they would carry over into the next
        // input.
        check(world.roots().empty());
        world.log().clear();
        return 0;
    }
    engine::Entity* rig = world.find_path("Rig");
    check(rig != nullptr);
    auto* animator = rig->find_component<engine::Animator>();
    check(animator != nullptr);
    const float values[] = {0, 1, -1, 0.5f, 1e30f, -1e30f};
    for (int frame = 0; frame < 12; ++frame) {
        size_t i = 0;
        for (const engine::AnimatorParameter& p : animator->parameters) {
            // The values rotate by one each frame: the first parameter gets 0 in frame 0 and 1e30
            // in frame 4, while the second gets 1 and -1e30. All the setters are called on each
            // parameter, whatever its type.
            float v = values[(i++ + static_cast<size_t>(frame)) % std::size(values)];
            animator->set_float(p.name, v);
            // Converting 1e30 to int is undefined behaviour, so huge values are replaced by 7.
            animator->set_integer(p.name, std::fabs(v) > 1e6f ? 7 : static_cast<int>(v));
            animator->set_bool(p.name, v > 0);
            if (frame % 3 == 0) animator->set_trigger(p.name);
        }
        world.set_time_scale(frame == 5 ? 0.0f : 1.0f);
        // Frame 8 is stepped and checked while the object is off, and frame 9 after it is back on.
        if (frame == 8) rig->set_active(false);
        if (frame == 9) rig->set_active(true);
        world.step();
        check_state(*animator);
    }
    world.set_time_scale(1);
    while (!world.roots().empty()) world.destroy_at_once(world.roots().back().get());
    world.step();
    world.log().clear();
    return 0;
}
