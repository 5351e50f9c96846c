// The first-start controls overlay: its text from the input bindings, its panel and its going.
#include "player/controls_overlay.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "menus/pref_keys.h"
#include "platform/core/world.h"
#include "platform/ui/labels.h"
#include "platform/ui/rect.h"
#include "platform/ui/touch_controls.h"

namespace player {

namespace {

using engine::InputAction;
using engine::InputBinding;
using engine::InputDevice;
using engine::InputKind;

// What a player calls a control: SDL's names for keys stay; mouse, gamepad and on-screen
// controls get the names printed on them or seen on the screen.
std::string spoken(InputDevice device, std::string_view control, bool mouse) {
    struct Name {
        std::string_view control, said;
    };
    // Both movement axes share one word, so a line that uses x and y shows "Mouse" once after
    // add_unique.
    static constexpr Name mouse_names[] = {{"left", "Left mouse button"},
                                           {"right", "Right mouse button"},
                                           {"middle", "Middle mouse button"},
                                           {"x1", "Mouse button 4"},
                                           {"x2", "Mouse button 5"},
                                           {"x", "Mouse"},
                                           {"y", "Mouse"},
                                           {"wheel", "Mouse wheel"}};
    static constexpr Name pad_names[] = {{"leftx", "Left stick"},
                                         {"lefty", "Left stick"},
                                         {"rightx", "Right stick"},
                                         {"righty", "Right stick"},
                                         {"lefttrigger", "LT"},
                                         {"righttrigger", "RT"},
                                         {"leftshoulder", "LB"},
                                         {"rightshoulder", "RB"},
                                         {"leftstick", "Left stick press"},
                                         {"rightstick", "Right stick press"},
                                         {"a", "A"},
                                         {"b", "B"},
                                         {"x", "X"},
                                         {"y", "Y"},
                                         {"start", "Start"},
                                         {"back", "Back"},
                                         {"dpup", "D-pad up"},
                                         {"dpdown", "D-pad down"},
                                         {"dpleft", "D-pad left"},
                                         {"dpright", "D-pad right"}};
    // These keys equal the default control names of TouchJoystick and TouchPad; a control bound
    // under another name is shown by that name.
    static constexpr Name touch_names[] = {{"Joystick", "Stick at the left"},
                                           {"FreeLookTouchPad", "Drag at the right"}};
    // A name the table lacks comes back unchanged. An empty one therefore stays empty, and
    // add_unique drops it.
    auto look = [&](auto& table) -> std::string {
        for (const Name& n : table)
            if (n.control == control) return std::string(n.said);
        return std::string(control);
    };
    // The device decides which table applies, since the same name means different things: "x" is
    // the X button on a gamepad, "Mouse" for the mouse, and stays "x" for a key. The mouse flag
    // counts only for keyboard and mouse, which are one device here.
    if (device == InputDevice::gamepad) return look(pad_names);
    if (device == InputDevice::touch) return look(touch_names);
    return mouse ? look(mouse_names) : std::string(control);
}

// Keeps the order of first appearance and skips empty names, so one-sided bindings and controls
// shared by several actions leave no gaps or repeats.
void add_unique(std::vector<std::string>& out, std::string name) {
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end())
        out.push_back(std::move(name));
}

// The controls of one action on the device, in the order the bindings give them.
void controls_of(const InputAction& action, InputDevice device, std::vector<std::string>& out) {
    // Takes both directions of each binding, plus before minus.
    auto add = [&](const std::vector<InputBinding>& list, bool mouse) {
        for (const InputBinding& b : list) {
            add_unique(out, spoken(device, b.plus, mouse));
            add_unique(out, spoken(device, b.minus, mouse));
        }
    };
    switch (device) {
        case InputDevice::keyboard_mouse:
            add(action.keyboard, false);
            add(action.mouse, true);
            break;
        case InputDevice::gamepad: add(action.gamepad, false); break;
        case InputDevice::touch: add(action.touch, false); break;
    }
}

// Movement reads best as the keys in the order the player's fingers lie: up, left, down, right.
void movement_keys(const engine::InputBindings& bindings, std::vector<std::string>& out) {
    const InputAction* h = bindings.find(InputKind::axis, "Horizontal");
    const InputAction* v = bindings.find(InputKind::axis, "Vertical");
    // A group needs keys from both axes, so without either action nothing is added.
    if (!h || !v) return;
    // Bindings are paired by position: the first of Horizontal with the first of Vertical, and so
    // on. Extra bindings on the longer list have no partner and are left out.
    size_t n = std::min(h->keyboard.size(), v->keyboard.size());
    for (size_t i = 0; i < n; ++i) {
        const InputBinding& x = h->keyboard[i];
        const InputBinding& y = v->keyboard[i];
        // With W and S on Vertical and D and A on Horizontal this gives "W A S D". The group is a
        // single entry, so join puts commas between groups and not between keys.
        add_unique(out, y.plus + " " + x.minus + " " + y.minus + " " + x.plus);
    }
}

// One row of the overlay: a label and the actions whose controls are listed together after it.
struct Line {
    const char* label;
    std::vector<std::pair<InputKind, std::string_view>> actions;
};

// Rows appear in this order. The action names must match those in the bindings and can differ from
// the label: "Fire" shows what is bound to "Jump", and "Run" what is bound to "Fire2". The label
// "Move" is also compared in controls_text, so changing it only here would lose the grouped
// movement keys.
const Line lines[] = {
    {"Move", {{InputKind::axis, "Horizontal"}, {InputKind::axis, "Vertical"}}},
    {"Look", {{InputKind::axis, "Mouse X"}, {InputKind::axis, "Mouse Y"}}},
    {"Fire", {{InputKind::button, "Jump"}}},
    {"Aim", {{InputKind::button, "Aim"}}},
    {"Run", {{InputKind::button, "Fire2"}}},
    {"Grenade", {{InputKind::button, "ThrowGrenade"}}},
    {"Switch weapon", {{InputKind::axis, "CycleWeapons"}, {InputKind::button, "NextRangeWeapon"}}},
};

// Turns "W A S D" and "Left stick" into "W A S D, Left stick"; an empty list gives an empty
// string.
std::string join(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

}  // namespace

// Builds the text afresh from the current bindings: a title, a row for each action group with
// controls on this device, then the pause controls or the scene's touch buttons, and last how to
// close the overlay.
std::string controls_text(engine::World& world, InputDevice device) {
    const engine::InputBindings& bindings = world.input().bindings();
    static constexpr std::string_view titles[] = {"Controls: keyboard and mouse",
                                                  "Controls: gamepad", "Controls: touch"};
    // The device's enum value is the index, so the titles must stay in the order of InputDevice:
    // keyboard and mouse, gamepad, touch.
    std::string out(titles[static_cast<size_t>(device)]);
    for (const Line& line : lines) {
        std::vector<std::string> names;
        // The string_view makes this compare characters; comparing the label pointer itself would
        // not.
        bool keyboard_move =
            device == InputDevice::keyboard_mouse && std::string_view(line.label) == "Move";
        if (keyboard_move) movement_keys(bindings, names);
        for (auto [kind, name] : line.actions) {
            const InputAction* action = bindings.find(kind, name);
            if (!action) continue;
            // The keyboard's movement keys are already listed as groups of four.
            if (keyboard_move) {
                // Works on a copy, so clearing the keyboard list leaves the world's bindings as
                // they are. Mouse controls bound to movement are still listed.
                InputAction mouse_only = *action;
                mouse_only.keyboard.clear();
                controls_of(mouse_only, device, names);
            } else {
                controls_of(*action, device, names);
            }
        }
        // A row with no control on this device is left out instead of showing a bare label.
        if (!names.empty()) out += "\n" + std::string(line.label) + ": " + join(names);
    }
    // Pause: the Escape key, and whatever the bindings add to it.
    if (device != InputDevice::touch) {
        std::vector<std::string> pause;
        // Escape is listed even when the bindings do not mention it, while a gamepad gets a pause
        // row only if something is bound. add_unique keeps a binding that names Escape from
        // repeating it.
        if (device == InputDevice::keyboard_mouse) pause.push_back("Escape");
        if (const InputAction* esc = bindings.find(InputKind::key, "Escape"))
            controls_of(*esc, device, pause);
        if (!pause.empty()) out += "\nPause: " + join(pause);
    } else {
        // The on-screen buttons the scene has, by the names the game reads.
        std::vector<std::string> buttons;
        // Searches the tree of every root object; buttons that share a name appear once.
        for (const auto& root : world.roots()) {
            for (auto* b : root->find_all_in_children<engine::TouchButton>(true))
                add_unique(buttons, b->button);
        }
        if (!buttons.empty()) out += "\nOn-screen buttons: " + join(buttons);
    }
    out += device == InputDevice::touch ? "\nTap a control to close"
                                        : "\nPress any key or button to close";
    return out;
}

void ControlsOverlay::describe(engine::ClassBuilder<ControlsOverlay>& b) {
    b.field("show_seconds", &ControlsOverlay::show_seconds)
        .field("text", &ControlsOverlay::text)
        .handler("dismiss", &ControlsOverlay::dismiss);
}

// An overlay made by show_controls_overlay_once is already written by now; this call covers one
// that was created another way.
void ControlsOverlay::start() { refresh(); }

// Remembers the device the text was written for, so that update can tell when it is out of date.
// written_ is set even if the label is gone, which keeps update from trying again every frame.
void ControlsOverlay::refresh() {
    device_ = world().input().device();
    written_ = true;
    if (engine::Text* t = text.get()) t->text = controls_text(world(), device_);
}

void ControlsOverlay::update() {
    engine::World& w = world();
    // The press that sends the overlay away still reaches the game.
    if (w.input().any_down() || w.touch().any_button_down()) {
        dismiss();
        return;
    }
    // Unscaled time keeps the countdown running when game time is slowed or stopped.
    shown_for_ += w.clock().unscaled_delta_time;
    if (shown_for_ >= show_seconds) {
        dismiss();
        return;
    }
    // Rebuilding the text walks the bindings and perhaps the scene, so it happens only if none was
    // written yet or the player has changed device.
    if (!written_ || w.input().device() != device_) refresh();
}

// Destroys the object that holds this component, which for the built overlay is the canvas root
// and not just the label. The check comes first because both update and a bound handler can call
// this.
void ControlsOverlay::dismiss() {
    if (live()) world().destroy(&entity());
}

// Returns the overlay's root, or null once the preference says it has been shown, so callers must
// expect null.
engine::Entity* show_controls_overlay_once(engine::World& world) {
    engine::Prefs& prefs = world.prefs();
    if (prefs.get_int(game::pref::controls_seen) != 0) return nullptr;
    // Set before anything is built: being shown counts as seen, however the overlay is closed
    // later.
    prefs.set_int(game::pref::controls_seen, 1);
    engine::Entity* root = world.create_object("Controls Overlay");
    auto* canvas = root->add_component<engine::Canvas>();
    // Above the HUD and the pause panel.
    canvas->sort_order = 100;
    root->add_component<engine::UiRect>();
    engine::Entity* panel = world.create_object("Panel", root);
    auto* panel_rect = panel->add_component<engine::UiRect>();
    panel_rect->size = {820, 400};
    panel->add_component<engine::Image>()->color = {0, 0, 0, 0.72f};
    engine::Entity* label = world.create_object("Text", panel);
    auto* label_rect = label->add_component<engine::UiRect>();
    label_rect->anchor_min = {0, 0};
    label_rect->anchor_max = {1, 1};
    // The anchors stretch the label over the 820x400 panel, and the negative size shrinks it to
    // 772x368. With the default centre pivot that leaves 24 units at each side and 16 above and
    // below.
    label_rect->size = {-48, -32};
    label_rect->text_align = engine::TextAlign::center;
    auto* t = label->add_component<engine::Text>();
    t->font_size = 24;
    auto* overlay = root->add_component<ControlsOverlay>();
    // Must be set before refresh, which writes through this reference. Refreshing here puts the
    // text in place before start runs.
    overlay->text = t;
    overlay->refresh();
    return root;
}

}  // namespace player
