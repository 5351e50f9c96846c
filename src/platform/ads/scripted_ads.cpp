// The scripted ad service: outcomes queued per operation and id, every call recorded.
#include "platform/ads/scripted_ads.h"

#include <algorithm>

namespace engine::ads {

namespace {

// Answers initialise, load and show calls from queues of outcomes that script fills, and keeps a
// record of the calls. Each start method records its call, takes a step with next, notes the
// outcome and latency in the record, and then hands the answer to the base class, or gives none
// for a "never" outcome. The table ties an outcome to its name and operation, so script can pick
// the right queue from the outcome alone. Refused calls and metadata changes are recorded too but
// take nothing from the queues.
struct OutcomeEntry {
    Outcome outcome;
    const char* name;
    const char* operation;
};

constexpr OutcomeEntry outcome_table[] = {
    {Outcome::initialized, "initialized", "initialize"},
    {Outcome::init_failed, "init-failed", "initialize"},
    {Outcome::init_never, "init-never", "initialize"},
    {Outcome::loaded, "loaded", "load"},
    {Outcome::load_failed, "load-failed", "load"},
    {Outcome::load_never, "load-never", "load"},
    {Outcome::show_failed, "show-failed", "show"},
    {Outcome::skipped, "skipped", "show"},
    {Outcome::completed, "completed", "show"},
    {Outcome::unknown, "unknown", "show"},
    {Outcome::clicked, "clicked", "show"},
    {Outcome::show_never, "show-never", "show"},
};

// A value without a row falls back to the first one, so a new outcome left out of the table would
// pass for "initialized".
const OutcomeEntry& entry(Outcome outcome) {
    for (const OutcomeEntry& e : outcome_table) {
        if (e.outcome == outcome) return e;
    }
    return outcome_table[0];
}

}  // namespace

std::string_view outcome_name(Outcome outcome) { return entry(outcome).name; }
std::string_view outcome_operation(Outcome outcome) { return entry(outcome).operation; }

// Names must match exactly, case included; any other text gives nullopt.
std::optional<Outcome> outcome_named(std::string_view name) {
    for (const OutcomeEntry& e : outcome_table) {
        if (name == e.name) return e.outcome;
    }
    return std::nullopt;
}

void ScriptedAds::script(std::string_view id, Outcome outcome, int latency) {
    std::string op(outcome_operation(outcome));
    // start_initialize looks its step up under an empty id, so the id given for an initialise
    // outcome has to be dropped here. Its record still carries the game id.
    std::string key = op == "initialize" ? std::string() : std::string(id);
    // A latency below 1 is raised to 1, so no scripted answer comes sooner than the next frame.
    script_[{op, key}].push_back({outcome, std::max(latency, 1)});
}

std::vector<AdCall> ScriptedAds::calls_of(std::string_view operation) const {
    std::vector<AdCall> out;
    for (const AdCall& c : calls_) {
        if (c.operation == operation) out.push_back(c);
    }
    return out;
}

size_t ScriptedAds::unused_outcomes() const {
    size_t n = 0;
    // Queues that have been used up stay in the map and add 0.
    for (const auto& [key, steps] : script_) n += steps.size();
    return n;
}

ScriptedAds::Step ScriptedAds::next(std::string_view operation, const std::string& id,
                                    Outcome fallback) {
    // Looks up with find so that asking for an unscripted call does not add an empty queue.
    auto it = script_.find({std::string(operation), id});
    if (it == script_.end() || it->second.empty()) return {fallback, 1};
    Step s = it->second.front();
    it->second.pop_front();
    return s;
}

// The reference points into `calls_`, and the next recorded call may move the vector's storage.
// Callers finish writing to it before they hand out an answer, since a listener could make another
// call.
AdCall& ScriptedAds::record(std::string_view operation, const std::string& id) {
    AdCall& c = calls_.emplace_back();
    c.operation = operation;
    c.id = id;
    c.frame = world_.frame_count();
    c.metadata = metadata();
    return c;
}

void ScriptedAds::set_metadata(const std::string& category, const std::string& key,
                               const std::string& value) {
    // The base class takes the value first, so the metadata copied into the record is read after
    // the change.
    AdService::set_metadata(category, key, value);
    AdCall& c = record("metadata", category + "." + key);
    c.value = value;
}

// Does not go through next, so an outcome scripted for this id stays queued for the next call that
// is accepted.
void ScriptedAds::refused(std::string_view operation, const std::string& id, AdError error) {
    AdCall& c = record(operation, id);
    c.answer = error_name(error);
    if (operation == "initialize") c.test_mode = test_mode();
}

void ScriptedAds::start_initialize(InitListener listener) {
    AdCall& c = record("initialize", game_id());
    c.test_mode = test_mode();
    // Either callback alone counts as a listener.
    c.listener = listener.complete || listener.failed;
    Step s = next("initialize", {}, Outcome::initialized);
    c.answer = outcome_name(s.outcome);
    c.latency = s.latency;
    // The step is already used up and recorded; only the answer is held back.
    if (s.outcome == Outcome::init_never) return;
    bool ok = s.outcome == Outcome::initialized;
    answer_init(s.latency, std::move(listener), ok, AdError::internal,
                ok ? std::string() : "scripted initialisation failure");
}

void ScriptedAds::start_load(const std::string& placement, LoadListener listener) {
    AdCall& c = record("load", placement);
    Step s = next("load", placement, Outcome::loaded);
    c.answer = outcome_name(s.outcome);
    c.latency = s.latency;
    // As with initialisation, the outcome is consumed but the listener hears nothing.
    if (s.outcome == Outcome::load_never) return;
    bool ok = s.outcome == Outcome::loaded;
    answer_load(s.latency, placement, std::move(listener), ok, AdError::no_fill,
                ok ? std::string() : "scripted: no advert to fill \"" + placement + "\"");
}

void ScriptedAds::start_show(const std::string& placement, ShowListener listener) {
    AdCall& c = record("show", placement);
    Step s = next("show", placement, Outcome::completed);
    c.answer = outcome_name(s.outcome);
    c.latency = s.latency;
    switch (s.outcome) {
        case Outcome::show_never:
            // Nothing stays on screen: later shows are judged by their loads alone.
            drop_show();
            return;
        case Outcome::show_failed:
            answer_show_failure(s.latency, placement, std::move(listener), AdError::internal,
                                "scripted: the advert could not play");
            return;
        default: break;
    }
    // The start always comes at the next frame, whatever the latency: with a latency of 3 the
    // start comes after 1 frame and the ending after 3.
    answer_start(1, placement, listener);
    // The click has the same latency as the ending and is queued before it. The listener is moved
    // only in the last call because it is still needed here.
    if (s.outcome == Outcome::clicked) answer_click(s.latency, placement, listener);
    // Both completed and clicked end as completed.
    Completion end = s.outcome == Outcome::skipped   ? Completion::skipped
                     : s.outcome == Outcome::unknown ? Completion::unknown
                                                     : Completion::completed;
    answer_complete(s.latency, placement, std::move(listener), end);
}

ScriptedAds* scripted_ads(World& world) { return world.system<ScriptedAds>(); }

}  // namespace engine::ads
