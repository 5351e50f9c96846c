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
#include "platform/core/json_text.h"
#include "platform/core/scene_fields.h"
#include "platform/ui/labels.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/controls.h"

namespace app {

using engine::Json;

namespace {

struct ScenarioError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

[[noreturn]] void bad(const std::string& what) { throw ScenarioError(what); }

void need(const std::vector<Word>& w, size_t count, const char* usage) {
    if (w.size() != count) bad(std::string("usage: ") + usage);
}

float to_number(const Word& w, const char* what) {
    char* end = nullptr;
    float v = std::strtof(w.text.c_str(), &end);
    if (w.quoted || w.text.empty() || *end != '\0' || !std::isfinite(v))
        bad(std::string(what) + " must be a number, got \"" + w.text + "\"");
    return v;
}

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
    static const std::string json_start = "-+.0123456789[{";
    bool json = !w.text.empty() && json_start.find(w.text[0]) != std::string::npos;
    if (!json && w.text != "true" && w.text != "false" && w.text != "null") return w.text;
    try {
        return engine::parse_json_text(w.text);
    } catch (const engine::JsonTextError& e) {
        bad("value \"" + w.text.substr(0, 60) + (w.text.size() > 60 ? "..." : "") +
            "\" is not valid JSON: " + e.what());
    }
}

// "#N" names the scene at position N of the build list, quoted or not.
std::string scene_name(const Word& w, const engine::World& world) {
    if (w.text.empty() || w.text[0] != '#') return w.text;
    int index = whole(Word{w.text.substr(1), false}, "build list position");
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
    if (w.text.find_first_of(".eE") != std::string::npos)
        return engine::Value(to_number(w, "argument"));
    return engine::Value(whole(w, "argument"));
}

Json entries_json(const std::vector<engine::LogEntry>& entries) {
    Json out = Json::array();
    for (const auto& e : entries)
        out.push_back({{"level", engine::log_level_name(e.level)}, {"text", e.text}});
    return out;
}

bool numbers_equal(const Json& a, const Json& b) {
    return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
}

}  // namespace

std::vector<Word> split_words(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#' &&
            !(i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))))
            break;
        Word w;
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
    if (options_.store_in_memory) {
        world_->prefs().open_in_memory();
        return;
    }
    if (!temp_) temp_ = std::make_unique<TempFolder>("sixtyhunts-sim-");
    open_prefs(temp_->path() / ("prefs-" + std::to_string(fresh_stores_++) + ".json"));
}

void ScenarioRunner::print(Json j) { out_ << engine::dump_json_safely(j) << "\n" << std::flush; }

int ScenarioRunner::run(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!run_line(line, number)) return 2;
    }
    return failed_ > 0 ? 1 : 0;
}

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

engine::Entity* ScenarioRunner::object(const std::string& path) const {
    engine::Entity* o = world_->find_path(path);
    if (!o) bad("no object at \"" + path + "\"");
    return o;
}

// "Class.field" names one component's field; a bare "field" is the first component that has it.
std::pair<engine::Component*, const engine::FieldInfo*> ScenarioRunner::field(
    engine::Entity& o, const std::string& name) const {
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

Json ScenarioRunner::query(const std::vector<Word>& w, size_t& used) {
    const std::string& q = w[0].text;
    auto arg = [&](size_t i, const char* usage) -> const std::string& {
        if (i >= w.size()) bad(std::string("usage: ") + usage);
        return w[i].text;
    };
    Json result{{"query", q}};
    used = 1;
    if (q == "get") {
        engine::Entity* o = object(arg(1, "get PATH FIELD"));
        auto [c, f] = field(*o, arg(2, "get PATH FIELD"));
        result["path"] = o->path();
        result["field"] = c->class_name() + "." + f->name;
        result["value"] = f->write(*c);
        used = 3;
    } else if (q == "text") {
        engine::Entity* o = object(arg(1, "text PATH"));
        auto* t = o->find_component<engine::Text>();
        if (!t) bad("\"" + o->path() + "\" has no Text");
        result["path"] = o->path();
        result["value"] = t->text;
        used = 2;
    } else if (q == "opacity") {
        engine::Entity* o = object(arg(1, "opacity PATH"));
        auto* img = o->find_component<engine::Image>();
        if (!img) bad("\"" + o->path() + "\" has no Image");
        result["path"] = o->path();
        result["value"] = img->opacity();
        used = 2;
    } else if (q == "playing") {
        engine::Entity* o = object(arg(1, "playing PATH"));
        auto* src = o->find_component<engine::AudioSource>();
        if (!src) bad("\"" + o->path() + "\" has no AudioSource");
        result["path"] = o->path();
        result["value"] = src->is_playing();
        result["clip"] = src->clip ? Json(src->clip->name) : Json(nullptr);
        used = 2;
    } else if (q == "pref") {
        const std::string& key = arg(1, "pref KEY");
        engine::Prefs& p = world_->prefs();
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
        used = 2;
    } else if (q == "log") {
        result["value"] = entries_json(world_->log().take_new());
    } else if (q == "active") {
        engine::Entity* o = object(arg(1, "active PATH"));
        result["path"] = o->path();
        result["value"] = o->active_in_tree();
        used = 2;
    } else if (q == "exists") {
        result["path"] = arg(1, "exists PATH");
        result["value"] = world_->find_path(w[1].text) != nullptr;
        used = 2;
    } else if (q == "tagged") {
        result["tag"] = arg(1, "tagged TAG");
        result["value"] = world_->all_tagged(w[1].text).size();
        used = 2;
    } else if (q == "clock") {
        const engine::Clock& c = world_->clock();
        result["value"] = {{"time", c.time},
                           {"unscaled_time", c.unscaled_time},
                           {"time_scale", c.time_scale},
                           {"frame", c.frame_count},
                           {"delta_time", c.delta_time}};
    } else if (q == "time-scale") {
        result["value"] = world_->time_scale();
    } else if (q == "scene") {
        result["value"] = world_->active_scene();
    } else if (q == "listener-volume") {
        result["value"] = world_->listener_volume();
    } else if (q == "sensitivity") {
        result["axis"] = arg(1, "sensitivity AXIS");
        result["value"] = world_->touch().sensitivity(w[1].text);
        used = 2;
    } else {
        bad("unknown command \"" + q + "\"");
    }
    return result;
}

void ScenarioRunner::expect(const std::vector<Word>& w, int number) {
    if (w.size() < 3) bad("usage: expect QUERY... eq|ne|near|contains|lt|gt VALUE [TOLERANCE]");
    std::vector<Word> q(w.begin() + 1, w.end());
    size_t used = 0;
    Json result = query(q, used);
    if (used + 2 > q.size()) bad("expect: missing comparison after the query");
    const std::string& op = q[used].text;
    Json want = literal(q[used + 1]);
    size_t rest = q.size() - used - 2;
    Json actual = q[0].text == "log" ? entries_json(world_->log().entries()) : result["value"];
    bool ok = false;
    if (op == "eq" || op == "ne") {
        if (rest != 0) bad("expect: too many words");
        bool equal =
            actual.is_number() && want.is_number() ? numbers_equal(actual, want) : actual == want;
        ok = op == "eq" ? equal : !equal;
    } else if (op == "near") {
        if (rest > 1) bad("expect: too many words");
        float tol = rest == 1 ? to_number(q[used + 2], "tolerance") : 1e-4f;
        if (!want.is_number()) bad("expect near: the value must be a number");
        auto close = [&](const Json& a, const Json& b) {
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
        ++failed_;
        Json report{{"line", number},
                    {"check", "failed"},
                    {"query", result},
                    {"op", op},
                    {"expected", want}};
        if (q[0].text == "log") report["actual"] = actual;
        print(report);
    }
}

void ScenarioRunner::execute(const std::vector<Word>& w, int number) {
    const std::string& cmd = w[0].text;
    engine::World& world = *world_;
    if (cmd == "expect") {
        expect(w, number);
    } else if (cmd == "seed") {
        need(w, 2, "seed N");
        world.random().seed(static_cast<uint32_t>(whole(w[1], "seed")));
    } else if (cmd == "prefs") {
        need(w, 2, "prefs fresh | prefs first-run | prefs FILE");
        if (w[1].text == "fresh" && !w[1].quoted) fresh_prefs();
        else if (w[1].text == "first-run" && !w[1].quoted) run_start_blocks(world.prefs());
        else if (options_.store_in_memory) bad("prefs FILE: this run keeps its store in memory");
        else open_prefs(w[1].text);
    } else if (cmd == "pref" && w.size() != 2) {
        if (w.size() != 5 || w[1].text != "set" || (w[2].text != "int" && w[2].text != "float"))
            bad("usage: pref set int|float KEY VALUE");
        if (w[2].text == "int") world.prefs().set_int(w[3].text, whole(w[4], "value"));
        else world.prefs().set_float(w[3].text, to_number(w[4], "value"));
    } else if (cmd == "quality") {
        need(w, 2, "quality LEVEL");
        world.set_quality_level(whole(w[1], "quality level"));
    } else if (cmd == "time-scale" && w.size() == 2) {
        world.set_time_scale(to_number(w[1], "time scale"));
    } else if (cmd == "load" || cmd == "load-async") {
        need(w, 2, "load NAME | load #INDEX");
        std::string name = scene_name(w[1], world);
        if (cmd == "load") world.load_scene_now(name);
        else if (!world.load_scene_async(name)) bad("unknown scene \"" + name + "\"");
    } else if (cmd == "step") {
        if (w.size() > 3) bad("usage: step [FRAMES] [FRAME_TIME]");
        int frames = w.size() > 1 ? whole(w[1], "frames") : 1;
        if (frames < 0) bad("frames must not be negative");
        std::optional<float> dt;
        if (w.size() > 2) dt = to_number(w[2], "frame time");
        if (frame_budget_ >= 0) {
            frames = std::min(frames, frame_budget_);
            frame_budget_ -= frames;
        }
        world.step_frames(frames, dt);
    } else if (cmd == "hold" || cmd == "release" || cmd == "tap") {
        need(w, 2, "hold|release|tap BUTTON");
        if (cmd == "hold") world.input().hold_button(w[1].text);
        if (cmd == "release") world.input().release_button(w[1].text);
        if (cmd == "tap") world.input().tap_button(w[1].text);
    } else if (cmd == "axis") {
        need(w, 3, "axis NAME VALUE");
        world.input().set_axis(w[1].text, to_number(w[2], "axis value"));
    } else if (cmd == "key") {
        need(w, 2, "key NAME");
        world.input().press_key(w[1].text);
    } else if (cmd == "hold-key" || cmd == "release-key") {
        need(w, 2, "hold-key|release-key NAME");
        if (cmd == "hold-key") world.input().hold_key(w[1].text);
        else world.input().release_key(w[1].text);
    } else if (cmd == "touch") {
        need(w, 3, "touch CONTROL hold|release|tap");
        const std::string& how = w[2].text;
        if (how == "hold") world.touch().hold(w[1].text);
        else if (how == "release") world.touch().release(w[1].text);
        else if (how == "tap") world.touch().tap(w[1].text);
        else bad("touch: hold, release or tap, got \"" + how + "\"");
    } else if (cmd == "touch-axis") {
        need(w, 3, "touch-axis AXIS VALUE");
        world.touch().set_axis_raw(w[1].text, to_number(w[2], "axis value"));
    } else if (cmd == "call") {
        if (w.size() != 3 && w.size() != 4) bad("usage: call PATH [CLASS.]HANDLER [ARG]");
        engine::Entity* o = object(w[1].text);
        std::string cls, handler = w[2].text;
        if (size_t dot = handler.find('.'); dot != std::string::npos) {
            cls = handler.substr(0, dot);
            handler = handler.substr(dot + 1);
        }
        engine::Value v = w.size() == 4 ? argument(w[3], world) : engine::Value();
        engine::Component* target = nullptr;
        const engine::HandlerInfo* info = nullptr;
        for (const auto& c : o->components()) {
            if (!cls.empty() && c->class_name() != cls) continue;
            if ((info = c->class_info().find_handler(handler))) {
                target = c.get();
                break;
            }
        }
        if (!target) bad("no handler \"" + w[2].text + "\" on \"" + o->path() + "\"");
        // The handler refuses an argument it cannot take (the world logs why): a failed check.
        Json report{{"line", number},
                    {"check", "failed"},
                    {"call", target->class_name() + "." + handler},
                    {"path", o->path()}};
        if (!world.call_handler(*target, handler, v)) {
            ++failed_;
            report["expected"] = engine::arg_type_name(info->arg);
            report["actual"] = v.describe();
            print(report);
        }
    } else if (cmd == "send") {
        if (w.size() < 3) bad("usage: send PATH MESSAGE [ARG] [up|down] [required]");
        engine::Entity* o = object(w[1].text);
        engine::Value v;
        std::string mode = "one";
        engine::Require require = engine::Require::no;
        for (size_t i = 3; i < w.size(); ++i) {
            if (!w[i].quoted && (w[i].text == "up" || w[i].text == "down")) mode = w[i].text;
            else if (!w[i].quoted && w[i].text == "required") require = engine::Require::yes;
            else if (i == 3) v = argument(w[i], world);
            else bad("send: unexpected \"" + w[i].text + "\"");
        }
        if (mode == "up") o->send_up(w[2].text, v, require);
        else if (mode == "down") o->send_down(w[2].text, v, require);
        else o->send_message(w[2].text, v, require);
    } else if (cmd == "set") {
        need(w, 4, "set PATH FIELD VALUE");
        engine::Entity* o = object(w[1].text);
        auto [c, f] = field(*o, w[2].text);
        engine::SceneFieldReader reader(world);
        try {
            f->read(*c, literal(w[3]), reader);
        } catch (const engine::FieldError& e) {
            bad("set " + c->class_name() + "." + f->name + ": " + e.what());
        }
    } else if (cmd == "click") {
        need(w, 2, "click PATH");
        engine::Entity* o = object(w[1].text);
        if (auto* button = o->find_component<engine::Button>()) {
            button->click();
        } else if (auto* touch = o->find_component<engine::TouchButton>()) {
            // A tap: pressed, then let go.
            touch->press();
            touch->release();
        } else {
            bad("\"" + o->path() + "\" has no Button or TouchButton");
        }
    } else if (cmd == "slide") {
        need(w, 3, "slide PATH VALUE");
        engine::Entity* o = object(w[1].text);
        auto* slider = o->find_component<engine::Slider>();
        if (!slider) bad("\"" + o->path() + "\" has no Slider");
        slider->set_value(to_number(w[2], "slider value"));
    } else if (cmd == "activate") {
        need(w, 3, "activate PATH true|false");
        Json v = literal(w[2]);
        if (!v.is_boolean()) bad("activate: true or false");
        object(w[1].text)->set_active(v.get<bool>());
    } else {
        size_t used = 0;
        Json result = query(w, used);
        if (used != w.size()) bad("too many words for \"" + cmd + "\"");
        result["line"] = number;
        print(result);
    }
}

}  // namespace app
