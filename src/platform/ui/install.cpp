// The UI service: one line per class.
#include "platform/ui/install.h"

#include <memory>

#include "platform/core/world.h"
#include "platform/ui/carousel.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigation.h"
#include "platform/ui/paged_list.h"
#include "platform/ui/rect.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_sounds.h"

namespace engine::ui {

// Makes the UI available to a world in two steps. It first registers the component classes in the
// world's registry, each under a string name, then hands the world two systems, navigation before
// sounds. The systems are moved in as unique_ptrs, so the caller keeps nothing to free.
void install(World& world) {
    ClassRegistry& registry = world.registry();
    // For Text, Image and Slider the string repeats class_label in labels.h, so a rename has to
    // change both.
    registry.add<Text>("Text");
    registry.add<Image>("Image");
    registry.add<Slider>("Slider");
    registry.add<Canvas>("Canvas");
    registry.add<UiRect>("UiRect");
    registry.add<Button>("Button");
    registry.add<Toggle>("Toggle");
    registry.add<TouchButton>("TouchButton");
    registry.add<TouchJoystick>("TouchJoystick");
    registry.add<TouchPad>("TouchPad");
    registry.add<Modal>("Modal");
    registry.add<GridLayout>("GridLayout");
    registry.add<PagedList>("PagedList");
    registry.add<Carousel>("Carousel");
    registry.add<MenuNavigation>("MenuNavigation");
    world.add_system(std::make_unique<UiNavigator>());
    world.add_system(std::make_unique<UiSounds>());
}

}  // namespace engine::ui
