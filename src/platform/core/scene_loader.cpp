// Reading scene and template files into objects.
#include "platform/core/scene_loader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/core/json_text.h"
#include "platform/core/scene_fields.h"
#include "platform/core/world.h"

namespace engine {

// Turns scene, template and asset JSON into world data. A Loader works in two passes: it first
// creates the object tree with its components and queues their field values, then reads those
// values, so a field can name an object that comes later in the file. The world's staging brackets
// both passes and receives the finished roots only when both succeed. Template files take the same
// path, with a flag that sends their objects to the template store. Asset entries skip the Loader
// and go one by one into the registry.
bool valid_resource_name(const std::string& name) {
    // Lengths 1 to 128 pass. A leading dot or space is refused, so ".door" fails while "a.door"
    // passes.
    if (name.empty() || name.size() > 128 || name[0] == '.' || name[0] == ' ') return false;
    for (char c : name) {
        // Plain ASCII ranges keep the answer independent of the locale, and the bytes of a
        // multi-byte UTF-8 character are refused. Slashes and colons are not in the set, so a name
        // cannot hold a directory or a drive.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == ' ' || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    // Single dots are fine inside a name, but a pair is not: "door.v2" passes and "door..v2"
    // fails.
    return name.find("..") == std::string::npos;
}

Json read_json_file(const std::filesystem::path& file) {
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return parse_json_text(buffer.str());
    } catch (const JsonTextError& e) {
        // Rethrown as a SceneError, so a caller meets one error type for both an unreadable and a
        // malformed file.
        throw SceneError(file.string() + ": not valid JSON: " + e.what());
    }
}

namespace {

// How many levels an object tree spans, itself included; walked without recursion.
int tree_height(const Entity& top) {
    int height = 0;
    // Levels start at 1: a lone object has height 1, and an object with a child and a grandchild
    // has height 3.
    std::vector<std::pair<const Entity*, int>> stack{{&top, 1}};
    while (!stack.empty()) {
        // Copied out, not referenced, because the pop below ends the life of the stack's element.
        auto [o, depth] = stack.back();
        stack.pop_back();
        height = std::max(height, depth);
        for (const auto& child : o->children()) stack.emplace_back(child.get(), depth + 1);
    }
    return height;
}

// The full set of keys an object entry may have. make_object refuses the rest, so a key newly
// handled in read_object must be listed here too.
const char* const object_keys[] = {"name",     "tag",   "layer",      "active",   "persistent",
                                   "position", "rotation", "scale",   "components", "children",
                                   "instance", "overrides"};

// Serves a single build: roots_ and pending_ fill up as it runs and are not emptied after a
// success. Messages leave through fail, which puts the file's name in front.
class Loader {
public:
    Loader(World& world, std::filesystem::path file, bool as_template)
        : world_(world), file_(std::move(file)), as_template_(as_template) {}

    // Takes either a bare list of object entries or an object whose one key is "objects". The
    // roots come back in file order.
    std::vector<Entity*> build(const Json& scene, const std::function<void()>& before_activation = {}) {
        const Json* objects = &scene;
        if (scene.is_object()) {
            for (auto& [key, value] : scene.items()) {
                if (key != "objects") fail("", "unknown key \"" + key + "\" at the top level");
            }
            // Tested before the lookup below, because indexing a const Json with an absent key is
            // undefined.
            if (!scene.contains("objects")) fail("", "missing \"objects\"");
            objects = &scene["objects"];
        }
        // Shape errors up to this point throw before staging begins, so there is nothing to undo.
        if (!objects->is_array()) fail("", "\"objects\" must be a list of objects");
        SourceNamed source(world_, file_.string());
        // Each begin needs its end: the success path closes staging with the roots, the failure
        // path with an empty list.
        world_.begin_staging();
        try {
            for (const Json& entry : *objects) build_object(entry, nullptr, 1);
            read_fields();
        } catch (...) {
            // Every root is recorded as soon as it exists, so a half-built one goes too.
            for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
                world_.destroy_at_once(*it);
            roots_.clear();
            // Closed only after the roots are destroyed, and with no roots to hand on. The rethrow
            // keeps the original exception and its type.
            world_.end_staging({});
            throw;
        }
        // The caller's last chance to work on the complete objects, fields included, before the
        // world takes the roots over. An empty function is skipped.
        if (before_activation) before_activation();
        world_.end_staging(roots_);
        return roots_;
    }

private:
    // Field values waiting for the second pass. `fields` points into the JSON given to build
    // instead of copying it, so that document must live until read_fields is done.
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string where;
    };

    // Builds "file: where: what", and drops the middle part when `where` is empty, as for errors
    // at the top level.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        std::string msg = file_.string();
        if (!where.empty()) msg += ": " + where;
        throw SceneError(msg + ": " + what);
    }

    // A list of the wrong length leaves all three optionals empty, so [1, 2] ends in the same
    // error as an element that json_float cannot turn into a float.
    static Vec3 vec3(const Json& j, const std::string& what, const Loader& self, const std::string& where) {
        std::optional<float> x, y, z;
        if (j.is_array() && j.size() == 3) {
            x = json_float(j[0]);
            y = json_float(j[1]);
            z = json_float(j[2]);
        }
        if (!x || !y || !z) self.fail(where, "\"" + what + "\" must be [x, y, z]");
        return {*x, *y, *z};
    }

    [[noreturn]] void fail_too_deep(const std::string& where) const {
        fail(where, "objects nested deeper than " + std::to_string(max_object_depth) + " levels");
    }

    // `depth` is the level the new object takes below its root (1 for a root). The recursion
    // keeps its frame small and holds a level of the world's loading budget, which templates
    // that load meanwhile share, so nested files together cannot run it deep.
    Entity* build_object(const Json& entry, Entity* parent, int depth) {
        // Held for the whole call, children included. It is fully constructed before the check
        // below, so its destructor gives the level back even when that check throws.
        LoadingLevel level(world_);
        if (level.too_deep()) fail_too_deep(where_under(parent));
        Entity* object = make_object(entry, parent, depth);
        // Runs after a template copy is made, so the entry's own keys replace what the copy
        // brought, and before the children, whose messages then show this object's final name.
        read_object(entry, *object);
        if (entry.contains("children")) {
            const Json& children = entry["children"];
            if (!children.is_array()) fail(object_where(*object), "\"children\" must be a list");
            for (const Json& child : children) build_object(child, object, depth + 1);
        }
        return object;
    }

    // Names the file as the source of what is built and woken until the build ends.
    struct SourceNamed {
        SourceNamed(World& world, std::string file) : world_(world) {
            // Sources stack up: a template that loads during a scene's build pushes its own file,
            // and its pop brings the scene's back.
            world.push_loading_source(std::move(file));
        }
        ~SourceNamed() { world_.pop_loading_source(); }
        // A copy would pop the source a second time. LoadingLevel below is not copyable for the
        // same reason.
        SourceNamed(const SourceNamed&) = delete;
        SourceNamed& operator=(const SourceNamed&) = delete;
        World& world_;
    };

    struct LoadingLevel {
        explicit LoadingLevel(World& world) : world_(world), level_(world.enter_loading_level()) {}
        ~LoadingLevel() { world_.leave_loading_level(); }
        LoadingLevel(const LoadingLevel&) = delete;
        LoadingLevel& operator=(const LoadingLevel&) = delete;
        // Level max_object_depth itself is still allowed; only the next one is too deep.
        bool too_deep() const { return level_ > max_object_depth; }
        World& world_;
        int level_;
    };

    static std::string object_where(const Entity& object) {
        return "object \"" + object.path() + "\"";
    }
    // For errors raised before an object can be named by its own path. A root, having no parent,
    // reads as: object under "(root)".
    static std::string where_under(const Entity* parent) {
        return "object under \"" + (parent ? parent->path() : std::string("(root)")) + "\"";
    }

    // The object of an entry, new or copied from a template, before its own keys are read.
    Entity* make_object(const Json& entry, Entity* parent, int depth) {
        std::string where = where_under(parent);
        if (!entry.is_object()) fail(where, "an object entry must be a JSON object");
        // A misspelt key such as "positon" stops the load here instead of being quietly ignored.
        for (auto& [key, value] : entry.items()) {
            if (std::find(std::begin(object_keys), std::end(object_keys), key) == std::end(object_keys))
                fail(where, "unknown key \"" + key + "\"");
        }
        Entity* object = nullptr;
        // An instance may leave out "name"; read_object renames the copy when the entry gives one.
        if (entry.contains("instance")) {
            object = instance(entry, parent, where, depth);
        } else {
            if (!entry.contains("name") || !entry["name"].is_string()) fail(where, "missing \"name\"");
            std::string name = entry["name"].get<std::string>();
            // Only a root needs the choice between scene and template store. A child is created
            // under its parent in both cases.
            object = parent ? world_.create_object(name, parent)
                            : (as_template_ ? world_.create_template_object(name)
                                            : world_.create_object(name, nullptr));
        }
        // Recorded at once, so that a failure further on takes a half-built root away too.
        if (!parent) roots_.push_back(object);
        return object;
    }

    void read_object(const Json& entry, Entity& object) {
        std::string where = object_where(object);
        if (entry.contains("name")) {
            if (!entry["name"].is_string()) fail(where, "\"name\" must be a string");
            // `where` still holds the path under the old name, so it is rebuilt below for the
            // messages that follow.
            object.set_name(entry["name"].get<std::string>());
            where = object_where(object);
        }
        if (entry.contains("tag")) {
            if (!entry["tag"].is_string()) fail(where, "\"tag\" must be a string");
            object.set_tag(entry["tag"].get<std::string>());
        }
        if (entry.contains("layer")) {
            // The test looks at the stored number type, so 3 passes while 3.0 is refused.
            if (!entry["layer"].is_number_integer()) fail(where, "\"layer\" must be a whole number");
            object.set_layer(entry["layer"].get<int>());
        }
        if (entry.contains("active")) {
            if (!entry["active"].is_boolean()) fail(where, "\"active\" must be true or false");
            object.set_active(entry["active"].get<bool>());
        }
        if (entry.contains("persistent")) {
            if (!entry["persistent"].is_boolean()) fail(where, "\"persistent\" must be true or false");
            // False is accepted and changes nothing.
            if (entry["persistent"].get<bool>()) world_.keep_across_scenes(&object);
        }
        // An absent transform key leaves the present value alone, which for an instance is what
        // the copy came with.
        if (entry.contains("position"))
            object.set_local_position(vec3(entry["position"], "position", *this, where));
        if (entry.contains("rotation"))
            object.set_local_euler_angles(vec3(entry["rotation"], "rotation", *this, where));
        if (entry.contains("scale"))
            object.set_local_scale(vec3(entry["scale"], "scale", *this, where));
        // Components come before overrides, so an override can also reach a component this entry
        // adds, and its values are queued, and therefore written, after that component's "fields".
        // The entry's "children" are not built yet, so an override path finds only objects that
        // came with the instance.
        if (entry.contains("components")) add_components(entry["components"], object, where);
        if (entry.contains("overrides")) add_overrides(entry["overrides"], object, where);
    }

    // A copy of a template: in the scene, or in the template store when this file is a template
    // (its root then becomes a template of its own, never a scene object).
    Entity* instance(const Json& entry, Entity* parent, const std::string& where,
                         int depth) {
        if (!entry["instance"].is_string()) fail(where, "\"instance\" must be a template name");
        std::string name = entry["instance"].get<std::string>();
        Entity* original = nullptr;
        try {
            // This can load the template's own file on the spot, with a second Loader running
            // inside this build. That is why the loading levels are counted in the world and not
            // in one Loader.
            original = fields_.template_named(name);
        } catch (const FieldError& e) {
            // The FieldError knows only the template, so the file and the place in it are added
            // here.
            fail(where, e.what());
        }
        // The copied levels never pass through build_object, so they are counted here before
        // anything is copied. `depth` already includes the copy's root, hence the minus one: a
        // template 3 levels high placed at depth 4 reaches level 4 - 1 + 3 = 6.
        if (depth - 1 + tree_height(*original) > max_object_depth) fail_too_deep(where);
        Entity* copy = as_template_ ? world_.copy_template(*original, parent)
                                        : world_.copy_object(*original, parent);
        // Under a parent the copy gets the template's local position explicitly. A "position" key
        // in the entry still replaces it, since read_object runs later.
        if (parent) copy->set_local_position(original->local_position());
        return copy;
    }

    void add_components(const Json& list, Entity& object, const std::string& where) {
        if (!list.is_array()) fail(where, "\"components\" must be a list");
        for (const Json& entry : list) {
            if (!entry.is_object() || !entry.contains("class") || !entry["class"].is_string())
                fail(where, "a component entry needs a \"class\" name");
            for (auto& [key, value] : entry.items()) {
                if (key != "class" && key != "fields" && key != "enabled")
                    fail(where, "unknown key \"" + key + "\" in a component entry");
            }
            std::string cls = entry["class"].get<std::string>();
            Component* c = object.add_component(cls);
            // A null result means the class name is unknown, and it must be caught before `c` is
            // used or queued.
            if (!c) fail(where, "unknown component class \"" + cls + "\"");
            // Applied at once, unlike the fields. Without the key the component keeps the state it
            // was created with.
            if (entry.contains("enabled")) {
                if (!entry["enabled"].is_boolean()) fail(where + ": " + cls, "\"enabled\" must be true or false");
                c->set_enabled(entry["enabled"].get<bool>());
            }
            if (entry.contains("fields")) {
                if (!entry["fields"].is_object()) fail(where + ": " + cls, "\"fields\" must be an object");
                pending_.push_back({c, &entry["fields"], where});
            }
        }
    }

    // Field values for components an instance brought with it: {"Class": {"field": value}} for
    // the instance's own object, {"Child/Path/Class": {...}} for an object inside it.
    void add_overrides(const Json& overrides, Entity& object, const std::string& where) {
        if (!overrides.is_object()) fail(where, "\"overrides\" must map class names to fields");
        for (auto& [key, fields] : overrides.items()) {
            // The last slash parts the object path from the class: "Arm/Hand/Grip" gives path
            // "Arm/Hand" and class "Grip", while "Grip" alone has no slash and means the object
            // itself.
            size_t slash = key.rfind('/');
            std::string cls = slash == std::string::npos ? key : key.substr(slash + 1);
            Entity* target = &object;
            if (slash != std::string::npos) target = object.find_child(key.substr(0, slash));
            // `target` can be null only after a path lookup, so `slash` is a real position in this
            // message.
            if (!target) fail(where, "no object \"" + key.substr(0, slash) + "\" to override");
            Component* c = target->find_component(cls);
            if (!c) fail(where, "no component \"" + key + "\" to override");
            if (!fields.is_object()) fail(where + ": " + key, "overrides must be an object");
            // `fields` refers to the value stored in the document, not to a temporary of the loop,
            // so its address stays good after the loop ends.
            pending_.push_back({c, &fields, where});
        }
    }

    // Values are written in the order they were queued, so when an override names a field already
    // set under "fields", the override is what remains.
    void read_fields() {
        for (const PendingFields& p : pending_) {
            const ClassInfo& info = p.component->class_info();
            for (auto& [name, value] : p.fields->items()) {
                const FieldInfo* field = info.find_field(name);
                // Names the exact field for a value that cannot be read, such as "...:
                // Door.speed". An unknown field is reported against the class alone.
                std::string where = p.where + ": " + info.name + "." + name;
                if (!field) fail(p.where + ": " + info.name, "unknown field \"" + name + "\"");
                try {
                    // The reader looks object paths up in roots_, which is complete by now.
                    field->read(*p.component, value, fields_);
                } catch (const std::exception& e) {
                    // FieldError and Json errors mostly; whatever a value brings is the file's.
                    fail(where, e.what());
                }
            }
        }
    }

    World& world_;
    std::filesystem::path file_;
    bool as_template_;
    // fields_ keeps the address of this vector, so a Loader must not be copied or moved: the new
    // one's reader would still look into the old one's roots.
    std::vector<Entity*> roots_;
    // Paths in field values name objects of this file only.
    SceneFieldReader fields_{world_, &roots_};
    std::vector<PendingFields> pending_;
};

}  // namespace

// `source` is not opened here. It serves as the name in error messages and as the loading source
// while the objects are built.
std::vector<Entity*> instantiate_scene_json(World& world, const Json& scene,
                                                const std::filesystem::path& source,
                                                const std::function<void()>& before_activation) {
    Loader loader(world, source, false);
    return loader.build(scene, before_activation);
}

Entity* load_template_file(World& world, const std::filesystem::path& file) {
    return build_template_json(world, read_json_file(file), file);
}

Entity* build_template_json(World& world, const Json& data,
                                const std::filesystem::path& source) {
    Loader loader(world, source, true);
    // The one entry is wrapped in a list, so a build that does not throw leaves exactly one root
    // and front() is valid. The temporary list lives until build returns, which covers the queued
    // pointers into it.
    std::vector<Entity*> roots = loader.build(Json::array({data}));
    return roots.front();
}

namespace {

// Values of an asset entry; a value that does not fit is a FieldError naming the key.
float asset_float(const Json& j, const std::string& key) {
    std::optional<float> f = json_float(j);
    if (!f) throw FieldError("\"" + key + "\" must be a number a float can hold");
    return *f;
}

// The fallback stands in for a missing key only. A present value of the wrong kind still throws.
float asset_float_or(const Json& entry, const char* key, float fallback) {
    return entry.contains(key) ? asset_float(entry[key], key) : fallback;
}

Color asset_color(const Json& c, const std::string& key) {
    if (!c.is_array() || c.size() < 3 || c.size() > 4)
        throw FieldError("\"" + key + "\" must be [r, g, b] or [r, g, b, a]");
    // Alpha defaults to 1: [1, 0, 0] becomes (1, 0, 0, 1).
    return {asset_float(c[0], key), asset_float(c[1], key), asset_float(c[2], key),
            c.size() > 3 ? asset_float(c[3], key) : 1.0f};
}

// An entry is read whole before it joins the registry, so a refused one leaves no trace.
template <class T>
void add_asset(World& world, const std::string& name, T asset) {
    T& slot = world.assets().add<T>(name);
    // The slot's name and kind are carried into the new value first, because the assignment below
    // replaces the slot's whole content. Assigning in place keeps the registry's object at its
    // address.
    asset.name = slot.name;
    asset.asset_kind = slot.asset_kind;
    slot = std::move(asset);
}

// The section picks the asset type. Errors from the JSON library pass straight through, and
// load_asset_file adds the file, section and entry name to them.
void read_asset(World& world, const std::string& section, const std::string& name, const Json& e) {
    if (section == "audio_clips") {
        AudioClip clip;
        clip.length = asset_float_or(e, "length", 0.0f);
        add_asset(world, name, std::move(clip));
    } else if (section == "fonts") {
        Font font;
        // value() gives its default only when the key is absent; a value of another type throws.
        font.file = e.value("file", std::string());
        add_asset(world, name, std::move(font));
    } else if (section == "materials") {
        Material m;
        if (e.contains("color")) m.color = asset_color(e["color"], "color");
        // Named copies: a range over a temporary's items() would dangle.
        const Json floats = e.value("floats", Json::object());
        const Json colors = e.value("colors", Json::object());
        for (auto& [k, v] : floats.items()) m.floats[k] = asset_float(v, k);
        for (auto& [k, c] : colors.items()) m.colors[k] = asset_color(c, k);
        m.texture = e.value("texture", std::string());
        add_asset(world, name, std::move(m));
    } else if (section == "animation_clips") {
        AnimationClip a;
        a.length = asset_float_or(e, "length", 0.0f);
        a.loop = e.value("loop", false);
        a.state_name = e.value("state", std::string());
        const Json events = e.value("events", Json::array());
        // "time" and "handler" are required: at() throws when either is missing, where the value()
        // calls above fall back to a default.
        for (const Json& ev : events)
            a.events.push_back(
                {asset_float(ev.at("time"), "time"), ev.at("handler").get<std::string>()});
        const Json curves = e.value("curves", Json::array());
        for (const Json& cv : curves) {
            AnimationCurve curve{
                cv.value("path", std::string()), cv.at("property").get<std::string>(), {}};
            // The first two elements of each key become a pair, so [0.5, 2] is stored as (0.5, 2).
            // Pairs stay in file order; nothing sorts them.
            for (const Json& k : cv.at("keys"))
                curve.keys.emplace_back(asset_float(k.at(0), "keys"), asset_float(k.at(1), "keys"));
            a.curves.push_back(std::move(curve));
        }
        add_asset(world, name, std::move(a));
    } else {
        throw SceneError("unknown asset section \"" + section + "\"");
    }
}

}  // namespace

// A file that does not exist counts as having no assets. Entries register one at a time, so those
// read before a failing entry stay in the registry.
void load_asset_file(World& world, const std::filesystem::path& file) {
    // With an error code the existence test does not throw, and a test that fails reads as a
    // missing file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    Json data = read_json_file(file);
    auto where = [&](const std::string& what) { return file.string() + ": " + what; };
    if (!data.is_object()) throw SceneError(where("the asset file must be a JSON object"));
    for (auto& [section, list] : data.items()) {
        if (!list.is_array()) throw SceneError(where("\"" + section + "\" must be a list"));
        for (const Json& e : list) {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
                throw SceneError(where("an entry of \"" + section + "\" needs a \"name\""));
            std::string name = e["name"].get<std::string>();
            try {
                read_asset(world, section, name, e);
            } catch (const SceneError& ex) {
                // This message already names the section, so it gets only the file in front. Other
                // exceptions know nothing of their place, and the handler below adds section and
                // entry name as well.
                throw SceneError(where(ex.what()));
            } catch (const std::exception& ex) {
                throw SceneError(where(section + " \"" + name + "\": " + ex.what()));
            }
        }
    }
}

// Unlike the loaders above, a broken build list is logged rather than thrown, so the caller
// carries on. A missing file is passed over without a message.
void load_build_list(World& world) {
    std::filesystem::path file = world.content_file("build_list.json");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    try {
        Json data = read_json_file(file);
        // Gathered locally, so the world gets a list only after every name has been read. A
        // missing "scenes" or an entry that is not a string leaves the world's list untouched.
        std::vector<std::string> scenes;
        for (const Json& s : data.at("scenes")) scenes.push_back(s.get<std::string>());
        world.set_build_list(std::move(scenes));
    } catch (const SceneError& e) {
        world.log().error(e.what());
    } catch (const Json::exception& e) {
        // The JSON library's message does not name the file, so it is added here; the SceneError
        // above already carries it.
        world.log().error(file.string() + ": " + e.what());
    }
}

}  // namespace engine
