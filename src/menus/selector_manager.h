// SelectorManager: the main menu's weapon carousel. It describes the selected weapon in its
// labels, buys weapons with the menu controller's coins (gated by the player level), puts an owned
// weapon into the loadout slot being chosen, and undoes this visit's purchases on request.
#pragma once

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"
#include "platform/core/ref.h"
#include "platform/ui/labels.h"

namespace engine {
class Carousel;
}

namespace game {

class ItemsManager;
class ShopHost;

enum class ActionOnCLick { ChangeMaterial = 0, PlayAnimation = 1, SelectSelected = 2 };

class SelectorManager : public engine::Component {
public:
    static constexpr const char* class_label = "SelectorManager";
    static void describe(engine::ClassBuilder<SelectorManager>& b);

    // The click action: 0 change material, 1 play animation, 2 select into the loadout.
    int Onclick = static_cast<int>(ActionOnCLick::ChangeMaterial);
    const engine::Material* LockMaterial = nullptr;
    std::string AnimToPlay;
    engine::Ref<engine::Entity> GlobalVariables;  // the object carrying the menu's controller
    engine::Ref<engine::Entity> Menu;             // shown again when the carousel closes
    // The weapon table whose shop columns (name, price, level, description) the items take, in
    // the content folder; empty leaves the scene's values.
    std::string catalog = "weapons.json";
    // Where the carousel puts the main camera back when it closes: the menu scene gives its
    // camera's own place, so the view of the menu is the same after a visit to the shop.
    engine::Vec3 CameraHome{3.56f, 0, 0};
    int IndexSelected = 0;

    engine::Ref<engine::Text> TextSelectedName, ItemData, ItemPrice, TextLevel, TextTotalCoins,
        TextSelected, TextError, TextTypVyberu;

    const std::vector<ItemsManager*>& items() const { return items_; }

    void awake() override;
    void on_enable() override;
    void start() override;

    void Refresh();
    void Next() { Step(1); }
    void Previous() { Step(-1); }
    void Step(int delta);
    void OnSelected(int index);
    void OnSubmit(int index);
    void Buy();
    void Select();
    void Back();
    void ResetPurshase();
    void ClearError();
    // Shows the carousel with its "CanvasSelector" canvas (opened as a modal when it is one).
    void Open();

private:
    ShopHost* host() const;
    ItemsManager* selected_item() const;
    int player_level() const;
    void apply_catalog();
    void find_labels();
    void check_stored_slots();
    void show_error(const std::string& message);
    void close_after_select(ItemsManager& item);
    void hide_selector();
    engine::Entity* canvas() const;
    void show_locks();

    std::vector<ItemsManager*> items_;
    struct Bought {
        int weapon;
        int material_before;
    };
    // The weapons bought since the carousel started, for ResetPurshase.
    std::vector<Bought> bought_;
    int slots_at_start_[3] = {0, 2, 4};
    bool started_ = false;
};

}  // namespace game
