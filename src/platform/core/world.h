// The one world object: it owns the scene's objects, the clocks, the log, the random generator,
// the preference store, input, assets, the component registry and the engine services, and runs
// the engine loop. Nothing of the game lives outside it, so tests can run several worlds.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"

namespace engine {

struct Clock {
    float delta_time = 0;  // scaled frame time (fixed step while in a fixed step)
    float unscaled_delta_time = 0;
    float smooth_delta_time = 0;
    float time_scale = 1;
    float fixed_delta_time = 0.02f;  // 50 physics steps per second of scaled time
    double time = 0;                 // scaled game time at the start of this frame
    double unscaled_time = 0;
    double fixed_time = 0;
    int64_t frame_count = 0;
    bool in_fixed_step = false;
    // This frame's presentation step has run; also true between frames.
    bool presented = true;
};

// A scene load in the background: the file is read and parsed on a worker thread, progress rises
// to 0.9 meanwhile, and the switch happens at the end of a frame, after which the operation is
// done (and failed, with the reason in the log, if the file was refused).
struct AsyncOperation {
    float progress = 0;
    bool done = false;
    bool failed = false;
    bool switch_when_ready = true;
};

// Engine services (physics, rendering, audio device, animation) hook into the loop here.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void sample_input(World&) {}
    virtual void fixed_step(World&) {}
    virtual void presentation_step(World&) {}
    virtual void end_of_frame(World&) {}
    virtual void scene_loaded(World&) {}
    virtual void object_destroyed(World&, Entity&) {}
};

struct WorldOptions {
    std::filesystem::path content_dir;
    // Folders laid over content_dir, searched first and in order: a scene, template or build
    // list found in one of them wins; their asset tables are read after content_dir's.
    std::vector<std::filesystem::path> overlay_dirs;
    float fixed_frame_time = 1.0f / 60.0f;  // headless runs step with this
    uint32_t seed = 1;
    bool echo_log = true;
    // The engine services this world runs (each folder's install), installed in this order
    // before any content is read; the front end chooses the list.
    std::vector<std::function<void(World&)>> services;
    // Registers the game's component classes before any content is read.
    std::function<void(ClassRegistry&)> register_classes;
};

class World {
public:
    explicit World(WorldOptions options = {});
    // The file at `relative` in the first overlay folder that has it, else in content_dir.
    std::filesystem::path content_file(const std::filesystem::path& relative) const;
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Services.
    Log& log() { return log_; }
    Prefs& prefs() { return prefs_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    TouchControls& touch() { return touch_; }
    AssetRegistry& assets() { return assets_; }
    ClassRegistry& registry() { return registry_; }
    const Clock& clock() const { return clock_; }
    const WorldOptions& options() const { return options_; }
    // The installed service of a type; remembered per type until services are added or another
    // world asks, since scripts and components ask every frame.
    template <class T>
    T* system() const {
        thread_local uint64_t seen_world = 0;
        thread_local size_t seen_count = 0;
        thread_local T* found = nullptr;
        if (seen_world != id_ || seen_count != systems_.size()) {
            found = nullptr;
            for (const auto& s : systems_) {
                if (auto* t = dynamic_cast<T*>(s.get())) {
                    found = t;
                    break;
                }
            }
            seen_world = id_;
            seen_count = systems_.size();
        }
        return found;
    }
    void add_system(std::unique_ptr<EngineSystem> system) { systems_.push_back(std::move(system)); }

    // Time.
    float delta_time() const {
        return clock_.in_fixed_step ? clock_.fixed_delta_time : clock_.delta_time;
    }
    float time_scale() const { return clock_.time_scale; }
    void set_time_scale(float scale);
    double time() const { return clock_.time; }
    int64_t frame_count() const { return clock_.frame_count; }

    // Presentation state the game sets without a window.
    int quality_level() const { return quality_level_; }
    void set_quality_level(int level);
    float listener_volume() const { return listener_volume_; }
    void set_listener_volume(float volume) { listener_volume_ = clamp01(volume); }

    // The engine loop: one frame with the given real frame time (the fixed frame time when
    // omitted).
    void step(std::optional<float> real_frame_time = {});
    void step_frames(int frames, std::optional<float> real_frame_time = {});

    // Objects.
    Entity* create_object(std::string name, Entity* parent = nullptr);
    // Copies an object tree with every component's field values; references into the tree point
    // at the copies. The copy is a scene root unless a parent is given.
    Entity* copy_object(const Entity& original, Entity* parent = nullptr);
    Entity* copy_object(const Entity& original, Vec3 position, Quat rotation,
                        Entity* parent = nullptr);
    // Removed at the end of this frame (or after `delay` seconds of scaled time), children too.
    void destroy(Entity* object, float delay = 0);
    void destroy(Component* component);
    void destroy_at_once(Entity* object);
    void keep_across_scenes(Entity* object);

    const std::vector<std::unique_ptr<Entity>>& roots() const { return roots_; }
    // First active object with the tag / all of them, in scene order.
    Entity* first_tagged(std::string_view tag) const;
    std::vector<Entity*> all_tagged(std::string_view tag) const;
    // Active object by name, or by a path from a root ("Level/Player/Camera").
    Entity* find(std::string_view name_or_path) const;
    // Any object (active or not) by a path from a root.
    Entity* find_path(std::string_view path) const;
    // Enabled components of exactly this class on active objects, in the order they came alive;
    // kept up to date as components are enabled and disabled, so engine services need not walk
    // the scene every frame.
    template <class T>
    std::vector<T*> live_components() const;
    // Calls `visit` with each of them, in the same order, without copying the list; `visit` must
    // not switch components on or off.
    template <class T, class F>
    void for_each_live(F&& visit) const;
    template <class T>
    T* find_first() const;
    template <class T>
    std::vector<T*> find_all() const;

    // Move lists: a service opens one, watches objects on it (Entity::watch_moves), and takes
    // the watched objects whose world transform changed since it last looked, without walking
    // the scene. `visit` sees each once, with its world values up to date; it must not destroy
    // objects.
    int open_move_list();
    template <class F>
    void take_moves(int list, F&& visit);

    // Templates: loaded once from content/templates/<name>.json and kept for copies. They live in
    // a store of their own, never in a scene, and outlast every scene switch.
    Entity* template_named(const std::string& name);
    const std::vector<std::unique_ptr<Entity>>& templates() const { return templates_; }

    // Scenes.
    const std::vector<std::string>& build_list() const { return build_list_; }
    void set_build_list(std::vector<std::string> scenes) { build_list_ = std::move(scenes); }
    const std::string& active_scene() const { return active_scene_; }
    int active_scene_index() const;
    // The switch happens at the end of the current frame. Unknown names are logged and ignored.
    bool load_scene(const std::string& name);
    bool load_scene(int build_index);
    std::shared_ptr<AsyncOperation> load_scene_async(const std::string& name);
    std::shared_ptr<AsyncOperation> load_scene_async(int build_index);
    void reload_scene();
    // Loads a scene file straight away (tests and tools); throws SceneError on bad content.
    void load_scene_now(const std::string& name);
    void load_scene_file_now(const std::filesystem::path& file, const std::string& scene_name);
    // What every load does once the file is parsed: builds the new scene, then removes the old
    // one just before the new objects wake up. On a SceneError the scene in play is as it was and
    // nothing of the new one remains.
    void load_scene_json_now(const Json& data, const std::filesystem::path& source,
                             const std::string& scene_name);

    // Messages to one object's handlers, used by Entity and by UI bindings.
    bool call_handler(Component& component, std::string_view handler, const Value& arg);

    // Timed calls and routines (Component forwards here).
    void schedule_call(Component& owner, std::string_view handler, float delay, float repeat);
    void cancel_calls(Component& owner, std::optional<std::string_view> handler);
    bool call_pending(const Component& owner, std::string_view handler) const;
    RoutineHandle start_routine(Component& owner, Routine routine);
    void stop_routines(Component& owner);
    size_t routine_count() const;

    // Loading builds trees without activating them; the end of staging activates the new roots
    // so that every field is set before any component wakes up.
    void begin_staging();
    void end_staging(const std::vector<Entity*>& new_roots);
    Entity* create_template_object(std::string name);
    // The loader's recursion, counted across the templates that load while another file is
    // read: each object being built holds a level until its children are built.
    int enter_loading_level() { return ++loading_levels_; }
    void leave_loading_level() { --loading_levels_; }
    // Copies a template into the template store: a template of its own when no parent is given,
    // otherwise a part of the template being built under `template_parent`.
    Entity* copy_template(const Entity& original, Entity* template_parent);
    // The scene or template file whose objects are being built or woken right now (empty when
    // none is), so that components' load-time checks can name it; the loader and copies of
    // templates read from files set it.
    const std::string& loading_source() const;
    void push_loading_source(std::string file) { loading_sources_.push_back(std::move(file)); }
    void pop_loading_source() { loading_sources_.pop_back(); }

    // Activation bookkeeping, called by Entity and Component.
    void refresh_activation(Entity& object);
    void refresh_component(Component& component);
    void component_added(Component& component);

private:
    friend class Entity;
    struct TimedCall;
    struct RoutineEntry;
    struct PendingDestroy {
        Ref<Entity> object;
        Ref<Component> component;
        double due;
    };
    struct ParsedScene {
        Json data;
        std::string error;  // why the file was refused; empty when it parsed
    };
    struct SceneRequest {
        std::string name;
        std::shared_ptr<AsyncOperation> operation;
        std::future<ParsedScene> parsed;  // from the worker thread
        bool progress_shown = false;
    };

    void begin_frame(float real_frame_time);
    void run_starts();
    void run_fixed_steps();
    void run_list(std::vector<Component*>& list, void (Component::*hook)());
    void run_timed_calls();
    void run_routines();
    void run_presentation();
    void end_frame();
    void flush_destroys();
    void switch_scene_if_requested();
    std::filesystem::path scene_file(const std::string& name) const;
    Entity* copy_object_tree(const Entity& original, Entity* parent, bool into_templates);
    void unload_scene_objects(const std::vector<Ref<Entity>>& doomed);
    void set_activation(Entity& object, bool parent_active);
    void component_became_live(Component& c);
    void component_became_dead(Component& c);
    void destroy_now(Entity& object);
    void destroy_component_now(Component& component);
    void release_component(Component& c);
    void resume(RoutineEntry& entry);
    bool valid_scene(const std::string& name) const;
    void load_assets();

    void note_moved(Entity& object);
    void forget_moves(Entity& object);

    // Unique over every world of the process, for the caches keyed by world.
    static uint64_t next_id() {
        static std::atomic<uint64_t> counter{0};
        return ++counter;
    }
    uint64_t id_ = next_id();
    WorldOptions options_;
    Log log_;
    Prefs prefs_;
    Random random_;
    Input input_;
    TouchControls touch_;
    AssetRegistry assets_;
    ClassRegistry registry_;
    Clock clock_;
    int quality_level_ = 0;
    float listener_volume_ = 1;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

    // Before the objects, so that they can still leave their lists as they go.
    int move_lists_open_ = 0;
    std::vector<Entity*> moves_[Entity::move_lists];
    std::vector<Entity*> moves_taken_[Entity::move_lists];

    std::vector<std::unique_ptr<Entity>> roots_;
    std::vector<std::unique_ptr<Entity>> templates_;
    std::map<std::string, Entity*> template_by_name_;
    // Names of the templates being loaded right now, outermost first.
    std::vector<std::string> templates_loading_;
    std::unordered_map<const Entity*, std::string> template_files_;
    std::vector<std::string> loading_sources_;

    std::vector<Component*> start_queue_;
    std::unordered_map<const ClassInfo*, std::vector<Component*>> live_by_class_;
    enum ListIndex { update_list, late_list, fixed_list, presentation_list, list_count };
    std::vector<Component*> lists_[list_count];
    bool lists_dirty_ = false;
    int staging_ = 0;
    int loading_levels_ = 0;
    double fixed_accumulator_ = 0;

    std::vector<std::unique_ptr<TimedCall>> calls_;
    uint64_t call_sequence_ = 0;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<PendingDestroy> destroys_;

    std::vector<std::string> build_list_;
    std::string active_scene_;
    std::optional<SceneRequest> scene_request_;
};

template <class F>
void World::take_moves(int list, F&& visit) {
    if (list < 0 || list >= move_lists_open_) return;
    std::vector<Entity*>& taken = moves_taken_[list];
    taken.clear();
    taken.swap(moves_[list]);
    for (Entity* e : taken) e->move_slot_[list] = -1;
    // Moves made while visiting go on the list for next time.
    for (Entity* e : taken) {
        e->pose();
        visit(*e);
    }
    taken.clear();
}

struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T, class... Args>
T* Entity::add_component(Args&&... args) {
    const ClassInfo& info = world_->registry().info_of<T>();
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    attach_component(std::move(component), info);
    return raw;
}

template <class T>
std::vector<T*> World::live_components() const {
    std::vector<T*> out;
    const ClassInfo* info = registry_.find<T>();
    auto it = info ? live_by_class_.find(info) : live_by_class_.end();
    if (it == live_by_class_.end()) return out;
    out.reserve(it->second.size());
    for (Component* c : it->second) out.push_back(static_cast<T*>(c));
    return out;
}

template <class T, class F>
void World::for_each_live(F&& visit) const {
    const ClassInfo* info = registry_.find<T>();
    auto it = info ? live_by_class_.find(info) : live_by_class_.end();
    if (it == live_by_class_.end()) return;
    for (Component* c : it->second) visit(*static_cast<T*>(c));
}

template <class T>
T* World::find_first() const {
    for (const auto& root : roots_) {
        if (T* t = root->find_in_children<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::find_all() const {
    std::vector<T*> out;
    for (const auto& root : roots_) {
        for (T* t : root->find_all_in_children<T>()) out.push_back(t);
    }
    return out;
}

}  // namespace engine
