// Reading scene and template files into objects.
#include "platform/core/scene_loader.h"

#include <fstream>
#include <sstream>

#include "platform/core/json_text.h"
#include "platform/core/world.h"

namespace engine {

bool valid_resource_name(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.' || name[0] == ' ') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == ' ' || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return name.find("..") == std::string::npos;
}

Json read_json_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return parse_json_text(buffer.str());
    } catch (const JsonTextError& e) {
        throw SceneError(file.string() + ": not valid JSON: " + e.what());
    }
}

namespace {

const char* const object_keys[] = {"name",     "tag",   "layer",      "active",   "persistent",
                                   "position", "rotation", "scale",   "components", "children",
                                   "instance", "overrides"};

class Loader : public FieldReader {
public:
    Loader(World& world, std::filesystem::path file, bool as_template)
        : world_(world), file_(std::move(file)), as_template_(as_template) {}

    std::vector<GameObject*> build(const Json& scene, const std::function<void()>& before_activation = {}) {
        const Json* objects = &scene;
        if (scene.is_object()) {
            for (auto& [key, value] : scene.items()) {
                if (key != "objects") fail("", "unknown key \"" + key + "\" at the top level");
            }
            if (!scene.contains("objects")) fail("", "missing \"objects\"");
            objects = &scene["objects"];
        }
        if (!objects->is_array()) fail("", "\"objects\" must be a list of objects");
        world_.begin_staging();
        std::vector<GameObject*> roots;
        try {
            for (const Json& entry : *objects) roots.push_back(build_object(entry, nullptr));
            roots_ = roots;
            read_fields();
        } catch (...) {
            for (GameObject* root : roots) world_.destroy_immediate(root);
            world_.end_staging({});
            throw;
        }
        if (before_activation) before_activation();
        world_.end_staging(roots);
        return roots;
    }

    GameObject* object_at(const std::string& path) override {
        if (GameObject* o = find_path_in(roots_, path)) return o;
        throw FieldError("no object at path \"" + path + "\" in this file");
    }

    GameObject* template_named(const std::string& name) override {
        try {
            GameObject* t = world_.template_named(name);
            if (!t) throw FieldError("unknown template \"" + name + "\"");
            return t;
        } catch (const SceneError& e) {
            throw FieldError("template \"" + name + "\" failed to load: " + e.what());
        }
    }

    const Asset* asset_named(AssetKind kind, const std::string& name) override {
        return world_.assets().find(kind, name);
    }

private:
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string where;
    };

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        std::string msg = file_.string();
        if (!where.empty()) msg += ": " + where;
        throw SceneError(msg + ": " + what);
    }

    static Vec3 vec3(const Json& j, const std::string& what, const Loader& self, const std::string& where) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
            self.fail(where, "\"" + what + "\" must be [x, y, z]");
        return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    }

    GameObject* build_object(const Json& entry, GameObject* parent) {
        std::string where = "object under \"" + (parent ? parent->path() : std::string("(root)")) + "\"";
        if (!entry.is_object()) fail(where, "an object entry must be a JSON object");
        for (auto& [key, value] : entry.items()) {
            if (std::find(std::begin(object_keys), std::end(object_keys), key) == std::end(object_keys))
                fail(where, "unknown key \"" + key + "\"");
        }
        GameObject* object = nullptr;
        if (entry.contains("instance")) {
            object = instance(entry, parent, where);
        } else {
            if (!entry.contains("name") || !entry["name"].is_string()) fail(where, "missing \"name\"");
            std::string name = entry["name"].get<std::string>();
            object = parent ? world_.create_object(name, parent)
                            : (as_template_ ? world_.create_template_object(name)
                                            : world_.create_object(name, nullptr));
        }
        where = "object \"" + object->path() + "\"";
        if (entry.contains("name")) {
            if (!entry["name"].is_string()) fail(where, "\"name\" must be a string");
            object->set_name(entry["name"].get<std::string>());
            where = "object \"" + object->path() + "\"";
        }
        if (entry.contains("tag")) {
            if (!entry["tag"].is_string()) fail(where, "\"tag\" must be a string");
            object->set_tag(entry["tag"].get<std::string>());
        }
        if (entry.contains("layer")) {
            if (!entry["layer"].is_number_integer()) fail(where, "\"layer\" must be a whole number");
            object->set_layer(entry["layer"].get<int>());
        }
        if (entry.contains("active")) {
            if (!entry["active"].is_boolean()) fail(where, "\"active\" must be true or false");
            object->set_active(entry["active"].get<bool>());
        }
        if (entry.contains("persistent")) {
            if (!entry["persistent"].is_boolean()) fail(where, "\"persistent\" must be true or false");
            if (entry["persistent"].get<bool>()) world_.dont_destroy_on_load(object);
        }
        if (entry.contains("position")) object->set_local_position(vec3(entry["position"], "position", *this, where));
        if (entry.contains("rotation")) object->set_local_euler_angles(vec3(entry["rotation"], "rotation", *this, where));
        if (entry.contains("scale")) object->set_local_scale(vec3(entry["scale"], "scale", *this, where));
        if (entry.contains("components")) add_components(entry["components"], *object, where);
        if (entry.contains("overrides")) add_overrides(entry["overrides"], *object, where);
        if (entry.contains("children")) {
            if (!entry["children"].is_array()) fail(where, "\"children\" must be a list");
            for (const Json& child : entry["children"]) build_object(child, object);
        }
        return object;
    }

    GameObject* instance(const Json& entry, GameObject* parent, const std::string& where) {
        if (!entry["instance"].is_string()) fail(where, "\"instance\" must be a template name");
        std::string name = entry["instance"].get<std::string>();
        GameObject* original = nullptr;
        try {
            original = template_named(name);
        } catch (const FieldError& e) {
            fail(where, e.what());
        }
        GameObject* copy = world_.instantiate(*original, parent);
        if (parent) copy->set_local_position(original->local_position());
        return copy;
    }

    void add_components(const Json& list, GameObject& object, const std::string& where) {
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
            if (!c) fail(where, "unknown component class \"" + cls + "\"");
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
    void add_overrides(const Json& overrides, GameObject& object, const std::string& where) {
        if (!overrides.is_object()) fail(where, "\"overrides\" must map class names to fields");
        for (auto& [key, fields] : overrides.items()) {
            size_t slash = key.rfind('/');
            std::string cls = slash == std::string::npos ? key : key.substr(slash + 1);
            GameObject* target = &object;
            if (slash != std::string::npos) target = object.find_child(key.substr(0, slash));
            if (!target) fail(where, "no object \"" + key.substr(0, slash) + "\" to override");
            Component* c = target->get_component(cls);
            if (!c) fail(where, "no component \"" + key + "\" to override");
            if (!fields.is_object()) fail(where + ": " + key, "overrides must be an object");
            pending_.push_back({c, &fields, where});
        }
    }

    void read_fields() {
        for (const PendingFields& p : pending_) {
            const ClassInfo& info = p.component->class_info();
            for (auto& [name, value] : p.fields->items()) {
                const FieldInfo* field = info.find_field(name);
                std::string where = p.where + ": " + info.name + "." + name;
                if (!field) fail(p.where + ": " + info.name, "unknown field \"" + name + "\"");
                try {
                    field->read(*p.component, value, *this);
                } catch (const FieldError& e) {
                    fail(where, e.what());
                } catch (const Json::exception& e) {
                    fail(where, e.what());
                }
            }
        }
    }

    World& world_;
    std::filesystem::path file_;
    bool as_template_;
    std::vector<GameObject*> roots_;
    std::vector<PendingFields> pending_;
};

}  // namespace

std::vector<GameObject*> instantiate_scene_json(World& world, const Json& scene,
                                                const std::filesystem::path& source,
                                                const std::function<void()>& before_activation) {
    Loader loader(world, source, false);
    return loader.build(scene, before_activation);
}

GameObject* load_template_file(World& world, const std::filesystem::path& file) {
    Json data = read_json_file(file);
    Loader loader(world, file, true);
    std::vector<GameObject*> roots = loader.build(Json::array({data}));
    return roots.front();
}

void load_asset_file(World& world, const std::filesystem::path& file) {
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
                if (section == "audio_clips") {
                    auto& clip = world.assets().add<AudioClip>(name);
                    clip.length = e.value("length", 0.0f);
                } else if (section == "fonts") {
                    world.assets().add<Font>(name).file = e.value("file", std::string());
                } else if (section == "materials") {
                    auto& m = world.assets().add<Material>(name);
                    if (e.contains("color")) {
                        const Json& c = e["color"];
                        m.color = {c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>(),
                                   c.size() > 3 ? c.at(3).get<float>() : 1.0f};
                    }
                    // Named copies: a range over a temporary's items() would dangle.
                    const Json floats = e.value("floats", Json::object());
                    const Json colors = e.value("colors", Json::object());
                    for (auto& [k, v] : floats.items()) m.floats[k] = v.get<float>();
                    for (auto& [k, c] : colors.items())
                        m.colors[k] = {c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>(),
                                       c.size() > 3 ? c.at(3).get<float>() : 1.0f};
                    m.texture = e.value("texture", std::string());
                } else if (section == "animation_clips") {
                    auto& a = world.assets().add<AnimationClip>(name);
                    a.length = e.value("length", 0.0f);
                    a.loop = e.value("loop", false);
                    const Json events = e.value("events", Json::array());
                    for (const Json& ev : events)
                        a.events.push_back({ev.at("time").get<float>(), ev.at("handler").get<std::string>()});
                    const Json curves = e.value("curves", Json::array());
                    for (const Json& cv : curves) {
                        AnimationCurve curve{cv.value("path", std::string()), cv.at("property").get<std::string>(), {}};
                        for (const Json& k : cv.at("keys")) curve.keys.emplace_back(k.at(0).get<float>(), k.at(1).get<float>());
                        a.curves.push_back(std::move(curve));
                    }
                } else {
                    throw SceneError(where("unknown asset section \"" + section + "\""));
                }
            } catch (const Json::exception& ex) {
                throw SceneError(where(section + " \"" + name + "\": " + ex.what()));
            }
        }
    }
}

void load_build_list(World& world) {
    std::filesystem::path file = world.options().content_dir / "build_list.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    try {
        Json data = read_json_file(file);
        std::vector<std::string> scenes;
        for (const Json& s : data.at("scenes")) scenes.push_back(s.get<std::string>());
        world.set_build_list(std::move(scenes));
    } catch (const SceneError& e) {
        world.log().error(e.what());
    } catch (const Json::exception& e) {
        world.log().error(file.string() + ": " + e.what());
    }
}

}  // namespace engine
