// Installs an ad service into a world. Every game world runs the scripted one (tests, `sim`,
// `autoplay`); `play` installs the desktop stand-in instead, which draws its test adverts in the
// window.
#pragma once

namespace engine {
class World;
}

namespace engine::ads {

// The scripted ad service (`ScriptedAds`).
void install(World& world);
// The desktop stand-in (`DesktopAds`).
void install_desktop(World& world);

}  // namespace engine::ads
