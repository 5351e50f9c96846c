// A weapon item's fields and its display material.
#include "menus/items_manager.h"

#include "platform/render/mesh_renderer.h"

namespace game {

// Binds a shop item's fields to their data names and works out its display material. Both material
// methods share materialSelected and the entity's mesh renderer, whose own material takes
// precedence when there is one.
void ItemsManager::describe(engine::ClassBuilder<ItemsManager>& b) {
    b.field("Materials", &ItemsManager::Materials)
        .field("Locked", &ItemsManager::Locked)
        .field("ItemData", &ItemsManager::ItemData)
        .field("AvailableAtLvl", &ItemsManager::AvailableAtLvl)
        .field("value", &ItemsManager::value)
        .field("CustomAnimation", &ItemsManager::CustomAnimation)
        .field("first", &ItemsManager::first)
        .field("second", &ItemsManager::second)
        .field("third", &ItemsManager::third)
        .own("materialSelected", &ItemsManager::materialSelected);
}

const engine::Material* ItemsManager::displayed_material() const {
    // With a renderer, its material is returned even when it differs from the one materialSelected
    // points at.
    if (auto* renderer = entity().find_component<engine::MeshRenderer>()) {
        return renderer->shared_material();
    }
    if (materialSelected >= 0 && materialSelected < static_cast<int>(Materials.size())) {
        return Materials[materialSelected];
    }
    return nullptr;
}

void ItemsManager::show_material(int index) {
    const int count = static_cast<int>(Materials.size());
    if (count == 0) return;
    // The second modulo brings negative indexes into range: with 3 materials, -1 becomes 2 and 3
    // becomes 0.
    materialSelected = ((index % count) + count) % count;
    if (auto* renderer = entity().find_component<engine::MeshRenderer>()) {
        renderer->set_shared_material(Materials[materialSelected]);
    }
}

}  // namespace game
