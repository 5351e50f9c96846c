// The ad service as the game sees it: whether adverts can run, initialisation with a game id,
// privacy metadata, and loading and showing placements by id. Every answer comes later through
// the caller's listener, on the main thread: the service queues it and delivers it at the start
// of a frame, in the input step (after the devices' input is sampled, before any component's
// start or per-frame step), never from inside the call that asked. A call made during frame N
// (or between frames N and N+1) is answered at the earliest at the start of frame N + 1.
//
// The service keeps the rules every implementation shares: loading before initialisation has
// succeeded fails with `not_initialized`; showing a placement that is not loaded (never loaded,
// still loading, or already shown since its last load) fails with `not_ready`; showing while an
// advert is on screen fails with `already_showing`; an empty game id or placement id fails with
// `invalid_argument`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace engine::ads {

enum class AdError {
    not_supported,
    not_initialized,
    invalid_argument,
    internal,
    no_fill,
    not_ready,
    already_showing,
};
// "not_initialized", "not_ready", ...: the error kind as the game logs it.
std::string_view error_name(AdError error);

// How a shown advert ended, with the numbers the game stores and compares.
enum class Completion { skipped = 0, completed = 1, unknown = 2 };
std::string_view completion_name(Completion completion);

// Ties a listener to the object that made the request: once that object is gone, its callbacks
// are dropped instead of reaching freed memory. A listener without an owner is always called.
struct ListenerOwner {
    ListenerOwner() = default;
    ListenerOwner(const Object& owner) : life(owner.lifetime()), owned(true) {}
    bool gone() const { return owned && life.expired(); }
    std::weak_ptr<char> life;
    bool owned = false;
};

struct InitListener {
    ListenerOwner owner;
    std::function<void()> complete;
    std::function<void(AdError, const std::string& message)> failed;
};

struct LoadListener {
    ListenerOwner owner;
    std::function<void(const std::string& placement)> loaded;
    std::function<void(const std::string& placement, AdError, const std::string& message)> failed;
};

struct ShowListener {
    ListenerOwner owner;
    std::function<void(const std::string& placement, AdError, const std::string& message)> failed;
    std::function<void(const std::string& placement)> started;
    std::function<void(const std::string& placement)> clicked;
    std::function<void(const std::string& placement, Completion)> completed;
};

using Metadata = std::map<std::string, std::map<std::string, std::string>>;

class AdService : public EngineSystem {
public:
    explicit AdService(World& world) : world_(world) {}

    virtual bool is_supported() const = 0;
    bool is_initialized() const { return init_ == InitState::done; }
    // Applies to every request made after it, e.g. ("gdpr", "consent", "true").
    virtual void set_metadata(const std::string& category, const std::string& key,
                              const std::string& value);
    const Metadata& metadata() const { return metadata_; }

    // Exactly one later callback per call: complete, or failed with an error kind and a message.
    void initialize(const std::string& game_id, bool test_mode, InitListener listener = {});
    // A later callback: loaded, or failed to load.
    void load(const std::string& placement, LoadListener listener);
    // Later callbacks: a show failure; or started, then any clicks, then completed.
    void show(const std::string& placement, ShowListener listener);

    bool test_mode() const { return test_mode_; }
    const std::string& game_id() const { return game_id_; }
    // Whether the placement's last load succeeded and it has not been shown since.
    bool loaded(const std::string& placement) const;
    // The placement on screen, or empty.
    const std::string& showing() const { return showing_; }
    // Answers queued and not yet delivered.
    size_t pending() const { return queue_.size(); }

    // Delivers the answers that are due, in the order they were queued.
    void sample_input(World& world) override;

protected:
    enum class InitState { none, pending, done, failed };

    // What an implementation does with a call the rules accepted.
    virtual void start_initialize(InitListener listener) = 0;
    virtual void start_load(const std::string& placement, LoadListener listener) = 0;
    virtual void start_show(const std::string& placement, ShowListener listener) = 0;
    // A call the rules refused, before its failure is queued (the double records it).
    virtual void refused(std::string_view operation, const std::string& id, AdError error) {
        (void)operation, (void)id, (void)error;
    }
    // Runs before due answers are delivered each frame (the stand-in's clock).
    virtual void before_delivery() {}

    // Queues `call` for the start of frame `frame_count + frames`. Answers to a call use 1 or
    // more; 0 (this frame's delivery) is only for answers queued in `before_delivery`.
    void queue(int frames, const ListenerOwner& owner, std::function<void()> call);
    // The answers that also settle the service's state when they are delivered.
    void answer_init(int frames, InitListener listener, bool ok, AdError error = AdError::internal,
                     std::string message = {});
    void answer_load(int frames, const std::string& placement, LoadListener listener, bool ok,
                     AdError error = AdError::no_fill, std::string message = {});
    void answer_show_failure(int frames, const std::string& placement, ShowListener listener,
                             AdError error, std::string message);
    void answer_start(int frames, const std::string& placement, const ShowListener& listener);
    void answer_click(int frames, const std::string& placement, const ShowListener& listener);
    void answer_complete(int frames, const std::string& placement, ShowListener listener,
                         Completion completion);
    // The show in play ends without an answer (a service that never calls back).
    void drop_show() { showing_.clear(); }

    World& world_;

private:
    // Queues the failure of a refused load or show for the next frame.
    template <class Listener>
    void refuse(std::string_view operation, const std::string& placement, const Listener& listener,
                AdError error, std::string message);

    struct Pending {
        int64_t due;
        uint64_t order;
        ListenerOwner owner;
        std::function<void()> call;
    };

    InitState init_ = InitState::none;
    std::string game_id_;
    bool test_mode_ = false;
    Metadata metadata_;
    std::map<std::string, bool> loaded_;
    std::string showing_;
    std::vector<Pending> queue_;
    uint64_t order_ = 0;
};

// The world's ad service, or null when none is installed.
AdService* ad_service(World& world);

}  // namespace engine::ads
