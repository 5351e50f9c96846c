// The scenario runner: drives a headless world from a script and reports as JSON lines.
#include "app/scenario.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app/game_setup.h"
#include "platform/ads/scripted_ads.h"
#include "platform/ai/ai_agent.h"
#include "platform/app/app_services.h"
#include "platform/audio/audio_source.h"
#include "platform/core/json_text.h"
#include "platform/core/scene_fields.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/touch_controls.h"

namespace app {

using engine::Json;

namespace {

// Runs a script against one headless world and prints its answers as JSON, one object to a line.
// Each line is split into words, looked up among the commands and, failing that, run as a query;
// `expect` runs a query through the same table and compares the answer. Helpers stop a bad line by
// throwing, which run_line turns into an error report that ends the run. A failed check is only
// counted and printed, and the script goes on. Commands and passed checks print nothing
// themselves.
struct ScenarioError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Being noreturn, it can end a function that must return a value, as in field(), and callers may
// use a pointer right after testing it with this.
[[noreturn]] void bad(const std::string& what) { throw ScenarioError(what); }

// A quoted word is refused even when it holds digits, because quotes mark a string. strtof also
// reads "inf" and "nan" and turns 1e50 into infinity, so the finite test is needed besides the
// test for leftover text.
float to_number(const Word& w, const char* what) {
    char* end = nullptr;
    float v = std::strtof(w.text.c_str(), &end);
    if (w.quoted || w.text.empty() || *end != '\0' || !std::isfinite(v))
        bad(std::string(what) + " must be a number, got \"" + w.text + "\"");
    return v;
}

// Reads base 10 only: "1.5" stops at the dot and is refused, not rounded. The range test comes
// before the cast to int, which could otherwise change the value.
int whole(const Word& w, const char* what) {
    char* end = nullptr;
    long v = std::strtol(w.text.c_str(), &end, 10);
    if (w.quoted || w.text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        bad(std::string(what) + " must be a whole number, got \"" + w.text + "\"");
    return static_cast<int>(v);
}

// A literal: quoted words are strings; a bare word that starts like a number, a list or an
// object must be JSON, as must true, false and null; any other bare word is a string.
Json literal(const Word& w) {
    if (w.quoted) return w.text;
    // A bare word such as 3rd or -left starts like JSON and so stops the line as invalid; it has
    // to be quoted to count as a string.
    static const std::string json_start = "-+.0123456789[{";
    bool json = !w.text.empty() && json_start.find(w.text[0]) != std::string::npos;
    if (!json && w.text != "true" && w.text != "false" && w.text != "null") return w.text;
    try {
        return engine::parse_json_text(w.text);
    } catch (const engine::JsonTextError& e) {
        // The message shows at most 60 characters of the value, so a long list does not flood the
        // report.
        bad("value \"" + w.text.substr(0, 60) + (w.text.size() > 60 ? "..." : "") +
            "\" is not valid JSON: " + e.what());
    }
}

// "#N" names the scene at position N of the build list, quoted or not.
std::string scene_name(const Word& w, const engine::World& world) {
    // Only the part after the # is read as a number. It is wrapped as an unquoted word because
    // whole() refuses quoted ones, and this is how a quoted "#3" works as well.
    if (w.text.empty() || w.text[0] != '#') return w.text;
    int index = whole(Word{w.text.substr(1), false}, "build list position");
    // A quoted "#-1" gets this far, so the sign is tested before the index is cast to an unsigned
    // type.
    if (index < 0 || static_cast<size_t>(index) >= world.build_list().size())
        bad("no scene at build list position " + std::to_string(index));
    return world.build_list()[static_cast<size_t>(index)];
}

// A message or handler argument: "text" a string, @Path an object, 3 an int, 3.5 a float.
engine::Value argument(const Word& w, engine::World& world) {
    if (w.quoted) return engine::Value(w.text);
    if (!w.text.empty() && w.text[0] == '@') {
        engine::Entity* o = world.find_path(w.text.substr(1));
        if (!o) bad("no object at \"" + w.text.substr(1) + "\"");
        return engine::Value(o);
    }
    if (w.text == "true" || w.text == "false") return engine::Value(w.text == "true");
    // A dot or an exponent letter makes the argument a float, so 3.0 is a float and 3 an int. Bare
    // text such as hello also lands here because of its e and is refused; text arguments need
    // quotes.
    if (w.text.find_first_of(".eE") != std::string::npos)
        return engine::Value(to_number(w, "argument"));
    return engine::Value(whole(w, "argument"));
}

// The shape shared by the `log` query and by `expect log`, whose `contains` looks into the "text"
// member.
Json entries_json(const std::vector<engine::LogEntry>& entries) {
    Json out = Json::array();
    for (const auto& e : entries)
        out.push_back({{"level", engine::log_level_name(e.level)}, {"text", e.text}});
    return out;
}

// Fields hold floats while JSON numbers from the script are doubles. The float 0.1 widens to about
// 0.1000000015, which differs from the double 0.1, so both sides are narrowed before they are
// compared.
bool numbers_equal(const Json& a, const Json& b) {
    return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
}

}  // namespace

// Splits on spaces, tabs and carriage returns, so a script with Windows line ends reads the same.
// A blank line or one with only a comment gives an empty list.
std::vector<Word> split_words(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # where a word would start opens a comment, unless a digit follows: `load #3 # third`
        // gives the words load and #3. Inside a bare word a # is an ordinary character.
        if (c == '#' &&
            !(i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))))
            break;
        Word w;
        // Quotes can make an empty word, which bare text cannot. The closing quote ends the word
        // even without a space, so "a"b gives two words.
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) d = line[i++];
                w.text += d;
            }
            if (!closed) throw std::invalid_argument("unclosed quote");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w.text += line[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

// The world comes first because the store is opened through it. No services are named, so
// make_world adds the default ones with the scripted adverts, which the `ads` and `ad-calls` words
// rely on.
ScenarioRunner::ScenarioRunner(ScenarioOptions options, std::ostream& out)
    : options_(std::move(options)), out_(out) {
    engine::WorldOptions wo;
    wo.content_dir = options_.content_dir;
    wo.echo_log = options_.echo_log;
    world_ = make_world(wo);
    // A fresh store is empty, as on a fresh install before anything has run; `prefs first-run`
    // fills it the way the product's start does.
    if (options_.prefs_file.empty()) fresh_prefs();
    else open_prefs(options_.prefs_file);
}

ScenarioRunner::~ScenarioRunner() {
    // The last unsaved values reach the store's file before the world and its folder go.
    world_->prefs().checkpoint();
    world_.reset();
    temp_.reset();
}

void ScenarioRunner::open_prefs(const std::filesystem::path& file) { world_->prefs().open(file); }

void ScenarioRunner::fresh_prefs() {
    // A store in memory needs no file, so no temporary folder is made for it.
    if (options_.store_in_memory) {
        world_->prefs().open_in_memory();
        return;
    }
    // The folder is made once, when first needed, and the counter gives each fresh store its own
    // file: prefs-0.json, then prefs-1.json. Reusing a name would bring back the values of the
    // earlier store.
    if (!temp_) temp_ = std::make_unique<TempFolder>("sixtyhunts-sim-");
    open_prefs(temp_->path() / ("prefs-" + std::to_string(fresh_stores_++) + ".json"));
}

// Flushed after each object, so a program reading through a pipe gets an answer before it sends
// the next line.
void ScenarioRunner::print(Json j) { out_ << engine::dump_json_safely(j) << "\n" << std::flush; }

// Returns 2 at the first line that cannot be run, without reading further, 1 when every line ran
// but some check failed, and 0 otherwise.
int ScenarioRunner::run(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the reported number is the line's place in the
        // script.
        ++number;
        if (!run_line(line, number)) return 2;
    }
    return failed_ > 0 ? 1 : 0;
}

// Splitting happens inside the try, so an unclosed quote is reported like any other bad line.
// False tells run() to stop; a failed check still returns true.
bool ScenarioRunner::run_line(const std::string& line, int number) {
    try {
        std::vector<Word> words = split_words(line);
        if (!words.empty()) execute(words, number);
        return true;
    } catch (const std::exception& e) {
        // A malformed line, bad content it loads, or anything else that stops the line.
        last_error_ = "line " + std::to_string(number) + ": " + e.what();
    }
    print({{"line", number}, {"error", last_error_}});
    return false;
}

// Never returns null: a path that finds nothing stops the line.
engine::Entity* ScenarioRunner::object(const std::string& path) const {
    engine::Entity* o = world_->find_path(path);
    if (!o) bad("no object at \"" + path + "\"");
    return o;
}

// "Class.field" names one component's field; a bare "field" is the first component that has it.
std::pair<engine::Component*, const engine::FieldInfo*> ScenarioRunner::field(
    engine::Entity& o, const std::string& name) const {
    // Split at the first dot: "Gun.ammo" looks for ammo on components of class Gun only. Without a
    // dot the class stays empty and filters nothing out.
    std::string cls, fld = name;
    if (size_t dot = name.find('.'); dot != std::string::npos) {
        cls = name.substr(0, dot);
        fld = name.substr(dot + 1);
    }
    for (const auto& c : o.components()) {
        if (!cls.empty() && c->class_name() != cls) continue;
        if (const engine::FieldInfo* f = c->class_info().find_field(fld)) return {c.get(), f};
    }
    bad("no field \"" + name + "\" on \"" + o.path() + "\"");
}

namespace {

// The value a query reads from the object at word 1: its component of type T, which it must have.
template <class T>
std::pair<engine::Entity*, T*> with_component(ScenarioRunner& r, const ScenarioLine& l,
                                              const char* what) {
    // A missing path word, a missing object and a missing component each stop the line by
    // throwing, so callers can use both pointers without a test.
    engine::Entity* o = r.object(l.arg(1));
    T* c = o->find_component<T>();
    if (!c) bad("\"" + o->path() + "\" has no " + what);
    return {o, c};
}

// The answer names the class as well as the field, which shows which component a bare field name
// was found on.
void query_get(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    engine::Entity* o = r.object(l.arg(1));
    auto [c, f] = r.field(*o, l.arg(2));
    result["path"] = o->path();
    result["field"] = c->class_name() + "." + f->name;
    result["value"] = f->write(*c);
}

void query_text(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    auto [o, t] = with_component<engine::Text>(r, l, "Text");
    result["path"] = o->path();
    result["value"] = t->text;
}

void query_opacity(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    auto [o, img] = with_component<engine::Image>(r, l, "Image");
    result["path"] = o->path();
    result["value"] = img->opacity();
}

void query_playing(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    auto [o, src] = with_component<engine::AudioSource>(r, l, "AudioSource");
    result["path"] = o->path();
    result["value"] = src->is_playing();
    // A source without a clip answers null, so the member is present either way.
    result["clip"] = src->clip ? Json(src->clip->name) : Json(nullptr);
}

// An absent key is not an error. "exists" is what tells a stored 0 from a key that was never set.
void query_pref(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    const std::string& key = l.arg(1);
    engine::Prefs& p = r.world().prefs();
    result["key"] = key;
    result["exists"] = p.has_key(key);
    result["int"] = p.get_int(key);
    result["float"] = p.get_float(key);
    // The value of the type the key holds (0 when absent).
    Json value = 0;
    for (auto& [k, v] : p.entries()) {
        if (k == key)
            value = std::holds_alternative<int32_t>(v) ? Json(std::get<int32_t>(v))
                                                       : Json(std::get<float>(v));
    }
    result["value"] = value;
}

void query_log(ScenarioRunner& r, const ScenarioLine&, Json& result) {
    result["value"] = entries_json(r.world().log().take_new());
}

void query_active(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    engine::Entity* o = r.object(l.arg(1));
    result["path"] = o->path();
    result["value"] = o->active_in_tree();
}

// Asks the world directly, because object() would stop the line for a missing path, and here that
// is simply the answer false.
void query_exists(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    result["path"] = l.arg(1);
    result["value"] = r.world().find_path(l.arg(1)) != nullptr;
}

void query_position(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    engine::Entity* o = r.object(l.arg(1));
    engine::Vec3 p = o->position();
    result["path"] = o->path();
    result["value"] = {p.x, p.y, p.z};
}

void query_state(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    engine::Entity* o = r.object(l.arg(1));
    auto* agent = o->find_component<engine::ai::AIAgent>();
    if (!agent) bad("\"" + o->path() + "\" has no AIAgent");
    result["path"] = o->path();
    result["value"] = agent->current_state_name();
}

void query_distance(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    engine::Entity* a = r.object(l.arg(1));
    engine::Entity* b = r.object(l.arg(2));
    result["from"] = a->path();
    result["to"] = b->path();
    result["value"] = engine::distance(a->position(), b->position());
}

void query_tagged(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    result["tag"] = l.arg(1);
    // No object with the tag gives 0, which a script can check like any other count.
    result["value"] = r.world().all_tagged(l.arg(1)).size();
}

void query_clock(ScenarioRunner& r, const ScenarioLine&, Json& result) {
    const engine::Clock& c = r.world().clock();
    result["value"] = {{"time", c.time},
                       {"unscaled_time", c.unscaled_time},
                       {"time_scale", c.time_scale},
                       {"frame", c.frame_count},
                       {"delta_time", c.delta_time}};
}

void query_sensitivity(ScenarioRunner& r, const ScenarioLine& l, Json& result) {
    result["axis"] = l.arg(1);
    result["value"] = r.world().touch().sensitivity(l.arg(1));
}

// Stops the line when the world runs another ad service, so the callers get a reference that is
// always valid.
engine::ads::ScriptedAds& scripted_ads_of(ScenarioRunner& r) {
    auto* ads = engine::ads::scripted_ads(r.world());
    if (!ads) bad("this run has no scripted ad service");
    return *ads;
}

// Every call the scripted ad service took, as "show Rewarded: skipped" lines with their frame.
void query_ad_calls(ScenarioRunner& r, const ScenarioLine&, Json& result) {
    Json calls = Json::array();
    for (const engine::ads::AdCall& c : scripted_ads_of(r).calls()) {
        std::string text = c.operation + " " + c.id;
        // A metadata call is shown with the value it carried, the other calls with the answer they
        // got.
        if (c.operation == "metadata") text += " = " + c.value;
        else text += ": " + c.answer;
        calls.push_back({{"text", text}, {"frame", c.frame}});
    }
    result["value"] = calls;
}

// Each entry holds the name, the usage text, the number of words and the function. The count
// includes the query's own name, so `get PATH FIELD` is 3. It tells expect() where the comparison
// starts and execute() whether words are left over, so it must agree with what the function reads.
const ScenarioQuery query_table[] = {
    {"get", "get PATH FIELD", 3, query_get},
    {"text", "text PATH", 2, query_text},
    {"opacity", "opacity PATH", 2, query_opacity},
    {"playing", "playing PATH", 2, query_playing},
    {"pref", "pref KEY", 2, query_pref},
    {"log", "log", 1, query_log},
    {"active", "active PATH", 2, query_active},
    {"exists", "exists PATH", 2, query_exists},
    {"position", "position PATH", 2, query_position},
    {"distance", "distance PATH PATH", 3, query_distance},
    {"state", "state PATH", 2, query_state},
    {"tagged", "tagged TAG", 2, query_tagged},
    {"clock", "clock", 1, query_clock},
    {"ad-calls", "ad-calls", 1, query_ad_calls},
    {"time-scale", "time-scale", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = r.world().time_scale();
     }},
    {"scene", "scene", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = r.world().active_scene();
     }},
    {"device", "device", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = engine::input_device_name(r.world().input().device());
     }},
    {"listener-volume", "listener-volume", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = r.world().listener_volume();
     }},
    {"sensitivity", "sensitivity AXIS", 2, query_sensitivity},
    {"opened-urls", "opened-urls", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = engine::app::recorded_urls(r.world());
     }},
    {"quit-requested", "quit-requested", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = engine::app::quit_requested(r.world());
     }},
    {"app-id", "app-id", 1,
     [](ScenarioRunner& r, const ScenarioLine&, Json& result) {
         result["value"] = engine::app::application_id(r.world());
     }},
};

void command_prefs(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(2);
    const Word& w = l[1];
    // Only the bare words fresh and first-run have a special meaning; in quotes they name a file.
    if (w.text == "fresh" && !w.quoted) r.fresh_prefs();
    else if (w.text == "first-run" && !w.quoted) run_start_blocks(r.world().prefs());
    else if (r.options().store_in_memory) bad("prefs FILE: this run keeps its store in memory");
    else r.open_prefs(w.text);
}

void command_pref_set(ScenarioRunner& r, const ScenarioLine& l) {
    // The five words are pref, set, the type, the key and the value.
    if (l.size() != 5 || l[1].text != "set" || (l[2].text != "int" && l[2].text != "float"))
        l.fail_usage();
    // The script's type word picks the setter, and with it the check: `pref set int KEY 1.5` is
    // refused, while the float form takes it.
    if (l[2].text == "int") r.world().prefs().set_int(l[3].text, whole(l[4], "value"));
    else r.world().prefs().set_float(l[3].text, to_number(l[4], "value"));
}

void command_load(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(2);
    r.world().load_scene_now(scene_name(l[1], r.world()));
}

void command_load_async(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(2);
    std::string name = scene_name(l[1], r.world());
    // A refused name stops the script here, rather than letting later steps wait for a scene that
    // will not come.
    if (!r.world().load_scene_async(name)) bad("unknown scene \"" + name + "\"");
}

void command_step(ScenarioRunner& r, const ScenarioLine& l) {
    if (l.size() > 3) l.fail_usage();
    // `step` alone runs one frame, and `step 0` is allowed and runs none.
    int frames = l.size() > 1 ? whole(l[1], "frames") : 1;
    if (frames < 0) bad("frames must not be negative");
    // Stays empty when the script gives no frame time, which leaves the choice to the world.
    std::optional<float> dt;
    if (l.size() > 2) dt = to_number(l[2], "frame time");
    // Once the game has asked to quit, the frame it asked in is the last one that runs.
    engine::World& world = r.world();
    // take_frames may grant fewer frames than asked. All that it grants are taken off the budget,
    // even when a quit request ends the loop sooner.
    for (int n = r.take_frames(frames); n > 0 && !engine::app::quit_requested(world); --n)
        world.step(dt);
}

void command_touch(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(3);
    // The third word is the action and the second the control, so `touch Fire tap` taps Fire.
    const std::string& how = l[2].text;
    engine::World& world = r.world();
    if (how == "hold") world.touch().hold(l[1].text);
    else if (how == "release") world.touch().release(l[1].text);
    else if (how == "tap") world.touch().tap(l[1].text);
    else bad("touch: hold, release or tap, got \"" + how + "\"");
}

void command_call(ScenarioRunner& r, const ScenarioLine& l) {
    if (l.size() != 3 && l.size() != 4) l.fail_usage();
    engine::Entity* o = r.object(l[1].text);
    std::string cls, handler = l[2].text;
    if (size_t dot = handler.find('.'); dot != std::string::npos) {
        cls = handler.substr(0, dot);
        handler = handler.substr(dot + 1);
    }
    // The argument is worked out before the handler is looked for, so a bad argument is what gets
    // reported when both are wrong. Without a fourth word the handler gets an empty value.
    engine::Value v = l.size() == 4 ? argument(l[3], r.world()) : engine::Value();
    engine::Component* target = nullptr;
    const engine::HandlerInfo* info = nullptr;
    for (const auto& c : o->components()) {
        if (!cls.empty() && c->class_name() != cls) continue;
        // The handler's description is kept along with the component, because the report below
        // names the argument type it expects.
        if ((info = c->class_info().find_handler(handler))) {
            target = c.get();
            break;
        }
    }
    // A handler that does not exist stops the script, whereas one that refuses its argument only
    // counts as a failed check.
    if (!target) bad("no handler \"" + l[2].text + "\" on \"" + o->path() + "\"");
    // The handler refuses an argument it cannot take (the world logs why): a failed check.
    Json report{{"line", l.number},
                {"check", "failed"},
                {"call", target->class_name() + "." + handler},
                {"path", o->path()}};
    if (!r.world().call_handler(*target, handler, v)) {
        r.count_failed_check();
        report["expected"] = engine::arg_type_name(info->arg);
        report["actual"] = v.describe();
        r.print(report);
    }
}

void command_send(ScenarioRunner& r, const ScenarioLine& l) {
    if (l.size() < 3) l.fail_usage();
    engine::Entity* o = r.object(l[1].text);
    engine::Value v;
    std::string mode = "one";
    engine::Require require = engine::Require::no;
    // The argument may only be the first word after the message; the options can follow in any
    // order. `send Door Open 5 up required` sends 5 upwards. A bare up, down or required is always
    // an option, so to send that text as the argument it must be quoted.
    for (size_t i = 3; i < l.size(); ++i) {
        const Word& w = l[i];
        if (!w.quoted && (w.text == "up" || w.text == "down")) mode = w.text;
        else if (!w.quoted && w.text == "required") require = engine::Require::yes;
        else if (i == 3) v = argument(w, r.world());
        else bad("send: unexpected \"" + w.text + "\"");
    }
    if (mode == "up") o->send_up(l[2].text, v, require);
    else if (mode == "down") o->send_down(l[2].text, v, require);
    else o->send_message(l[2].text, v, require);
}

void command_set(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(4);
    engine::Entity* o = r.object(l[1].text);
    // Looked up before the value is parsed, so an unknown field is reported ahead of a malformed
    // value.
    auto [c, f] = r.field(*o, l[2].text);
    engine::SceneFieldReader reader(r.world());
    try {
        f->read(*c, literal(l[3]), reader);
    } catch (const engine::FieldError& e) {
        bad("set " + c->class_name() + "." + f->name + ": " + e.what());
    }
    // Reached only when the value was accepted, since a FieldError has already left through bad().
    c->fields_changed();
}

void command_click(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(2);
    engine::Entity* o = r.object(l[1].text);
    // An object that has both kinds of button is clicked through its Button.
    if (auto* button = o->find_component<engine::Button>()) {
        button->click();
    } else if (auto* touch = o->find_component<engine::TouchButton>()) {
        // A tap: pressed, then let go.
        touch->press();
        touch->release();
    } else {
        bad("\"" + o->path() + "\" has no Button or TouchButton");
    }
}

void command_slide(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(3);
    engine::Entity* o = r.object(l[1].text);
    auto* slider = o->find_component<engine::Slider>();
    if (!slider) bad("\"" + o->path() + "\" has no Slider");
    slider->set_value(to_number(l[2], "slider value"));
}

void command_place(ScenarioRunner& r, const ScenarioLine& l) {
    if (l.size() != 5) l.fail_usage();
    // All three numbers are read before the object is touched, so a bad coordinate moves nothing.
    engine::Vec3 p{to_number(l[2], "x"), to_number(l[3], "y"), to_number(l[4], "z")};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        bad("place: the position must be numbers");
    r.object(l[1].text)->set_position(p);
}

void command_activate(ScenarioRunner& r, const ScenarioLine& l) {
    l.need(3);
    // A bare true or false becomes a JSON boolean. In quotes it stays a string and is refused by
    // the next test.
    Json v = literal(l[2]);
    if (!v.is_boolean()) bad("activate: true or false");
    r.object(l[1].text)->set_active(v.get<bool>());
}

// `ads PLACEMENT OUTCOME [FRAMES]`, `ads init OUTCOME [FRAMES]`: the scripted ad service's
// answer to the next call of that outcome's operation.
void command_ads(ScenarioRunner& r, const ScenarioLine& l) {
    if (l.size() != 3 && l.size() != 4) l.fail_usage();
    auto outcome = engine::ads::outcome_named(l[2].text);
    if (!outcome || l[2].quoted) bad("ads: unknown outcome \"" + l[2].text + "\"");
    // The outcome itself tells which operation it answers, and the word before it must agree: `ads
    // init init-failed` passes, while a placement name with init-failed is refused. A quoted
    // "init" counts as a placement name.
    bool init = engine::ads::outcome_operation(*outcome) == "initialize";
    if (init != (l[1].text == "init" && !l[1].quoted))
        bad(init ? "ads: an initialisation outcome goes with \"init\""
                 : "ads: \"init\" takes initialized, init-failed or init-never");
    int frames = l.size() == 4 ? whole(l[3], "frames") : 1;
    if (frames < 1 || frames > 1000000) bad("ads: frames must be from 1 to 1000000");
    // Initialisation belongs to no placement, so it is scripted under an empty name.
    scripted_ads_of(r).script(init ? std::string() : l[1].text, *outcome, frames);
}

// A command of one name word (a button or key) that calls one input method with it.
template <auto act>
void input_command(ScenarioRunner& r, const ScenarioLine& l) {
    // The input method is a template argument, so each use in the table below becomes a plain
    // function of its own with nothing captured.
    l.need(2);
    (r.world().input().*act)(l[1].text);
}

// Each entry holds the name, the usage text, the function and, for some, a test on the word count.
// That test lets a command share its name with a query: `device` alone is left to the query and
// `device touch` comes here. The count includes the name.
const ScenarioCommand command_table[] = {
    {"seed", "seed N",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(2);
         // Negative seeds are accepted and wrap when made unsigned, so -1 becomes 4294967295.
         r.world().random().seed(static_cast<uint32_t>(whole(l[1], "seed")));
     }},
    {"prefs", "prefs fresh | prefs first-run | prefs FILE", command_prefs},
    // `pref KEY` (two words) is the query.
    {"pref", "pref set int|float KEY VALUE", command_pref_set, [](size_t n) { return n != 2; }},
    {"quality", "quality LEVEL",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(2);
         r.world().set_quality_level(whole(l[1], "quality level"));
     }},
    // `time-scale` on its own is the query.
    {"time-scale", "time-scale VALUE",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         // No count check is needed, because the entry's test lets only lines of two words
         // through.
         r.world().set_time_scale(to_number(l[1], "time scale"));
     },
     [](size_t n) { return n == 2; }},
    {"load", "load NAME | load #INDEX", command_load},
    {"load-async", "load-async NAME | load-async #INDEX", command_load_async},
    {"step", "step [FRAMES] [FRAME_TIME]", command_step},
    {"hold", "hold BUTTON", input_command<&engine::Input::hold_button>},
    {"release", "release BUTTON", input_command<&engine::Input::release_button>},
    {"tap", "tap BUTTON", input_command<&engine::Input::tap_button>},
    {"axis", "axis NAME VALUE",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(3);
         r.world().input().set_axis(l[1].text, to_number(l[2], "axis value"));
     }},
    {"key", "key NAME", input_command<&engine::Input::press_key>},
    {"hold-key", "hold-key NAME", input_command<&engine::Input::hold_key>},
    {"release-key", "release-key NAME", input_command<&engine::Input::release_key>},
    {"touch", "touch CONTROL hold|release|tap", command_touch},
    {"touch-axis", "touch-axis AXIS VALUE",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(3);
         r.world().touch().set_axis_raw(l[1].text, to_number(l[2], "axis value"));
     }},
    {"ads", "ads PLACEMENT|init OUTCOME [FRAMES]", command_ads},
    // `device` on its own is the query.
    {"device", "device keyboard|gamepad|touch",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         engine::InputDevice device;
         if (l[1].quoted || !engine::input_device_named(l[1].text, device))
             bad("device: keyboard, gamepad or touch, got \"" + l[1].text + "\"");
         r.world().input().set_device(device);
     },
     [](size_t n) { return n == 2; }},
    {"focus", "focus lost|gained",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(2);
         if (l[1].quoted || (l[1].text != "lost" && l[1].text != "gained")) l.fail_usage();
         engine::app::application_focus(r.world(), l[1].text == "gained");
     }},
    {"call", "call PATH [CLASS.]HANDLER [ARG]", command_call},
    {"send", "send PATH MESSAGE [ARG] [up|down] [required]", command_send},
    {"set", "set PATH FIELD VALUE", command_set},
    {"activate", "activate PATH true|false", command_activate},
    {"place", "place PATH X Y Z", command_place},
    {"click", "click PATH", command_click},
    {"slide", "slide PATH VALUE", command_slide},
    {"open-url", "open-url TEXT",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(2);
         engine::app::open_url(r.world(), l[1].text);
     }},
    {"quit", "quit",
     [](ScenarioRunner& r, const ScenarioLine& l) {
         l.need(1);
         // Only records the request; a later `step` sees it and runs no more frames, while the
         // other lines of the script still run.
         engine::app::quit(r.world());
     }},
    {"expect", "expect QUERY... eq|ne|near|contains|lt|gt VALUE [TOLERANCE]",
     [](ScenarioRunner& r, const ScenarioLine& l) { r.expect(l); }},
};

}  // namespace

// For readers that have not checked the number of words first, such as the queries: a missing word
// stops the line with the usage text.
const std::string& ScenarioLine::arg(size_t i) const {
    if (i >= words.size()) fail_usage();
    return words[i].text;
}

// The count must match exactly and includes the command's own name, so `load NAME` needs 2.
void ScenarioLine::need(size_t count) const {
    if (words.size() != count) fail_usage();
}

// The text comes from the table entry that is being run, so inside `expect` a query that lacks
// words shows its own usage and not that of `expect`.
void ScenarioLine::fail_usage() const { bad(std::string("usage: ") + usage); }

// Views of the tables above, which live as long as the program, so a caller may keep them.
std::span<const ScenarioCommand> scenario_commands() { return command_table; }
std::span<const ScenarioQuery> scenario_queries() { return query_table; }

const ScenarioCommand* find_scenario_command(std::string_view name, size_t words) {
    for (const ScenarioCommand& c : command_table) {
        // The first entry with the name decides. If its word count does not fit, the result is
        // null even though the name is known, and execute() then tries the queries. A second entry
        // with the same name would not be reached.
        if (name == c.name) return !c.takes || c.takes(words) ? &c : nullptr;
    }
    return nullptr;
}

const ScenarioQuery* find_scenario_query(std::string_view name) {
    for (const ScenarioQuery& q : query_table) {
        if (name == q.name) return &q;
    }
    return nullptr;
}

int ScenarioRunner::take_frames(int frames) {
    // A negative budget means no limit. Otherwise it runs down across the whole script: with 10
    // left, a request for 25 gets 10, and later requests get 0.
    if (frame_budget_ < 0) return frames;
    frames = std::min(frames, frame_budget_);
    frame_budget_ -= frames;
    return frames;
}

Json ScenarioRunner::query(const std::vector<Word>& w, size_t& used) {
    const std::string& q = w[0].text;
    const ScenarioQuery* entry = find_scenario_query(q);
    // execute() gets here only after the commands were tried, so a name missing from both tables
    // is reported as an unknown command.
    if (!entry) bad("unknown command \"" + q + "\"");
    Json result{{"query", q}};
    // The line number passed on is 0, since queries do not use it; execute() and expect() put the
    // real one in what they print.
    entry->run(*this, ScenarioLine{w, 0, entry->usage}, result);
    // Tells the caller how many words belong to the query. Words after those are not looked at
    // here: they are a comparison for expect() and an error for execute().
    used = entry->words;
    return result;
}

void ScenarioRunner::expect(const ScenarioLine& l) {
    if (l.size() < 3) l.fail_usage();
    const std::vector<Word>& w = l.words;
    int number = l.number;
    // Without the word expect, the rest starts with a query. For `expect distance A B lt 5` the
    // query uses 3 words, the comparison is at position 3, the value at 4, and nothing is left
    // over.
    std::vector<Word> q(w.begin() + 1, w.end());
    size_t used = 0;
    Json result = query(q, used);
    // At least two words must follow the query, the comparison and its value.
    if (used + 2 > q.size()) bad("expect: missing comparison after the query");
    const std::string& op = q[used].text;
    Json want = literal(q[used + 1]);
    size_t rest = q.size() - used - 2;
    // The log is compared over entries(), not over the take_new() list that the query itself
    // answers with.
    Json actual = q[0].text == "log" ? entries_json(world_->log().entries()) : result["value"];
    bool ok = false;
    if (op == "eq" || op == "ne") {
        if (rest != 0) bad("expect: too many words");
        // Apart from numbers, both sides must be of the same JSON type, so the quoted value "5"
        // does not equal the number 5.
        bool equal =
            actual.is_number() && want.is_number() ? numbers_equal(actual, want) : actual == want;
        ok = op == "eq" ? equal : !equal;
    } else if (op == "near") {
        if (rest > 1) bad("expect: too many words");
        // The tolerance is inclusive and is 0.0001 when left out: `near 2 0.5` accepts 1.5 to 2.5.
        float tol = rest == 1 ? to_number(q[used + 2], "tolerance") : 1e-4f;
        if (!want.is_number()) bad("expect near: the value must be a number");
        auto close = [&](const Json& a, const Json& b) {
            // An answer that is not a number makes the check fail, while a wanted value that is
            // not a number has already stopped the line as a mistake in the script.
            return a.is_number() && std::fabs(a.get<double>() - b.get<double>()) <= tol;
        };
        ok = close(actual, want);
    } else if (op == "lt" || op == "gt") {
        if (rest != 0) bad("expect: too many words");
        if (!want.is_number()) bad("expect lt/gt: the value must be a number");
        ok = actual.is_number() && (op == "lt" ? actual.get<double>() < want.get<double>()
                                               : actual.get<double>() > want.get<double>());
    } else if (op == "contains") {
        if (rest != 0) bad("expect: too many words");
        if (actual.is_string() && want.is_string()) {
            ok = actual.get<std::string>().find(want.get<std::string>()) != std::string::npos;
        } else if (actual.is_array()) {
            // In a list one matching element is enough. It matches when it equals the value, or
            // when its "text" member contains the value as a part, which suits log entries and ad
            // calls.
            for (const Json& e : actual) {
                if (e == want || (e.is_object() && e.contains("text") && e["text"].is_string() &&
                                  want.is_string() &&
                                  e["text"].get<std::string>().find(want.get<std::string>()) !=
                                      std::string::npos))
                    ok = true;
            }
        }
    } else {
        bad("unknown comparison \"" + op + "\"");
    }
    if (!ok) {
        count_failed_check();
        Json report{{"line", number},
                    {"check", "failed"},
                    {"query", result},
                    {"op", op},
                    {"expected", want}};
        // The query's own result may differ from the entries that were compared, so those are
        // added to the report.
        if (q[0].text == "log") report["actual"] = actual;
        print(report);
    }
}

void ScenarioRunner::execute(const std::vector<Word>& w, int number) {
    const std::string& cmd = w[0].text;
    // Commands are tried first because some names, such as pref and time-scale, are also queries;
    // the word count sorts them out.
    if (const ScenarioCommand* c = find_scenario_command(cmd, w.size())) {
        c->run(*this, ScenarioLine{w, number, c->usage});
        return;
    }
    size_t used = 0;
    Json result = query(w, used);
    // `text A B` ends here: the query uses 2 words and the line has 3, so an error is reported and
    // the answer is not printed.
    if (used != w.size()) bad("too many words for \"" + cmd + "\"");
    result["line"] = number;
    print(result);
}

}  // namespace app
