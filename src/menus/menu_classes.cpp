// The menus and ads subsystems' component classes, one line each.
#include "menus/menu_classes.h"

#include "menus/ads_layer.h"
#include "menus/banner.h"
#include "menus/game_manager.h"
#include "menus/game_over.h"
#include "menus/items_manager.h"
#include "menus/loading.h"
#include "menus/selector_manager.h"
#include "platform/core/class_info.h"

namespace game {

// Adds the menu and ads component classes to the given registry, each under a string name.
// GameOver searches the ads object for its advert component by the string "InterstitialAd", so the
// name given here and interstitial_class in game_over.h have to stay in step.
void register_menu_classes(engine::ClassRegistry& registry) {
    registry.add<GameManager>("GameManager");
    registry.add<MissionButton>("MissionButton");
    registry.add<RateAnswer>("RateAnswer");
    registry.add<Loading>("Loading");
    registry.add<GameOver>("GameOver");
    registry.add<ItemsManager>("ItemsManager");
    registry.add<SelectorManager>("SelectorManager");
    registry.add<AdsInitializer>("AdsInitializer");
    registry.add<InterstitialAd>("InterstitialAd");
    registry.add<RewardedAdsButton>("RewardedAdsButton");
    registry.add<OrvelAdsPlay>("OrvelAdsPlay");
    registry.add<Poutac>("Poutac");
}

}  // namespace game
