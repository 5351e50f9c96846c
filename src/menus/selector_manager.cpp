// The weapon carousel's labels, purchases, loadout selection and reset.
#include "menus/selector_manager.h"

#include <sstream>

#include "menus/items_manager.h"
#include "menus/pref_keys.h"
#include "menus/shop_catalog.h"
#include "menus/shop_host.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/ui/carousel.h"
#include "platform/ui/modal.h"
#include "platform/ui/ui_sounds.h"

namespace game {

namespace {

// Runs the weapon shop: it gathers the weapon items among its children, fills them from an
// optional catalog file, and handles browsing, buying and choosing a weapon for a loadout slot. An
// item's position in items_ is at once its weapon index, its catalog row and its ownership key, so
// the order of the children matters. awake builds the list before start finds the labels and draws
// them. After that the handlers change IndexSelected, the store or an item's lock and call Refresh
// to redraw. Coins go through the ShopHost found on GlobalVariables, while slots and ownership are
// stored in the preferences.
constexpr float error_clear_delay = 3;
// Indexed by the value stored under choosing_slot (0 to 2); slot_names and the headings in Refresh
// follow the same order.
constexpr std::string_view slot_keys[3] = {pref::first_weapon, pref::second_weapon,
                                           pref::third_weapon};
constexpr const char* slot_names[3] = {"first", "second", "third"};
// Largest weapon table file the shop reads.
constexpr std::streamsize max_catalog_bytes = 1 << 20;

// Labels are optional, so a null one is skipped and callers need no check of their own.
void set_text(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}

bool has_binding(const std::vector<engine::HandlerBinding>& list, engine::Entity* target,
                 std::string_view handler) {
    for (const auto& b : list) {
        if (b.target.get() == target && b.handler == handler) return true;
    }
    return false;
}

}  // namespace

void SelectorManager::describe(engine::ClassBuilder<SelectorManager>& b) {
    // The range matches the three cases of the switch in OnSubmit. Handler strings are used by
    // name elsewhere: awake binds "OnSelected" and "OnSubmit", and show_error schedules
    // "ClearError", so renaming one here means renaming it there.
    b.field("Onclick", &SelectorManager::Onclick)
        .range(0, 2)
        .field("LockMaterial", &SelectorManager::LockMaterial)
        .field("AnimToPlay", &SelectorManager::AnimToPlay)
        .field("GlobalVariables", &SelectorManager::GlobalVariables)
        .field("Menu", &SelectorManager::Menu)
        .field("catalog", &SelectorManager::catalog)
        .field("CameraHome", &SelectorManager::CameraHome)
        .own("IndexSelected", &SelectorManager::IndexSelected)
        .handler("Refresh", &SelectorManager::Refresh)
        .handler("Next", &SelectorManager::Next)
        .handler("Previous", &SelectorManager::Previous)
        .handler("OnSelected", &SelectorManager::OnSelected)
        .handler("OnSubmit", &SelectorManager::OnSubmit)
        .handler("Buy", &SelectorManager::Buy)
        .handler("Select", &SelectorManager::Select)
        .handler("Back", &SelectorManager::Back)
        .handler("ResetPurshase", &SelectorManager::ResetPurshase)
        .handler("ClearError", &SelectorManager::ClearError)
        .handler("Open", &SelectorManager::Open);
}

// Children without ItemsManager are left out of items_ and so take no weapon index. The list must
// be complete before apply_catalog runs, because that pairs rows with items by position.
void SelectorManager::awake() {
    items_.clear();
    for (const auto& child : entity().children()) {
        if (auto* item = child->find_component<ItemsManager>()) items_.push_back(item);
    }
    if (items_.size() != entity().child_count()) {
        world().log().warning("shop: " + entity().path() +
                              " has children without ItemsManager; they are not weapons");
    }
    apply_catalog();
    // The carousel's selection and tap on the selected item come here.
    if (auto* carousel = entity().find_component<engine::Carousel>()) {
        // A binding that is already in the list is not added again; a second one would run the
        // handler twice for one selection.
        if (!has_binding(carousel->on_selected, &entity(), "OnSelected")) {
            carousel->on_selected.push_back({&entity(), "OnSelected"});
        }
        if (!has_binding(carousel->on_submit, &entity(), "OnSubmit")) {
            carousel->on_submit.push_back({&entity(), "OnSubmit"});
        }
    }
}

// With no catalog named, or one that can't be read, the items keep the scene's values. Problems
// found while parsing are logged, but the rows that did parse are still applied.
void SelectorManager::apply_catalog() {
    if (catalog.empty()) return;
    engine::Log& log = world().log();
    if (!is_plain_file_name(catalog)) {
        log.error("shop: catalog \"" + catalog + "\" is not a file name in the content folder");
        return;
    }
    std::string text, error;
    if (!engine::read_file_bounded(world().content_file(catalog),
                                   static_cast<size_t>(max_catalog_bytes), text, error)) {
        log.error("shop: " + catalog + ": " + error + "; the items keep the scene's values");
        return;
    }
    ShopCatalog table = parse_shop_catalog(text);
    for (const std::string& problem : table.problems)
        log.error("shop: " + catalog + ": " + problem);
    // The loop stops at the shorter list: with 23 items and 20 rows, items 20 to 22 keep their
    // scene values, and surplus rows are ignored.
    for (size_t i = 0; i < items_.size() && i < table.rows.size(); ++i) {
        const ShopRow& row = table.rows[i];
        ItemsManager& item = *items_[i];
        item.entity().set_name(row.name);
        item.value = row.price;
        item.AvailableAtLvl = row.level;
        item.ItemData = row.description;
        // The negative price is still stored on the item; Buy tests for it and refuses the sale.
        if (row.price < 0) {
            log.error("shop: weapon " + std::to_string(i) + " \"" + row.name +
                      "\" has a negative price (" + std::to_string(row.price) + ") in " + catalog +
                      "; it is not for sale");
        }
    }
    if (table.rows.size() < items_.size()) {
        log.warning("shop: " + catalog + " has " + std::to_string(table.rows.size()) +
                    " weapons for " + std::to_string(items_.size()) +
                    " items; the rest keep the scene's values");
    }
}

void SelectorManager::on_enable() {
    // Opened again: the heading names the slot now being chosen and the coins are current.
    if (!started_) return;
    show_locks();
    Refresh();
}

void SelectorManager::start() {
    started_ = true;
    find_labels();
    for (ItemsManager* item : items_) {
        // An owned item may still be drawn with the lock material and then changes to its first
        // own material. LockMaterial is tested for null so that an item with no material at all
        // does not count as a match.
        if (!item->Locked && !item->Materials.empty() && LockMaterial &&
            item->displayed_material() == LockMaterial) {
            item->show_material(0);
        }
    }
    engine::Prefs& prefs = world().prefs();
    // Taken once, here, and not on later openings; ResetPurshase puts these values back into slots
    // that hold a returned weapon.
    for (int s = 0; s < 3; ++s) slots_at_start_[s] = prefs.get_int(slot_keys[s]);
    check_stored_slots();
    IndexSelected = 0;
    if (auto* carousel = entity().find_component<engine::Carousel>()) carousel->select(0);
    show_locks();
    Refresh();
}

void SelectorManager::show_locks() {
    // An item may carry a child "Lock" (a badge drawn over it) shown while it is not owned.
    for (ItemsManager* item : items_) {
        for (const auto& child : item->entity().children()) {
            if (child->name() == "Lock") child->set_active(item->Locked);
        }
    }
}

// The name and description labels are required together: if either is missing, no label field is
// assigned. The others may be null, and set_text then skips them.
void SelectorManager::find_labels() {
    engine::World& w = world();
    auto label = [&w](const char* name) -> engine::Text* {
        engine::Entity* object = w.find(name);
        return object ? object->find_component<engine::Text>() : nullptr;
    };
    engine::Text* name = label("TextItemSelected");
    engine::Text* data = label("ItemData");
    if (!name || !data) {
        w.log().info("TextGUI not found");
        return;
    }
    TextSelectedName = name;
    ItemData = data;
    ItemPrice = label("ItemPrice");
    TextLevel = label("TextLevel");
    TextTotalCoins = label("TotalCoins");
    TextSelected = label("ItemDataSelected");
    TextError = label("ItemDataError");
    TextTypVyberu = label("ItemDataVyber");
}

// Only warns about a stored index outside the list; the stored value is left as it is.
void SelectorManager::check_stored_slots() {
    const int count = static_cast<int>(items_.size());
    for (int s = 0; s < 3; ++s) {
        int weapon = slots_at_start_[s];
        if (weapon < 0 || weapon >= count) {
            world().log().warning("shop: stored " + std::string(slot_keys[s]) + " " +
                                  std::to_string(weapon) + " is outside the weapon table (0 to " +
                                  std::to_string(count - 1) + ")");
        }
    }
}

// Finds the host by its interface, not by a class name, and takes the first component that
// implements it. The result is null when GlobalVariables is unset or has no such component, so
// callers must check it.
ShopHost* SelectorManager::host() const {
    if (!GlobalVariables) return nullptr;
    for (const auto& component : GlobalVariables->components()) {
        if (auto* h = dynamic_cast<ShopHost*>(component.get())) return h;
    }
    return nullptr;
}

int SelectorManager::player_level() const {
    const ShopHost* h = host();
    // The host's level comes first, and stored experience is used only without a host. The game::
    // prefix is needed because the member of the same name hides the free function.
    return h ? h->shop_level() : game::player_level(world().prefs().get_float(pref::experience));
}

// The shared range check for IndexSelected, which handlers set without checking; null means there
// is no such item.
ItemsManager* SelectorManager::selected_item() const {
    if (IndexSelected < 0 || IndexSelected >= static_cast<int>(items_.size())) return nullptr;
    return items_[IndexSelected];
}

void SelectorManager::Refresh() {
    const int count = static_cast<int>(items_.size());
    // An index past either end wraps to the other: with 23 weapons, 23 becomes 0 and -1 becomes
    // 22. With an empty list selected_item gives null and the labels stay unchanged.
    if (IndexSelected >= count) IndexSelected = 0;
    if (IndexSelected < 0) IndexSelected = count - 1;
    ItemsManager* item = selected_item();
    if (!item) return;
    engine::Prefs& prefs = world().prefs();
    const int level = player_level();
    set_text(TextSelectedName.get(), item->entity().name());
    set_text(TextLevel.get(), "LVL " + std::to_string(level));
    // The coins come from the store, not from the host, so a change has to reach the store before
    // it shows here.
    set_text(TextTotalCoins.get(), "$" + std::to_string(prefs.get_int(pref::coins)));
    static constexpr const char* headings[3] = {"SELECT FIRST WEAPON", "SELECT SECOND WEAPON",
                                                "SELECT THIRD WEAPON"};
    const int slot = prefs.get_int(pref::choosing_slot);
    if (slot >= 0 && slot < 3) set_text(TextTypVyberu.get(), headings[slot]);
    // The flags are tested in order, so an item with several of them set shows the earliest slot.
    set_text(TextSelected.get(), item->first    ? "First Weapon"
                                 : item->second ? "Second Weapon"
                                 : item->third  ? "Third Weapon"
                                                : "");
    // The level notice replaces the description only while the weapon is locked; an owned weapon
    // shows its description at any level.
    if (level < item->AvailableAtLvl && item->Locked) {
        set_text(ItemData.get(), "Available at level " + std::to_string(item->AvailableAtLvl));
    } else {
        set_text(ItemData.get(), item->ItemData);
    }
    set_text(ItemPrice.get(), item->Locked ? "Price $" + std::to_string(item->value) : "");
}

void SelectorManager::Step(int delta) {
    const int count = static_cast<int>(items_.size());
    if (count == 0) return;
    // Adding count before the second modulo keeps the result in range for negative steps: with 23
    // weapons, -1 from 0 gives 22.
    const int to = ((IndexSelected + delta) % count + count) % count;
    IndexSelected = to;
    if (auto* carousel = entity().find_component<engine::Carousel>()) {
        // A wrapping carousel gets the relative move, and any other gets the target index, which
        // has already been wrapped here.
        if (carousel->wrap) {
            carousel->step(delta);
        } else {
            carousel->select(to);
        }
    }
    Refresh();
}

void SelectorManager::OnSelected(int index) {
    // The index is stored unchecked, and Refresh wraps it if it lies outside the list.
    IndexSelected = index;
    Refresh();
}

void SelectorManager::OnSubmit(int index) {
    IndexSelected = index;
    ItemsManager* item = selected_item();
    if (!item) return;
    switch (static_cast<ActionOnCLick>(Onclick)) {
        case ActionOnCLick::ChangeMaterial:
            if (!item->Locked) item->next_material();
            break;
        case ActionOnCLick::PlayAnimation:
            if (!item->Locked) {
                if (auto* animation = item->entity().find_component<engine::Animation>()) {
                    animation->cross_fade(item->CustomAnimation.empty() ? AnimToPlay
                                                                        : item->CustomAnimation);
                }
            }
            break;
        case ActionOnCLick::SelectSelected: Select(); break;
    }
    // A successful select has closed the carousel; the labels stay as they were.
    if (!entity().active_in_tree()) return;
    Refresh();
    // This must follow Refresh, which writes the description into the same label and would replace
    // the message.
    if (item->Locked) set_text(ItemData.get(), "Unlock First");
}

// Each refusal returns before any coins are taken. The weapon is marked as owned only after the
// host's balance shows that the payment went through.
void SelectorManager::Buy() {
    ItemsManager* item = selected_item();
    if (!item) return;
    ShopHost* h = host();
    engine::Log& log = world().log();
    if (!h) {
        log.error("shop: " + entity().path() + " has no menu controller; nothing can be bought");
        return;
    }
    engine::Prefs& prefs = world().prefs();
    const int weapon = IndexSelected;
    const std::string owned_key = weapon_owned_key(weapon);
    // This comes before the coins test, which a negative price would pass with any balance of zero
    // or more.
    if (item->value < 0) {
        log.error("shop: weapon " + std::to_string(weapon) + " \"" + item->entity().name() +
                  "\" has a negative price (" + std::to_string(item->value) +
                  "); it is not for sale");
        set_text(ItemData.get(), "Not for sale");
        engine::play_ui_sound(world(), engine::UiSound::refused);
        return;
    }
    const int coins = h->shop_coins();
    const int level = player_level();
    if (coins < item->value) {
        // When both the level and the coins fall short, the level is the reason shown.
        set_text(ItemData.get(), level < item->AvailableAtLvl ? "Low level" : "Not enough coins");
        engine::play_ui_sound(world(), engine::UiSound::refused);
        return;
    }
    // The store is the record of what was paid for: a weapon it already holds is never sold again.
    if (!item->Locked || prefs.get_int(owned_key) == 1) {
        // The store may already hold the weapon while the item is still marked locked; clearing
        // the flag brings the item into line with it.
        item->Locked = false;
        set_text(ItemData.get(), "Already Owned");
        engine::play_ui_sound(world(), engine::UiSound::refused);
        return;
    }
    if (level < item->AvailableAtLvl) {
        set_text(ItemData.get(), "Low level");
        engine::play_ui_sound(world(), engine::UiSound::refused);
        return;
    }
    h->shop_purchase(item->value);
    // The payment is judged by the balance: with 1000 coins and a price of 300 the host must now
    // report exactly 700, otherwise the weapon stays locked.
    if (h->shop_coins() != coins - item->value) {
        log.error("shop: the payment of " + std::to_string(item->value) + " coins for weapon " +
                  std::to_string(weapon) + " did not go through; nothing was bought");
        Refresh();
        engine::play_ui_sound(world(), engine::UiSound::refused);
        return;
    }
    prefs.set_int(owned_key, 1);
    item->Locked = false;
    // Recorded before next_material moves the index on, so that ResetPurshase can return to the
    // earlier material.
    bought_.push_back({weapon, item->materialSelected});
    item->next_material();
    show_locks();
    Refresh();
    engine::play_ui_sound(world(), engine::UiSound::purchase);
}

// Writes the weapon into the slot named by choosing_slot and closes the carousel. A locked weapon,
// a bad slot number or a weapon held by another slot leaves the carousel open and the store
// unchanged.
void SelectorManager::Select() {
    if (auto* camera = world().first_tagged("MainCamera")) camera->set_position(CameraHome);
    ItemsManager* item = selected_item();
    if (!item) return;
    if (item->Locked) {
        set_text(ItemData.get(), "Unlock first");
        return;
    }
    engine::Prefs& prefs = world().prefs();
    const int slot = prefs.get_int(pref::choosing_slot);
    const int weapon = IndexSelected;
    if (slot < 0 || slot > 2) {
        world().log().warning("shop: " + std::string(pref::choosing_slot) + " holds " +
                              std::to_string(slot) + ", not a loadout slot; nothing selected");
        return;
    }
    for (int other = 0; other < 3; ++other) {
        // The slot being filled is skipped, so choosing the weapon it already holds succeeds. With
        // slots 0, 2 and 4, choosing weapon 4 for the first slot is refused as "Already selected
        // as third weapon".
        if (other == slot || prefs.get_int(slot_keys[other]) != weapon) continue;
        show_error(std::string("Already selected as ") + slot_names[other] + " weapon");
        return;
    }
    prefs.set_int(slot_keys[slot], weapon);
    close_after_select(*item);
}

void SelectorManager::show_error(const std::string& message) {
    set_text(TextError.get(), message);
    if (auto* audio = entity().find_component<engine::AudioSource>()) audio->play();
    // Drops the timer of an earlier message. Without this, an error shown 2 seconds after another
    // would vanish after 1 second instead of 3.
    cancel_calls("ClearError");
    call_later("ClearError", error_clear_delay);
}

void SelectorManager::ClearError() { set_text(TextError.get(), ""); }

// The host is told before hide_selector deactivates this entity. Without a host the carousel still
// closes.
void SelectorManager::close_after_select(ItemsManager& item) {
    if (ShopHost* h = host()) {
        h->shop_toggle_backdrop();
        h->shop_selected(&item.entity());
    }
    hide_selector();
}

// The search starts at the parent and takes the nearest ancestor with that name; the result may be
// null, which both callers check.
engine::Entity* SelectorManager::canvas() const {
    // The canvas holding the carousel, else the one found by name.
    for (engine::Entity* e = entity().parent(); e; e = e->parent()) {
        if (e->name() == "CanvasSelector") return e;
    }
    return world().find("CanvasSelector");
}

void SelectorManager::Open() {
    // The carousel first, so that it wakes with its canvas and its labels name the slot now
    // being chosen.
    entity().set_active(true);
    engine::Entity* holder = canvas();
    if (!holder) return;
    // A canvas with a Modal is opened through it; a plain one is just activated.
    if (auto* modal = holder->find_component<engine::Modal>()) modal->open();
    else holder->set_active(true);
}

void SelectorManager::hide_selector() {
    if (engine::Entity* holder = canvas()) holder->set_active(false);
    if (Menu) Menu->set_active(true);
    // The carousel is switched off as well as the canvas, since a canvas found by name need not be
    // its ancestor. Open switches both on again.
    entity().set_active(false);
}

void SelectorManager::Back() {
    if (auto* camera = world().first_tagged("MainCamera")) camera->set_position(CameraHome);
    hide_selector();
    if (ShopHost* h = host()) h->shop_toggle_backdrop();
}

// Undoes the purchases recorded in bought_ since start or the last reset. The host must act first,
// because its coin count is read afterwards and written to the store.
void SelectorManager::ResetPurshase() {
    ShopHost* h = host();
    if (!h) {
        world().log().error("shop: " + entity().path() + " has no menu controller; nothing reset");
        return;
    }
    h->shop_reset_purchases();
    // The refund hands back this visit's coins, so the weapons they bought go back too, and a
    // slot holding one of them returns to the weapon it held when the carousel opened.
    engine::Prefs& prefs = world().prefs();
    for (auto it = bought_.rbegin(); it != bought_.rend(); ++it) {
        // The index passed selected_item's range check in Buy, so it is valid as long as items_
        // has not been rebuilt with fewer items.
        ItemsManager& item = *items_[it->weapon];
        prefs.set_int(weapon_owned_key(it->weapon), 0);
        item.Locked = true;
        item.show_material(it->material_before);
        for (int s = 0; s < 3; ++s) {
            // Only slots that hold the returned weapon change; other choices made since start are
            // kept.
            if (prefs.get_int(slot_keys[s]) == it->weapon) {
                prefs.set_int(slot_keys[s], slots_at_start_[s]);
            }
        }
    }
    // Emptied so that a second reset does not take the same weapons back again.
    bought_.clear();
    // Refresh reads the coins from the store, so the host's balance is written there before the
    // labels are redrawn.
    prefs.set_int(pref::coins, h->shop_coins());
    show_locks();
    Refresh();
}

}  // namespace game
