// The desktop stand-in: delays on real time, and a full-screen test advert the player closes.
#include "platform/ads/desktop_ads.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/ui/font.h"

namespace engine::ads {

namespace {

// Keeps a clock of real seconds with timers for initialisation and loads, and at most one advert,
// which covers the window while `on_screen_` holds its placement id. start_show stores the
// placement and listener and stops the game's time; before_delivery moves the clock and the
// advert's time on and runs the timers that are due. layout works out the panel, button and
// countdown from that time, and drawing and pointer input both read it, so what is seen and what
// can be pressed agree. back decides whether the advert may end, and close answers the listener
// and clears the state.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whole seconds left, rounded up, so the count never shows 0 while still running.
std::string seconds_left(double left) {
    // Taking off 1e-9 stops a rounding error from adding a second: 3.0000000001 left gives 3, and
    // 2.5 also gives 3.
    return std::to_string(static_cast<int>(std::ceil(std::max(left, 0.0) - 1e-9)));
}

// A plain-coloured rectangle: a horizontal strip as tall as the rectangle.
void fill(UiDrawList& out, const Rect& r, Color color) {
    float y = r.center().y;
    add_overlay_segment(out, {r.min.x, y}, {r.max.x, y}, r.height(), color);
}

// A line of text centred on `center`.
void centred_text(UiDrawList& out, FontLibrary& fonts, const std::string& text, float pixels,
                  Vec2 center) {
    int index = fonts.atlas_for(nullptr);
    // Without an atlas only the text is left out; the panel, card and button are still drawn.
    if (index < 0) return;
    const FontAtlas& atlas = fonts.atlas(index);
    float pad = pixels * 0.25f;
    float width = atlas.measure(text, pixels) + 2 * pad;
    float height = atlas.line_height(pixels) + 2 * pad;
    // y runs up, so the corner handed over is the top left: half the padded width to the left of
    // the centre and half the padded height above it.
    add_overlay_text(out, fonts, text, pixels, {center.x - width / 2, center.y + height / 2});
}

}  // namespace

bool DesktopAds::rewarded(const std::string& placement) const {
    // An id named by set_rewarded must match exactly, while the search for "reward" ignores case,
    // so "Rewarded_Video" counts without being named.
    return rewarded_.contains(placement) || lower(placement).find("reward") != std::string::npos;
}

void DesktopAds::set_screen_size(Vec2 drawable) {
    // A size with a zero or negative side is ignored and the last usable one stays in force.
    if (drawable.x > 0 && drawable.y > 0) screen_ = drawable;
}

void DesktopAds::start_initialize(InitListener listener) {
    world_.log().info("ads: the desktop stand-in initialises" +
                      std::string(test_mode() ? " in test mode" : ""));
    // The wait is spent in the timer, so the answer itself is passed on with a latency of 0.
    timers_.push_back({clock_ + init_delay,
                       [this, listener = std::move(listener)] { answer_init(0, listener, true); }});
}

void DesktopAds::start_load(const std::string& placement, LoadListener listener) {
    timers_.push_back({clock_ + load_delay, [this, placement, listener = std::move(listener)] {
                           answer_load(0, placement, listener, true);
                       }});
}

void DesktopAds::start_show(const std::string& placement, ShowListener listener) {
    // From here covering() is true, which turns on the layout, the drawing and the input.
    on_screen_ = placement;
    on_screen_rewarded_ = rewarded(placement);
    advert_time_ = 0;
    // Remembered so that before_delivery does not count the frame that opened the advert as time
    // it has run.
    shown_frame_ = world_.frame_count();
    pressed_ = Pressed::none;
    // The game's time stands still behind the advert.
    saved_time_scale_ = world_.time_scale();
    world_.set_time_scale(0);
    // The listener is used here before it is moved into the member; the other way round an emptied
    // one would be passed.
    answer_start(1, placement, listener);
    listener_ = std::move(listener);
}

void DesktopAds::before_delivery() {
    const double dt = world_.clock().unscaled_delta_time;
    clock_ += dt;
    if (covering() && world_.frame_count() > shown_frame_) advert_time_ += dt;
    std::vector<Timer> due;
    // Timers still waiting go to the front and due ones to the back, both in the order they were
    // added, so timers due in the same pass run in that order.
    auto split = std::stable_partition(timers_.begin(), timers_.end(),
                                       [this](const Timer& t) { return t.due > clock_ + 1e-9; });
    // The due timers leave `timers_` before any of them runs, so a callback that starts another
    // load can add to the list without upsetting the loop.
    due.assign(std::make_move_iterator(split), std::make_move_iterator(timers_.end()));
    timers_.erase(split, timers_.end());
    for (Timer& t : due) t.run();
}

DesktopAds::Layout DesktopAds::layout() const {
    Layout l;
    if (!covering()) return l;
    l.panel = {{0, 0}, screen_};
    bool has_button = true;
    // A rewarded advert has a button from the start: at 3.2 seconds it reads "Skip" beside "Reward
    // in 12", and from 15 seconds "Close".
    if (on_screen_rewarded_) {
        bool done = advert_time_ >= reward_length;
        l.button_label = done ? "Close" : "Skip";
        l.countdown =
            done ? "Reward earned" : "Reward in " + seconds_left(reward_length - advert_time_);
    } else if (advert_time_ >= close_after) {
        l.button_label = "Close";
        l.countdown = "You may close the advert";
    } else {
        has_button = false;
        l.countdown = "Close in " + seconds_left(close_after - advert_time_);
    }
    if (has_button) {
        // Top right, as adverts put it: a tenth of the short side tall, wide enough for a word.
        float h = std::max(32.0f, std::min(screen_.x, screen_.y) * 0.1f);
        // On a 1280 by 720 screen the button is 72 tall and 187.2 wide with a margin of 28.8, so
        // it spans x 1064 to 1251.2 and y 619.2 to 691.2.
        float w = h * 2.6f;
        float margin = h * 0.4f;
        l.button = {{screen_.x - margin - w, screen_.y - margin - h},
                    {screen_.x - margin, screen_.y - margin}};
    }
    return l;
}

void DesktopAds::draw(UiDrawList& out, FontLibrary& fonts) const {
    if (!covering()) return;
    const Layout l = layout();
    const Vec2 size = l.panel.size();
    const float unit = std::max(8.0f, std::min(size.x, size.y) / 20);
    fill(out, l.panel, {0.06f, 0.07f, 0.09f, 1});
    // The advert's card in the middle.
    Vec2 c = l.panel.center();
    Rect card{{c.x - size.x * 0.3f, c.y - size.y * 0.25f},
              {c.x + size.x * 0.3f, c.y + size.y * 0.25f}};
    fill(out, card, {0.16f, 0.2f, 0.3f, 1});
    centred_text(out, fonts, "Test advert", unit * 2, {c.x, c.y + unit * 2.2f});
    centred_text(out, fonts, on_screen_, unit, {c.x, c.y});
    centred_text(out, fonts, l.countdown, unit * 1.2f, {c.x, c.y - unit * 2});
    if (l.button.width() > 0) {
        fill(out, l.button, {0.85f, 0.3f, 0.2f, 1});
        centred_text(out, fonts, l.button_label, l.button.height() * 0.45f, l.button.center());
    }
}

void DesktopAds::pointer_down(Vec2 at) {
    if (!covering()) return;
    const Layout l = layout();
    // The button lies inside the panel, so it has to be tested first.
    if (l.button.width() > 0 && l.button.contains(at)) pressed_ = Pressed::button;
    else if (l.panel.contains(at)) pressed_ = Pressed::panel;
    else pressed_ = Pressed::none;
}

void DesktopAds::pointer_up(Vec2 at) {
    if (!covering()) return;
    const Layout l = layout();
    // The press is taken and cleared before anything acts on it, so one press gives at most one
    // action.
    Pressed pressed = pressed_;
    pressed_ = Pressed::none;
    bool on_button = l.button.width() > 0 && l.button.contains(at);
    // Press and release must both land on the button, or both on the panel outside it; sliding
    // from one to the other does nothing.
    if (pressed == Pressed::button && on_button) back();
    else if (pressed == Pressed::panel && !on_button && l.panel.contains(at))
        answer_click(1, on_screen_, listener_);
}

// Ending a rewarded advert before 15 seconds reports skipped, but an interstitial ignores the
// request until 5 seconds have run.
void DesktopAds::back() {
    if (!covering()) return;
    if (on_screen_rewarded_)
        close(advert_time_ >= reward_length ? Completion::completed : Completion::skipped);
    else if (advert_time_ >= close_after) close(Completion::completed);
}

void DesktopAds::close(Completion completion) {
    // The placement id is needed for the answer, so it is cleared only afterwards.
    answer_complete(1, on_screen_, std::move(listener_), completion);
    listener_ = {};
    on_screen_.clear();
    pressed_ = Pressed::none;
    // Put the game's time back unless the game chose another scale meanwhile.
    if (world_.time_scale() == 0) world_.set_time_scale(saved_time_scale_);
}

DesktopAds* desktop_ads(World& world) { return world.system<DesktopAds>(); }

}  // namespace engine::ads
