// GameOver: on the player's parent in every level scene. When the player dies ("smrt") it asks
// the ads object for an interstitial advert two seconds later and shows the loss panel a second
// after that; the panel's buttons restart the mission or go back to the main menu.
#pragma once

#include <string_view>

#include "menus/ads_layer.h"
#include "platform/core/class_info.h"
#include "platform/core/ref.h"

namespace game {

// The persistent ads object's interstitial placement: its class and handler.
inline constexpr std::string_view interstitial_class = "InterstitialAd";
inline constexpr std::string_view interstitial_show = "ShowAd";

class GameOver : public engine::Component {
public:
    static constexpr const char* class_label = "GameOver";
    static void describe(engine::ClassBuilder<GameOver>& b);

    // The loss panel with the restart and menu buttons; hidden until shown here.
    engine::Ref<engine::Entity> prohra;
    // The on-screen movement joystick, hidden when the loss panel is shown.
    engine::Ref<engine::Entity> joystick;

    static constexpr float advert_delay = 2;
    static constexpr float panel_delay = 3;

    void smrt();
    void waitMenu();
    void reklama();
    void restart();
    void menu();

private:
    bool Reklama = false;  // kept for the scene data; nothing reads it
};

}  // namespace game
