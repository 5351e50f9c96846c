// The ad service: one of the two implementations as the world's engine system.
#include "platform/ads/install.h"

#include "platform/ads/desktop_ads.h"
#include "platform/ads/scripted_ads.h"

namespace engine::ads {

void install(World& world) { world.add_system(std::make_unique<ScriptedAds>(world)); }

void install_desktop(World& world) { world.add_system(std::make_unique<DesktopAds>(world)); }

}  // namespace engine::ads
