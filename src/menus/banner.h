// Poutac: the cross-promotion banner for the maker's other games. It shows one of its banner
// objects at a time, rotates every 6 seconds (or at once on the back key), carries on from the
// banner shown last on the next visit, and on a tap opens that game's store page and never shows
// that banner again; once every banner was tapped it stays hidden. Its memory lives in the
// preference store ("Updatedeletes", "poutac", "index", "indexNahoda", "vypnout" + n).
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_info.h"

namespace game {

class Poutac : public engine::Component {
public:
    static constexpr const char* class_label = "Poutac";
    static void describe(engine::ClassBuilder<Poutac>& b);

    // Fields in declaration order.
    std::vector<engine::Ref<engine::Entity>> poutac;  // the banners; dismissed ones are cleared
    std::vector<std::string> ID_hry;  // each banner's store id; from content/ads.json when empty
    int Index = 0;
    int Index2 = 0;
    int PocetPoutacu = 0;
    int PoutacIndex = 0;
    bool amazon = false;
    bool reset = false;
    bool tizen = false;
    int cislo = 0;

    static constexpr float rotation_period = 6;
    static constexpr float first_show_delay = 0.2f;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

    void Odkliknuto();
    void invisible();
    void NextReklama();
    void ShowAd();
    void Kontrola();
    void poutacRandom();

    // The store page of banner n.
    std::string store_link(int banner) const;

private:
    void fill_store_ids();
    // Counts the dismissed banners into `cislo`; true (the banner hidden, "vypnuto" logged) when
    // nothing is left to show.
    bool all_dismissed();
    void clear_dismissed();
    int wrapped(int index) const;
    bool running_ = false;
    bool tapped_ = false;
};

}  // namespace game
