// Scene objects: the tree, the transform, activation and message delivery.
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/class_info.h"
#include "platform/core/world.h"

namespace engine {

// Implements the scene tree and the components hanging from it. Each object owns its children and
// components, while links to the parent, owner and world are plain pointers. Changes of
// activation, enabling and position are recorded locally and then passed to the world, which also
// runs timed calls, routines and message handlers. World transforms are computed on demand from
// the parent's and cached until something above or on the object changes. A component can reach
// its world only after it has been attached.
World& Component::world() const { return owner_->world(); }

const std::string& Component::class_name() const { return info_->name; }

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    // The flag changes before the world is told, so that the refresh sees the new state.
    enabled_ = enabled;
    owner_->world().refresh_component(*this);
}

bool Component::live() const { return enabled_ && !destroyed_ && owner_->active_in_tree(); }

void Component::call_later(std::string_view handler, float delay) {
    // The -1 stands for a call that does not repeat.
    world().schedule_call(*this, handler, delay, -1.0f);
}

void Component::call_repeatedly(std::string_view handler, float delay, float rate) {
    // A negative rate is raised to 0, so it cannot be taken for the -1 that call_later passes.
    world().schedule_call(*this, handler, delay, std::max(rate, 0.0f));
}

void Component::cancel_calls(std::string_view handler) { world().cancel_calls(*this, handler); }

void Component::cancel_calls() { world().cancel_calls(*this, std::nullopt); }

bool Component::call_pending(std::string_view handler) const {
    return world().call_pending(*this, handler);
}

RoutineHandle Component::start_routine(Routine routine) {
    return world().start_routine(*this, std::move(routine));
}

void Component::stop_all_routines() { world().stop_routines(*this); }

Entity::Entity(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

// Children are destroyed after this body and make the same call, so the world must outlive its
// objects.
Entity::~Entity() { world_->forget_moves(*this); }

void Entity::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    world_->refresh_activation(*this);
}

Entity* Entity::root() {
    Entity* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

Entity* Entity::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// Follows the path one name at a time and takes the first child that matches at each level,
// without going back to try a later sibling of the same name. An empty path gives this object
// itself.
Entity* Entity::find_child(std::string_view path) const {
    const Entity* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        // Without a slash the position is npos and the part is the whole remaining path.
        std::string_view part = path.substr(0, slash);
        const Entity* next = nullptr;
        for (const auto& c : current->children_) {
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Entity*>(current);
}

// An object counts as a child of itself, which set_parent relies on to refuse an object as its own
// parent. A null ancestor gives false.
bool Entity::is_child_of(const Entity* ancestor) const {
    for (const Entity* o = this; o; o = o->parent_) {
        if (o == ancestor) return true;
    }
    return false;
}

size_t Entity::sibling_index() const {
    // An object without a parent is counted among the world's roots.
    const auto& list = parent_ ? parent_->children_ : world_->roots();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return i;
    }
    return 0;
}

std::string Entity::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

void Entity::refresh_pose() const {
    if (parent_) {
        // Reading the parent's pose refreshes it first, up to the root if needed. A fresh object
        // therefore never sits below a stale one, which is what lets mark_stale stop early.
        const Pose& up = parent_->pose();
        // Scale applies first, then rotation, then the offset: under an unrotated parent at (10,
        // 0, 0) with scale 2, local (1, 0, 0) lands at (12, 0, 0).
        pose_.position = up.position + up.rotation * scale(up.scale, local_position_);
        pose_.rotation = (up.rotation * local_rotation_).normalized();
        pose_.scale = scale(up.scale, local_scale_);
    } else {
        pose_ = {local_position_, local_rotation_, local_scale_};
    }
    pose_stale_ = false;
}

// Below a stale object everything is stale already, and every watched object there is on its
// lists, so the walk stops at the first stale one.
void Entity::mark_stale() {
    if (pose_stale_) return;
    pose_stale_ = true;
    world_->note_moved(*this);
    for (const auto& c : children_) c->mark_stale();
}

void Entity::moved() {
    // Everything below is stale already, so the walk is skipped, but this object's own move is
    // still noted.
    if (pose_stale_) {
        world_->note_moved(*this);
        return;
    }
    mark_stale();
}

void Entity::watch_moves(int list, bool watch) {
    if (list < 0 || list >= move_lists) return;
    uint16_t& n = watchers_[list];
    if (watch) {
        // Only the step from 0 to 1 notes the object as moved, so a new watch begins with a move
        // even if the object stands still.
        if (n++ == 0) world_->note_moved(*this);
    } else if (n > 0) {
        // The count stops at 0, so a surplus unwatch does not wrap it round.
        --n;
    }
}

void Entity::set_position(Vec3 p) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
    moved();
}

void Entity::set_rotation(Quat q) {
    // Taking the parent's rotation off on the left leaves the local one, since the world rotation
    // is parent times local.
    local_rotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
    moved();
}

void Entity::set_position_and_rotation(Vec3 p, Quat q) {
    // Either order would do: both setters convert through the parent's pose, which neither of them
    // changes.
    set_position(p);
    set_rotation(q);
}

Vec3 Entity::transform_point(Vec3 local) const {
    return position() + rotation() * scale(world_scale(), local);
}

// Undoes transform_point in reverse order: offset, rotation, then scale. With position (10, 0, 0),
// scale 2 and no rotation, (12, 0, 0) becomes (1, 0, 0).
Vec3 Entity::inverse_transform_point(Vec3 world_point) const {
    Vec3 s = world_scale();
    Vec3 p = rotation().inverse() * (world_point - position());
    // An axis scaled to 0 has no inverse; it yields 0 so that no infinity or NaN reaches the local
    // position through set_position.
    auto safe_div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {safe_div(p.x, s.x), safe_div(p.y, s.y), safe_div(p.z, s.z)};
}

void Entity::look_at(Vec3 target, Vec3 up_axis) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone
    // instead of snapping to the identity.
    if (d.length_squared() > 0.0f) set_rotation(Quat::look_rotation(d, up_axis));
}

void Entity::set_parent(Entity* new_parent, bool keep_world_transform) {
    if (new_parent == parent_) return;
    assert(!new_parent || !new_parent->is_child_of(this));
    // The assert vanishes in builds with NDEBUG, so the move is refused here as well; a cycle
    // would make the walks up the parents endless.
    if (new_parent && new_parent->is_child_of(this)) return;
    // The world values must be read before the parent changes, as they can't be recovered from the
    // local ones afterwards.
    Vec3 p = position();
    Quat q = rotation();
    auto& from = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& o) { return o.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this object.
    std::unique_ptr<Entity> self = std::move(*it);
    from.erase(it);
    parent_ = new_parent;
    auto& to = parent_ ? parent_->children_ : world_->roots_;
    to.push_back(std::move(self));
    // Its world values now come through the new parent.
    moved();
    // Only position and rotation are kept. The local scale stays as it was, so the world scale
    // follows the new parent. Without the flag all local values stay and the object moves along.
    if (keep_world_transform) {
        set_position(p);
        set_rotation(q);
    }
    // An object placed under a template becomes part of it together with its whole subtree,
    // inactive objects included, and its activation is then not refreshed.
    if (parent_ && parent_->template_) {
        std::vector<Entity*> tree;
        collect_children(tree, true);
        for (Entity* o : tree) o->template_ = true;
    }
    if (!template_) world_->refresh_activation(*this);
}

// Returns null for a class name the registry does not know.
Component* Entity::add_component(std::string_view class_name) {
    const ClassInfo* info = world_->registry().find(class_name);
    if (!info) return nullptr;
    auto component = info->create();
    Component* raw = component.get();
    attach_component(std::move(component), *info);
    return raw;
}

void Entity::attach_component(std::unique_ptr<Component> component, const ClassInfo& info) {
    // Owner and class info must be set before the world hears of the component, because world()
    // and class_name() go through them. The info is kept by address and has to outlive the
    // component.
    component->owner_ = this;
    component->info_ = &info;
    Component& c = *component;
    components_.push_back(std::move(component));
    world_->component_added(c);
}

Component* Entity::find_component(std::string_view class_name) const {
    for (const auto& c : components_) {
        // The name must match exactly; the template lookup, by contrast, also finds derived
        // classes.
        if (!c->destroyed_ && c->info_->name == class_name) return c.get();
    }
    return nullptr;
}

void Entity::components_into(std::vector<Component*>& out) const {
    for (const auto& c : components_) {
        if (!c->destroyed_) out.push_back(c.get());
    }
}

void Entity::collect_children(std::vector<Entity*>& out, bool include_inactive) const {
    // An inactive object ends the walk for its whole branch.
    if (!include_inactive && !active_in_hierarchy_) return;
    out.push_back(const_cast<Entity*>(this));
    for (const auto& c : children_) c->collect_children(out, include_inactive);
}

bool Entity::deliver(std::string_view name, const Value& arg) {
    bool received = false;
    // Handlers may add components; walk by index over the components present now.
    size_t count = components_.size();
    // The second bound covers a list that shrinks during delivery. Components added by a handler
    // do not get this message.
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_ || !c->info_->find_handler(name)) continue;
        // Having a handler of that name is what counts as receiving; the outcome of the call is
        // not consulted.
        received = true;
        world_->call_handler(*c, name, arg);
    }
    return received;
}

static void report_missing(World& world, std::string_view name, const Entity& target) {
    world.log().error("message \"" + std::string(name) + "\" has no receiver on \"" +
                      target.path() + "\"");
}

bool Entity::send_message(std::string_view name, const Value& arg, Require require) {
    // An inactive object receives nothing, so a required message to it is reported as missing.
    bool received = active_in_hierarchy_ && deliver(name, arg);
    if (!received && require == Require::yes) report_missing(*world_, name, *this);
    return received;
}

bool Entity::send_up(std::string_view name, const Value& arg, Require require) {
    bool received = false;
    for (Entity* o = this; o; o = o->parent_) {
        // The walk goes on to the root even after a receiver is found; inactive objects are
        // skipped without ending it.
        if (o->active_in_hierarchy_ && o->deliver(name, arg)) received = true;
    }
    if (!received && require == Require::yes) report_missing(*world_, name, *this);
    return received;
}

bool Entity::send_down(std::string_view name, const Value& arg, Require require) {
    std::vector<Entity*> objects;
    collect_children(objects, false);
    // Handlers can destroy or deactivate objects further down the list, so the targets are held as
    // references and each is checked again just before its turn.
    std::vector<Ref<Entity>> refs(objects.begin(), objects.end());
    bool received = false;
    for (auto& r : refs) {
        if (Entity* o = r.get(); o && o->active_in_hierarchy_ && o->deliver(name, arg)) {
            received = true;
        }
    }
    if (!received && require == Require::yes) report_missing(*world_, name, *this);
    return received;
}

}  // namespace engine
