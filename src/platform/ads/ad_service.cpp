// The rules every ad service keeps, and the queue that delivers its answers between frames.
#include "platform/ads/ad_service.h"

#include <algorithm>
#include <optional>

namespace engine::ads {

std::string_view error_name(AdError error) {
    switch (error) {
        case AdError::not_supported: return "not_supported";
        case AdError::not_initialized: return "not_initialized";
        case AdError::invalid_argument: return "invalid_argument";
        case AdError::internal: return "internal";
        case AdError::no_fill: return "no_fill";
        case AdError::not_ready: return "not_ready";
        case AdError::already_showing: return "already_showing";
    }
    // Reached when the value matches none of the enumerators, since each case returns.
    return "internal";
}

std::string_view completion_name(Completion completion) {
    switch (completion) {
        case Completion::skipped: return "skipped";
        case Completion::completed: return "completed";
        case Completion::unknown: return "unknown";
    }
    return "unknown";
}

void AdService::set_metadata(const std::string& category, const std::string& key,
                             const std::string& value) {
    metadata_[category][key] = value;
}

bool AdService::loaded(const std::string& placement) const {
    auto it = loaded_.find(placement);
    // Looking up with `find` keeps a query from adding an entry. An entry can also be present but
    // false, after a failed load or a show.
    return it != loaded_.end() && it->second;
}

void AdService::initialize(const std::string& game_id, bool test_mode, InitListener listener) {
    AdError error{};
    bool refuse = true;
    // Lack of support is tested first, so an empty id on an unsupported platform reports
    // `not_supported`.
    if (!is_supported()) error = AdError::not_supported;
    else if (game_id.empty()) error = AdError::invalid_argument;
    else refuse = false;
    if (refuse) {
        refused("initialize", game_id, error);
        std::string message =
            error == AdError::not_supported ? "adverts cannot run here" : "the game id is empty";
        // A refusal leaves an earlier success standing.
        queue(1, listener.owner, [listener, error, message] {
            if (listener.failed) listener.failed(error, message);
        });
        return;
    }
    game_id_ = game_id;
    test_mode_ = test_mode;
    // A repeated call after success keeps `done`, so loads and shows are still accepted while the
    // new answer is on its way. After a failure the state goes back to `pending`.
    if (init_ != InitState::done) init_ = InitState::pending;
    start_initialize(std::move(listener));
}

namespace {

struct Refusal {
    AdError error;
    std::string message;
};

// What refuses a load or a show of any placement: an empty id, or a service not initialised.
std::optional<Refusal> placement_refusal(std::string_view operation, const std::string& placement,
                                         bool initialized) {
    // The empty id is tested before the service's state, so it reports `invalid_argument` even
    // before initialisation. An empty optional means neither rule refuses the call.
    if (placement.empty()) return Refusal{AdError::invalid_argument, "the placement id is empty"};
    if (!initialized)
        return Refusal{AdError::not_initialized, std::string(operation) + " of \"" + placement +
                                                     "\" before the service was initialised"};
    return std::nullopt;
}

}  // namespace

// Serves both load and show listeners, since each has an `owner` and a `failed` callback with the
// same parameters. The `refused` hook runs at once, inside the caller's request, while the
// callback waits for the next frame.
template <class Listener>
void AdService::refuse(std::string_view operation, const std::string& placement,
                       const Listener& listener, AdError error, std::string message) {
    refused(operation, placement, error);
    queue(1, listener.owner, [failed = listener.failed, placement, error, message] {
        if (failed) failed(placement, error, message);
    });
}

void AdService::load(const std::string& placement, LoadListener listener) {
    if (auto r = placement_refusal("load", placement, is_initialized())) {
        refuse("load", placement, listener, r->error, r->message);
        return;
    }
    // The loaded flag is not touched here; it changes when `answer_load` is delivered. A placement
    // that is already loaded can therefore still be shown while it reloads, and a failed reload
    // then clears its flag.
    start_load(placement, std::move(listener));
}

void AdService::show(const std::string& placement, ShowListener listener) {
    std::optional<Refusal> r = placement_refusal("show", placement, is_initialized());
    // The `!r` guards keep the first refusal found. With "a" on screen, showing an unloaded "b"
    // reports `already_showing`, not `not_ready`.
    if (!r && !showing_.empty())
        r = Refusal{AdError::already_showing, "\"" + showing_ + "\" is on screen"};
    if (!r && !loaded(placement))
        r = Refusal{AdError::not_ready, "\"" + placement + "\" is not loaded"};
    if (r) {
        refuse("show", placement, listener, r->error, r->message);
        return;
    }
    // A shown advert is used up: the next show needs a new load.
    loaded_[placement] = false;
    // Set before the implementation runs, so a second show in the same frame is already refused.
    // It stays set until a failure or completion answer is delivered, or until `drop_show`; an
    // implementation that does none of these blocks further shows.
    showing_ = placement;
    start_show(placement, std::move(listener));
}

void AdService::queue(int frames, const ListenerOwner& owner, std::function<void()> call) {
    // A negative delay counts as 0. Queued in frame 10 with `frames` 1, an answer is due at 11.
    int64_t due = world_.frame_count() + std::max(frames, 0);
    queue_.push_back({due, order_++, owner, std::move(call)});
}

void AdService::answer_init(int frames, InitListener listener, bool ok, AdError error,
                            std::string message) {
    // The service's state follows the answer even when its listener has gone.
    queue(frames, {}, [this, listener, ok, error, message] {
        if (ok) init_ = InitState::done;
        else if (init_ != InitState::done) init_ = InitState::failed;
        if (listener.owner.gone()) return;
        if (ok && listener.complete) listener.complete();
        if (!ok && listener.failed) listener.failed(error, message);
    });
}

void AdService::answer_load(int frames, const std::string& placement, LoadListener listener,
                            bool ok, AdError error, std::string message) {
    // Queued without an owner so that the loaded flag is updated even when the requester is gone;
    // the owner is tested inside, after the state has settled.
    queue(frames, {}, [this, placement, listener, ok, error, message] {
        loaded_[placement] = ok;
        if (listener.owner.gone()) return;
        if (ok && listener.loaded) listener.loaded(placement);
        if (!ok && listener.failed) listener.failed(placement, error, message);
    });
}

void AdService::answer_show_failure(int frames, const std::string& placement, ShowListener listener,
                                    AdError error, std::string message) {
    queue(frames, {}, [this, placement, listener, error, message] {
        // The comparison protects a newer show: if "a" was dropped and "b" is now on screen, a
        // late failure for "a" must not clear "b". Clearing before the callback lets the listener
        // start another show from inside it.
        if (showing_ == placement) showing_.clear();
        if (listener.owner.gone()) return;
        if (listener.failed) listener.failed(placement, error, message);
    });
}

void AdService::answer_start(int frames, const std::string& placement,
                             const ShowListener& listener) {
    // A start changes no service state, so the owner goes to the queue and the whole entry is
    // dropped if that object is gone. Clicks work the same way.
    queue(frames, listener.owner, [placement, started = listener.started] {
        if (started) started(placement);
    });
}

void AdService::answer_click(int frames, const std::string& placement,
                             const ShowListener& listener) {
    queue(frames, listener.owner, [placement, clicked = listener.clicked] {
        if (clicked) clicked(placement);
    });
}

void AdService::answer_complete(int frames, const std::string& placement, ShowListener listener,
                                Completion completion) {
    queue(frames, {}, [this, placement, listener, completion] {
        // Cleared ahead of the callback, so a `completed` handler can show another loaded
        // placement without getting `already_showing`.
        if (showing_ == placement) showing_.clear();
        if (listener.owner.gone()) return;
        if (listener.completed) listener.completed(placement, completion);
    });
}

void AdService::sample_input(World&) {
    // Must run before the queue is split, so that answers it queues with a delay of 0 go out in
    // this same pass.
    before_delivery();
    const int64_t now = world_.frame_count();
    // Answers queued while these run are due next frame at the earliest, so the loop ends.
    std::vector<Pending> due;
    // Moves entries not yet due to the front and leaves the due ones at the tail. These are taken
    // out of `queue_` before any callback runs, because a callback may queue more answers, and
    // growing the vector would invalidate the entries being walked.
    auto split = std::stable_partition(queue_.begin(), queue_.end(),
                                       [now](const Pending& p) { return p.due > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(queue_.end()));
    queue_.erase(split, queue_.end());
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        // Earlier frames go first, and `order` settles ties: two answers due at frame 13 run in
        // the order they were queued, even if one was queued at frame 10 and the other at 12.
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Pending& p : due) {
        // Tested just before each call rather than once for the batch, so an owner destroyed by an
        // earlier callback in this loop no longer receives its remaining answers.
        if (p.owner.gone()) continue;
        p.call();
    }
}

AdService* ad_service(World& world) { return world.system<AdService>(); }

}  // namespace engine::ads
