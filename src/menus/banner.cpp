// The cross-promotion banner's rotation, dismissal and store links.
#include "menus/banner.h"

#include "menus/ads_settings.h"
#include "menus/pref_keys.h"
#include "platform/app/app_services.h"
#include "platform/core/world.h"

namespace game {

namespace {

// An empty reference is skipped, so entries that clear_dismissed has set to null can be passed
// here like the others.
void show_entry(const engine::Ref<engine::Entity>& banner, bool shown) {
    if (engine::Entity* e = banner.get()) e->set_active(shown);
}

}  // namespace

// The handler names are the strings that call_later, call_pending and cancel_calls use below;
// rename one only together with those calls.
void Poutac::describe(engine::ClassBuilder<Poutac>& b) {
    b.field("poutac", &Poutac::poutac)
        .field("ID_hry", &Poutac::ID_hry)
        .own("Index", &Poutac::Index)
        .own("Index2", &Poutac::Index2)
        .own("PocetPoutacu", &Poutac::PocetPoutacu)
        .own("PoutacIndex", &Poutac::PoutacIndex)
        .field("amazon", &Poutac::amazon)
        .field("reset", &Poutac::reset)
        .field("tizen", &Poutac::tizen)
        .own("cislo", &Poutac::cislo)
        .handler("Odkliknuto", &Poutac::Odkliknuto)
        .handler("invisible", &Poutac::invisible)
        .handler("NextReklama", &Poutac::NextReklama)
        .handler("ShowAd", &Poutac::ShowAd)
        .handler("poutacRandom", &Poutac::poutacRandom);
}

// Goes back to 0 rather than taking a remainder: with 4 banners both 4 and 7 give 0, and so does
// -1. With no banners the result is still 0, which is no valid entry, so callers check
// all_dismissed first.
int Poutac::wrapped(int index) const { return index >= PocetPoutacu || index < 0 ? 0 : index; }

// Ids already set are kept. Otherwise one id is pushed for each banner, an empty one if need be,
// so that ID_hry and poutac share their indices.
void Poutac::fill_store_ids() {
    if (!ID_hry.empty()) return;
    AdsSettings settings = read_ads_settings(world());
    // A banner named like a promoted game links to it; the others take the games in order.
    for (size_t n = 0; n < poutac.size(); ++n) {
        std::string id;
        const engine::Entity* banner = poutac[n].get();
        // The search does not stop at a match, so of two games with the same name the later one
        // counts.
        for (const PromotedGame& g : settings.promoted_games) {
            if (banner && banner->name() == g.name) id = g.application_id;
        }
        if (id.empty() && n < settings.promoted_games.size())
            id = settings.promoted_games[n].application_id;
        ID_hry.push_back(id);
    }
}

bool Poutac::all_dismissed() {
    engine::Prefs& prefs = world().prefs();
    cislo = 0;
    bool any_left = false;
    // With three banners, the first dismissed, the second unset and the third still set, cislo
    // ends at 1 and any_left is true, so there is something to show. An empty list counts as all
    // gone.
    for (int n = 0; n < PocetPoutacu; ++n) {
        if (prefs.get_int(banner_dismissed_key(n)) == 1) ++cislo;
        else if (poutac[n]) any_left = true;
    }
    // Banners the scene left unset cannot be shown either: they count as gone.
    if (cislo < PocetPoutacu && any_left) return false;
    entity().set_active(false);
    world().log().info("vypnuto");
    return true;
}

// Entries are set to null, not erased, because the index also picks the preference key and the
// store id. Each is hidden first, as a null reference could no longer reach its object.
void Poutac::clear_dismissed() {
    engine::Prefs& prefs = world().prefs();
    for (int n = 0; n < PocetPoutacu; ++n) {
        if (prefs.get_int(banner_dismissed_key(n)) == 1) {
            show_entry(poutac[n], false);
            poutac[n] = nullptr;
        }
    }
}

void Poutac::awake() {
    // Leaving here keeps running_ false, which also turns off taps, the back key and the restart
    // in on_enable.
    if (amazon) return;
    engine::Prefs& prefs = world().prefs();
    fill_store_ids();
    reset = prefs.get_int(pref::banner_reset) == 0;
    if (reset) prefs.set_int(pref::banner_reset, 1);
    // Set before the loops below, since all_dismissed, clear_dismissed, Kontrola and wrapped all
    // work from this count.
    PocetPoutacu = static_cast<int>(poutac.size());
    if (reset) {
        for (int n = 0; n < PocetPoutacu; ++n) prefs.set_int(banner_dismissed_key(n), 0);
        prefs.set_int(pref::banner_shown, 0);
        prefs.set_int(pref::banner_index, 0);
        prefs.set_int(pref::banner_counter, 0);
    }
    // One banner at a time: every one waits hidden for its turn.
    for (const auto& banner : poutac) show_entry(banner, false);
    if (all_dismissed()) return;
    // The flag is written a second from now, so the read on the next line still gets the value
    // from earlier visits: 0 on the first one.
    call_later("poutacRandom", 1);
    PoutacIndex = prefs.get_int(pref::banner_shown);
    if (PoutacIndex == 1) {
        int counter = prefs.get_int(pref::banner_counter) + 1;
        if (counter >= 3) counter = 0;
        prefs.set_int(pref::banner_counter, counter);
        Index2 = counter;
        // A later visit starts one past the stored banner: with 4 banners a stored 2 gives 3, and
        // a stored 3 gives 0.
        Index = wrapped(prefs.get_int(pref::banner_index) + 1);
        prefs.set_int(pref::banner_index, Index);
    } else if (PoutacIndex == 0) {
        Index = 0;
        prefs.set_int(pref::banner_index, 0);
    }
    // Has to come before Kontrola, which steps over null entries only.
    clear_dismissed();
    Kontrola();
    call_later("ShowAd", first_show_delay);
    running_ = true;
}

void Poutac::on_enable() {
    // Back on screen after being switched off: the rotation picks up again.
    if (running_ && !tapped_ && !call_pending("NextReklama") && !call_pending("ShowAd"))
        call_later("NextReklama", rotation_period);
}

// No turn is due while the banner is off; on_enable queues a new one.
void Poutac::on_disable() { cancel_calls("NextReklama"); }

void Poutac::update() {
    if (world().input().key_down("Escape")) NextReklama();
}

// Draws nothing at random: it sets the flag that makes the next awake move on by one banner.
void Poutac::poutacRandom() { world().prefs().set_int(pref::banner_shown, 1); }

// Because n rises along with Index, one pass crosses a whole run of cleared entries: from 1, with
// 1 and 2 cleared, it reaches 3. A wrap to 0 may land on a cleared entry again, so ShowAd repeats
// the call.
void Poutac::Kontrola() {
    for (int n = 0; n < PocetPoutacu; ++n) {
        if (!poutac[n] && n == Index) ++Index;
    }
    Index = wrapped(Index);
    world().prefs().set_int(pref::banner_index, Index);
}

void Poutac::ShowAd() {
    call_later("NextReklama", rotation_period);
    // Each pass moves past at least one cleared entry; all_dismissed made sure one is set.
    for (int pass = 0; pass <= PocetPoutacu && !poutac[Index]; ++pass) Kontrola();
    show_entry(poutac[Index], true);
}

void Poutac::NextReklama() {
    if (amazon || !running_) return;
    // The back key can get here while a timed turn still waits; without this, ShowAd would add a
    // second timer.
    cancel_calls("NextReklama");
    // The first show may still be waiting: the rotation shows a banner itself.
    cancel_calls("ShowAd");
    cislo = 0;
    PocetPoutacu = static_cast<int>(poutac.size());
    // The current banner is hidden before Index moves, while it can still be found.
    show_entry(poutac[Index], false);
    if (all_dismissed()) return;
    Index = wrapped(world().prefs().get_int(pref::banner_index) + 1);
    world().prefs().set_int(pref::banner_index, Index);
    clear_dismissed();
    Kontrola();
    ShowAd();
}

// An index out of range or an empty id gives an empty link, which Odkliknuto answers with a
// warning instead of opening a page.
std::string Poutac::store_link(int banner) const {
    if (banner < 0 || static_cast<size_t>(banner) >= ID_hry.size() || ID_hry[banner].empty())
        return {};
    return (tizen ? "tizenstore://ProductDetail/" : "market://details?id=") + ID_hry[banner];
}

void Poutac::Odkliknuto() {
    // A second tap before the banner goes away would open the page again.
    if (amazon || !running_ || tapped_) return;
    tapped_ = true;
    call_later("invisible", 1);
    std::string link = store_link(Index);
    if (link.empty()) {
        world().log().warning("banner " + std::to_string(Index) + " has no store id");
    } else {
        if (tizen) world().log().info(link);
        engine::app::open_url(world(), link);
    }
    // Stored whether or not a link was opened; all_dismissed and clear_dismissed read it later.
    world().prefs().set_int(banner_dismissed_key(Index), 1);
}

// Since tapped_ stays set, on_enable does not start the rotation again after this.
void Poutac::invisible() {
    cancel_calls("invisible");
    cancel_calls("NextReklama");
    entity().set_active(false);
}

}  // namespace game
