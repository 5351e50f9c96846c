// Scene objects and components: names, tags, layers, activation, the parent/child tree, the
// transform, component lookups and named messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace engine {

class World;
class Entity;
struct ClassInfo;
class Collider;
struct Collision;
class Routine;
struct RoutineHandle;

enum class Require { no, yes };

// Base of every behaviour attached to a scene object. Hooks are called by the engine loop; a
// class that does not override update/late_update/fixed_update costs nothing per frame.
class Component : public Object {
public:
    ~Component() override = default;

    Entity& entity() const { return *owner_; }
    World& world() const;
    const ClassInfo& class_info() const { return *info_; }
    const std::string& class_name() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool live() const;

    // Life cycle hooks.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void fixed_update() {}
    // Engine components that animate their state (fades, audio playback) after late update.
    virtual void presentation_update() {}
    virtual void on_trigger_enter(Collider& other) {}
    virtual void on_trigger_stay(Collider& other) {}
    virtual void on_trigger_exit(Collider& other) {}
    virtual void on_collision_enter(const Collision& collision) {}
    virtual void on_destroy() {}
    // Called after one of the component's fields was written from outside it (a `sim` set);
    // components that copy their fields elsewhere take the new values here.
    virtual void fields_changed() {}

    // Timed calls by handler name, on scaled time; they belong to this component.
    void call_later(std::string_view handler, float delay);
    void call_repeatedly(std::string_view handler, float delay, float rate);
    void cancel_calls(std::string_view handler);
    void cancel_calls();
    bool call_pending(std::string_view handler) const;

    // Resumable routines: run to their first wait now, then resume from the engine loop; they
    // stop when this object is deactivated or destroyed.
    RoutineHandle start_routine(Routine routine);
    void stop_all_routines();

private:
    friend class World;
    friend class Entity;
    Entity* owner_ = nullptr;
    const ClassInfo* info_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool live_ = false;  // on_enable has run and on_disable has not since
    bool destroyed_ = false;
    // Positions in the world's per-frame lists (update, late, fixed, presentation).
    int slots_[4] = {-1, -1, -1, -1};
};

class Entity : public Object {
public:
    Entity(World& world, std::string name);
    ~Entity() override;

    World& world() const { return *world_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool has_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }

    bool active_self() const { return active_self_; }
    bool active_in_tree() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool is_template() const { return template_; }
    bool destroy_pending() const { return destroy_pending_; }
    // Roots marked persistent outlive scene loads.
    bool persistent() const { return persistent_; }
    // The root of the copy (of a template or another object) that made this object, itself for
    // that root; null for an object that was not made by a copy.
    Entity* copy_root() const { return copy_root_.get(); }

    // Tree.
    Entity* parent() const { return parent_; }
    Entity* root();
    void set_parent(Entity* parent, bool keep_world_transform = true);
    size_t child_count() const { return children_.size(); }
    Entity* child(size_t index) const;
    const std::vector<std::unique_ptr<Entity>>& children() const { return children_; }
    // Child by name or by a path of names separated by '/'; inactive children included.
    Entity* find_child(std::string_view path) const;
    bool is_child_of(const Entity* ancestor) const;
    size_t sibling_index() const;
    // Path of names from the scene root, e.g. "Level/Player/Camera".
    std::string path() const;

    // Transform: local values relative to the parent, world values derived through the parents.
    // World values are cached: a change of a local value marks the object and everything below
    // it stale, and the next read works them out once from the parent's cached values.
    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        moved();
    }
    void set_local_rotation(Quat q) {
        local_rotation_ = q.normalized();
        moved();
    }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        moved();
    }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_euler_angles(Vec3 degrees) {
        local_rotation_ = Quat::euler(degrees);
        moved();
    }

    Vec3 position() const { return pose().position; }
    Quat rotation() const { return pose().rotation; }
    Vec3 world_scale() const { return pose().scale; }
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 degrees) { set_rotation(Quat::euler(degrees)); }
    void set_position_and_rotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(Vec3 world) const { return rotation().inverse() * world; }
    void translate(Vec3 delta_world) { set_position(position() + delta_world); }
    void rotate_local(Vec3 degrees) { set_local_rotation(local_rotation_ * Quat::euler(degrees)); }
    void look_at(Vec3 target, Vec3 up = Vec3::up());

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T, class... Args>
    T* add_component(Args&&... args);
    Component* add_component(std::string_view class_name);
    template <class T>
    T* find_component() const;
    template <class T>
    std::vector<T*> find_components() const;
    // This object first, then its descendants depth-first; inactive ones only when asked.
    template <class T>
    T* find_in_children(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> find_all_in_children(bool include_inactive = false) const;
    // This object first, then each parent up to the root.
    template <class T>
    T* find_in_parents() const;
    Component* find_component(std::string_view class_name) const;
    // Appends every component that is not being destroyed, in order, to `out`.
    void components_into(std::vector<Component*>& out) const;

    // Named messages to the handlers of this object's components. Returns whether any handler
    // received it; a required message without receiver is logged as an error.
    bool send_message(std::string_view name, const Value& arg = {}, Require require = Require::no);
    bool send_up(std::string_view name, const Value& arg = {}, Require require = Require::no);
    bool send_down(std::string_view name, const Value& arg = {}, Require require = Require::no);

    // How many services watch this object's moves on a move list (see World::open_move_list).
    void watch_moves(int list, bool watch);

private:
    friend class World;
    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::one();
    };
    const Pose& pose() const {
        if (pose_stale_) refresh_pose();
        return pose_;
    }
    void refresh_pose() const;
    // A local value changed: this object's world values and those of everything below it.
    void moved();
    void mark_stale();
    void attach_component(std::unique_ptr<Component> component, const ClassInfo& info);
    void collect_children(std::vector<Entity*>& out, bool include_inactive) const;
    bool deliver(std::string_view name, const Value& arg);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool template_ = false;
    bool destroy_pending_ = false;
    bool persistent_ = false;
    Entity* parent_ = nullptr;
    Ref<Entity> copy_root_;
    std::vector<std::unique_ptr<Entity>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 local_position_;
    Quat local_rotation_;
    Vec3 local_scale_ = Vec3::one();
    mutable Pose pose_;
    mutable bool pose_stale_ = true;
    // Per move list: how many watchers, and where this object sits in the list (-1: not in it).
    static constexpr int move_lists = 4;
    uint16_t watchers_[move_lists] = {};
    int32_t move_slot_[move_lists] = {-1, -1, -1, -1};
};

// The object at a path of names ("Level/Player/Camera") among some roots; null when none.
template <class Roots>
Entity* find_path_in(const Roots& roots, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& root : roots) {
        if (root->name() != head) continue;
        if (slash == std::string_view::npos) return &*root;
        if (Entity* o = root->find_child(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

template <class T>
T* Entity::find_component() const {
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Entity::find_components() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
T* Entity::find_in_children(bool include_inactive) const {
    std::vector<Entity*> objects;
    collect_children(objects, include_inactive);
    for (Entity* o : objects) {
        if (T* t = o->find_component<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Entity::find_all_in_children(bool include_inactive) const {
    std::vector<Entity*> objects;
    collect_children(objects, include_inactive);
    std::vector<T*> out;
    for (Entity* o : objects) {
        for (T* t : o->find_components<T>()) out.push_back(t);
    }
    return out;
}

template <class T>
T* Entity::find_in_parents() const {
    for (const Entity* o = this; o; o = o->parent_) {
        if (T* t = o->find_component<T>()) return t;
    }
    return nullptr;
}

}  // namespace engine
