// The menus and ads subsystems' component classes, one line each.
#include "menus/menu_classes.h"

#include "menus/ads_layer.h"
#include "menus/banner.h"

namespace game {

void register_menu_classes(engine::ClassRegistry& registry) {
    registry.add<AdsInitializer>("AdsInitializer");
    registry.add<InterstitialAd>("InterstitialAd");
    registry.add<RewardedAdsButton>("RewardedAdsButton");
    registry.add<OrvelAdsPlay>("OrvelAdsPlay");
    registry.add<Poutac>("Poutac");
}

}  // namespace game
