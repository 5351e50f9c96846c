// The desktop stand-in for the outside ad service, which `play` installs: initialisation and
// loads succeed after a short delay, and a shown advert covers the window with a test advert
// (a dark panel, "Test advert", the placement id, a countdown) until the player closes it.
//
// - An interstitial can be closed once it has run 5 seconds; closing it reports completed.
// - A rewarded placement (an id containing "reward", any case, or one named by
//   `set_rewarded`) counts down 15 seconds with a skip button; skipping reports skipped. At the
//   end it shows that the reward is earned and a close button; closing reports completed.
// - A tap on the panel away from the buttons reports a click.
// - Escape or the gamepad's B button works the button on show (skip, or close once it may).
//
// The advert's clock is real time (unscaled), so it runs whatever the game's time scale. While
// it covers the window the game's time stands still, as it does on a phone while a full-screen
// advert plays over the app: the time scale reads 0 and is put back when the advert closes (a
// value the game set meanwhile is left as the game set it). The front end gives the advert the
// pointer, the keys and the gamepad and lets go of everything the game held; the game reads no
// input until it closes.
#pragma once

#include <set>
#include <string>

#include "platform/ads/ad_service.h"
#include "platform/ui/draw_list.h"

namespace engine {
class FontLibrary;
}

namespace engine::ads {

class DesktopAds : public AdService {
public:
    static constexpr double init_delay = 0.5;  // seconds of real time
    static constexpr double load_delay = 0.3;
    static constexpr double close_after = 5;     // an interstitial's wait before it can close
    static constexpr double reward_length = 15;  // a rewarded advert's countdown

    explicit DesktopAds(World& world) : AdService(world) {}
    bool is_supported() const override { return true; }
    // Treats the placement as rewarded whatever its name.
    void set_rewarded(const std::string& placement) { rewarded_.insert(placement); }
    bool rewarded(const std::string& placement) const;

    // Whether an advert covers the window (and takes the input).
    bool covering() const { return !on_screen_.empty(); }
    // The seconds of real time the advert on screen has run.
    double advert_time() const { return advert_time_; }

    // Input from the front end (or a test), screen pixels with y up.
    void set_screen_size(Vec2 drawable);
    Vec2 screen_size() const { return screen_; }
    void pointer_down(Vec2 at);
    void pointer_up(Vec2 at);
    // Escape or the gamepad's B: skips, or closes once the advert may close.
    void back();

    // What the advert on screen shows, for drawing and tests.
    struct Layout {
        Rect panel;
        Rect button;  // empty when no button shows yet
        std::string button_label;
        std::string countdown;  // "Close in 3", "Reward in 12", "Reward earned"
    };
    Layout layout() const;
    // Appends the advert on screen over everything drawn so far.
    void draw(UiDrawList& out, FontLibrary& fonts) const;

protected:
    void start_initialize(InitListener listener) override;
    void start_load(const std::string& placement, LoadListener listener) override;
    void start_show(const std::string& placement, ShowListener listener) override;
    void before_delivery() override;

private:
    struct Timer {
        double due;
        std::function<void()> run;
    };
    enum class Pressed { none, button, panel };
    void close(Completion completion);

    std::set<std::string> rewarded_;
    std::vector<Timer> timers_;
    double clock_ = 0;  // real seconds the service has counted
    Vec2 screen_{1280, 720};

    std::string on_screen_;
    bool on_screen_rewarded_ = false;
    ShowListener listener_;
    double advert_time_ = 0;
    int64_t shown_frame_ = 0;
    float saved_time_scale_ = 1;
    Pressed pressed_ = Pressed::none;
};

DesktopAds* desktop_ads(World& world);

}  // namespace engine::ads
