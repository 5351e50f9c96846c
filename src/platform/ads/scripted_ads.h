// The scripted ad service for tests, `sim` and `autoplay`: each call the service accepts takes
// the next outcome scripted for its operation and id (in the order they were scripted), answered
// after a latency in frames; a call with nothing scripted gets the default outcome (initialised,
// loaded, completed) at the next frame. Calls the shared rules refuse (a show before its load,
// a second show while one is on screen) get their failure and leave the script alone. Every
// call is recorded with its arguments, the metadata in force and what it was answered.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_service.h"

namespace engine::ads {

enum class Outcome {
    // initialise
    initialized,
    init_failed,
    init_never,
    // load
    loaded,
    load_failed,
    load_never,
    // show
    show_failed,
    skipped,
    completed,
    unknown,
    clicked,  // started, clicked, then completed
    show_never,
};

// The scenario names: "initialized", "init-failed", "init-never", "loaded", "load-failed",
// "load-never", "show-failed", "skipped", "completed", "unknown", "clicked", "show-never".
std::string_view outcome_name(Outcome outcome);
std::optional<Outcome> outcome_named(std::string_view name);
// "initialize", "load" or "show": the operation an outcome answers.
std::string_view outcome_operation(Outcome outcome);

struct AdCall {
    std::string operation;  // "initialize", "load", "show", "metadata"
    std::string id;         // the game id or the placement id; "category.key" for metadata
    std::string value;      // metadata: the value
    bool test_mode = false;
    bool listener = false;  // initialise: whether a listener was given
    int64_t frame = 0;      // the frame count when the call was made
    Metadata metadata;      // in force for the call
    // The outcome's name, or the refusal's error kind.
    std::string answer;
    int latency = 1;
};

class ScriptedAds : public AdService {
public:
    explicit ScriptedAds(World& world) : AdService(world) {}

    // Queues an outcome for the next call of its operation; `id` is the placement id (ignored
    // for initialise outcomes). The answer comes `latency` frames after the call (1: the next
    // frame); for a show, the start comes the next frame and the ending after the latency.
    void script(std::string_view id, Outcome outcome, int latency = 1);
    void set_supported(bool supported) { supported_ = supported; }
    void set_metadata(const std::string& category, const std::string& key,
                      const std::string& value) override;
    bool is_supported() const override { return supported_; }

    const std::vector<AdCall>& calls() const { return calls_; }
    // The recorded calls of one operation, in order.
    std::vector<AdCall> calls_of(std::string_view operation) const;
    // Outcomes scripted and not yet used.
    size_t unused_outcomes() const;
    // Forgets the scripted outcomes and the record of calls.
    void clear_script() {
        script_.clear();
        calls_.clear();
    }

protected:
    void start_initialize(InitListener listener) override;
    void start_load(const std::string& placement, LoadListener listener) override;
    void start_show(const std::string& placement, ShowListener listener) override;
    void refused(std::string_view operation, const std::string& id, AdError error) override;

private:
    struct Step {
        Outcome outcome;
        int latency;
    };
    Step next(std::string_view operation, const std::string& id, Outcome fallback);
    AdCall& record(std::string_view operation, const std::string& id);

    bool supported_ = true;
    // Keyed by operation and id ("" for initialise).
    std::map<std::pair<std::string, std::string>, std::deque<Step>> script_;
    std::vector<AdCall> calls_;
};

// The world's scripted ad service, or null when it runs another (or none).
ScriptedAds* scripted_ads(World& world);

}  // namespace engine::ads
