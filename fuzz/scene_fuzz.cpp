// Any text given as a scene file, and again as a template file, either loads or is refused with a
// SceneError; either way the world stays sound: templates stay in their store, a refused scene
// leaves nothing behind. One world serves every input; what an input built goes before the next.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/core/json_text.h"
#include "platform/core/scene_loader.h"

namespace {

engine::World& fuzz_world() {
    static std::unique_ptr<engine::World> world = fuzz_support::quiet_world();
    return *world;
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// Scene objects are never template objects, and the store holds nothing else.
void check_stores(const engine::World& world) {
    for (const auto& root : world.roots()) check(!root->is_template() && !root->parent());
    for (const auto& t : world.templates()) check(t->is_template() && !t->active_in_tree());
}

// Every scene object goes at once, persistent ones too; an empty frame then settles the
// world's lists. Templates of the content stay cached, as they would in the game.
void clear(engine::World& world) {
    while (!world.roots().empty()) world.destroy_at_once(world.roots().back().get());
    world.step();
    world.log().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& world = fuzz_world();
    engine::Json json;
    try {
        json = engine::parse_json_text(fuzz_support::text_of(data, size));
    } catch (const engine::JsonTextError&) {
        return 0;
    }

    // As a scene file, the way the world loads one once it is read.
    try {
        world.load_scene_json_now(json, "fuzz_scene.json", "fuzz_scene");
    } catch (const engine::SceneError&) {
        check(world.roots().empty());
    }
    check_stores(world);
    clear(world);

    // As a template file: built into the store, copied into the scene, then dropped.
    try {
        engine::Entity* stored = engine::build_template_json(world, json, "fuzz_template.json");
        check(stored->is_template());
        engine::Entity* copy = world.copy_object(*stored);
        check(!copy->is_template() && copy->name() == stored->name());
        check_stores(world);
        world.destroy_at_once(stored);
    } catch (const engine::SceneError&) {
        check(world.roots().empty());
    }
    check_stores(world);
    clear(world);
    return 0;
}
