// The engine loop and the world's bookkeeping: activation and the life cycle of components,
// timed calls, routines, destruction and scene switches.
#include "platform/core/world.h"

#include <algorithm>
#include <cassert>

#include "platform/core/scene_loader.h"

namespace engine {

// Drives a world of objects frame by frame: step() samples input, runs the start, fixed, update,
// timed-call, routine, late and presentation passes, then end_frame(), where queued destroys and
// scene switches take effect. Objects belong to roots_, templates_ or their parent's child list.
// set_activation() and refresh_component() wake components and put them to sleep;
// release_component() takes them out of every pass. Hooks may add or remove components in the
// middle of a pass, so the lists are only appended to or nulled while walked and are compacted
// later. While staging is open nothing wakes, so that a tree is complete first.
struct World::TimedCall {
    Ref<Component> owner;
    // Only compared, never dereferenced: it still identifies the owner's calls where the Ref may
    // no longer resolve.
    const Component* owner_raw = nullptr;
    std::string handler;
    double due = 0;
    float repeat = -1;  // below 0: once
    // Breaks ties between calls due at the same time, so that they run in the order they were
    // scheduled.
    uint64_t sequence = 0;
    bool cancelled = false;
};

struct World::RoutineEntry {
    Ref<Component> owner;
    const Component* owner_raw = nullptr;
    // Owned by the world once start_routine has released it; null as soon as the entry is dead.
    Routine::Handle handle;
    Wait wait;
    double due = 0;
    // Frame of the last suspension. The routine is not resumed again until frame_count has passed
    // it.
    int64_t suspended_frame = 0;
    // Shared with the RoutineHandle given to the caller, so the handle can still tell that the
    // routine has ended after this entry is erased.
    std::shared_ptr<bool> running = std::make_shared<bool>(true);
    bool executing = false;
    // Set when the routine is stopped while it is executing; resume() then destroys the frame once
    // control comes back.
    bool cancelled = false;
    bool dead = false;
};

// Services are installed before the classes are registered, and content is read last, because
// reading it needs the registration tables filled. Without a content folder the world starts with
// no assets, build list or declared input.
World::World(WorldOptions options)
    : options_(std::move(options)), prefs_(log_), random_(options_.seed) {
    log_.set_echo(options_.echo_log);
    prefs_.open_in_memory();
    for (const auto& install : options_.services) install(*this);
    if (options_.register_classes) options_.register_classes(registry_);
    // Every class is known now: a handler that cannot take its message's argument is a fault in
    // the build, reported before any content is read.
    for (const std::string& fault : registry_.check_handlers()) log_.error(fault);
    if (!options_.content_dir.empty()) {
        load_assets();
        load_build_list(*this);
        input_.load_declared(options_.content_dir, log_);
    }
}

World::~World() {
    // Routines hold frames that point into components: end them before the objects go.
    for (auto& r : routines_) {
        if (!r->dead && r->handle) r->handle.destroy();
    }
    routines_.clear();
    roots_.clear();
    templates_.clear();
}

// Hands out list indices in order, 0 first, up to Entity::move_lists. Every object has a slot and
// a watcher count per list, hence the fixed limit; a list is not closed again here.
int World::open_move_list() {
    if (move_lists_open_ >= Entity::move_lists) throw std::logic_error("no move list left to open");
    return move_lists_open_++;
}

// Puts a moved object on each open list that watches it, at most once: a slot of 0 or more means
// it is already there. The slot is its index in the list, which lets forget_moves() remove it
// without a search.
void World::note_moved(Entity& e) {
    for (int l = 0; l < move_lists_open_; ++l) {
        if (e.watchers_[l] == 0 || e.move_slot_[l] >= 0) continue;
        e.move_slot_[l] = static_cast<int32_t>(moves_[l].size());
        moves_[l].push_back(&e);
    }
}

// Removes by moving the last entry into the hole: from [a, b, c], forgetting a leaves [c, b], with
// c now in slot 0. The object's own slot is reset last, because when it is itself the last entry
// the line before has just written the old slot back.
void World::forget_moves(Entity& e) {
    for (int l = 0; l < move_lists_open_; ++l) {
        int32_t slot = e.move_slot_[l];
        if (slot < 0) continue;
        auto& list = moves_[l];
        Entity* last = list.back();
        list[static_cast<size_t>(slot)] = last;
        last->move_slot_[l] = slot;
        list.pop_back();
        e.move_slot_[l] = -1;
    }
}

// The first overlay folder that has the file wins. The content folder's path is returned without
// checking that the file exists, so a missing file shows up when the caller reads it. An error
// while probing counts as not found.
std::filesystem::path World::content_file(const std::filesystem::path& relative) const {
    std::error_code ec;
    for (const auto& dir : options_.overlay_dirs) {
        if (std::filesystem::exists(dir / relative, ec)) return dir / relative;
    }
    return options_.content_dir / relative;
}

void World::load_assets() {
    // content/assets.json, then every file in content/assets/ in name order, so that each area
    // of the game keeps its clips and sounds in its own file; then each overlay folder's.
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> dirs{options_.content_dir};
    dirs.insert(dirs.end(), options_.overlay_dirs.begin(), options_.overlay_dirs.end());
    for (const auto& dir : dirs) {
        std::error_code ec;
        // The content folder's assets.json is always listed, while an overlay may do without one.
        if (dir == options_.content_dir || std::filesystem::exists(dir / "assets.json", ec))
            files.push_back(dir / "assets.json");
        std::vector<std::filesystem::path> more;
        // With the error code passed in, a folder that does not exist gives an empty loop instead
        // of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(dir / "assets", ec)) {
            if (entry.path().extension() == ".json") more.push_back(entry.path());
        }
        // Directory iteration has no guaranteed order; sorting makes the load order the same on
        // every machine.
        std::sort(more.begin(), more.end());
        files.insert(files.end(), more.begin(), more.end());
    }
    for (const auto& file : files) {
        // Each file is caught by itself, so that one broken file is logged and the rest still
        // load.
        try {
            load_asset_file(*this, file);
        } catch (const SceneError& e) {
            log_.error(e.what());
        }
    }
}

// ---- time ---------------------------------------------------------------------------------

void World::set_time_scale(float scale) { clock_.time_scale = std::max(scale, 0.0f); }

// Levels outside 0 to 5 are pulled to the nearest end.
void World::set_quality_level(int level) { quality_level_ = clamp(level, 0, 5); }

// Advances the clocks for one frame. The first frame adds no time and no fixed-step time, since
// nothing came before it. Negative frame times count as 0. The smoothed time moves a fifth of the
// way to the new value: from 0.016 with a frame of 0.032 it becomes 0.0192.
void World::begin_frame(float real_frame_time) {
    real_frame_time = std::max(real_frame_time, 0.0f);
    clock_.presented = false;
    if (clock_.frame_count > 0) {
        clock_.unscaled_delta_time = real_frame_time;
        clock_.delta_time = real_frame_time * clock_.time_scale;
        clock_.time += clock_.delta_time;
        clock_.unscaled_time += real_frame_time;
    }
    // Smoothed frame time: an exponential average that follows a changed rate in a few frames.
    clock_.smooth_delta_time =
        clock_.frame_count == 0
            ? real_frame_time * clock_.time_scale
            : clock_.smooth_delta_time + (clock_.delta_time - clock_.smooth_delta_time) * 0.2f;
    clock_.frame_count += 1;
    fixed_accumulator_ += clock_.frame_count > 1 ? clock_.delta_time : 0.0f;
}

// One whole frame. Without an argument it uses the fixed frame time from the options, so that runs
// can be repeated with the same timing. The order of the passes is something components rely on: a
// start comes before the first update, and late updates see what updates, timed calls and routines
// did.
void World::step(std::optional<float> real_frame_time) {
    begin_frame(real_frame_time.value_or(options_.fixed_frame_time));
    // 1. Input.
    input_.sample(clock_.frame_count);
    touch_.sample(clock_.frame_count);
    for (auto& s : systems_) s->sample_input(*this);
    // 2. Start steps of components that became active.
    run_starts();
    // 3. Fixed steps: physics, then its contact events.
    run_fixed_steps();
    // 4. Per-frame steps.
    run_list(lists_[update_list], &Component::update);
    // 5. Timed calls, then routines.
    run_timed_calls();
    run_routines();
    // 6. Late per-frame steps.
    run_list(lists_[late_list], &Component::late_update);
    // 7. Presentation: fades, audio, animation, drawing.
    run_presentation();
    // 8. End of frame.
    end_frame();
}

void World::step_frames(int frames, std::optional<float> real_frame_time) {
    for (int i = 0; i < frames; ++i) step(real_frame_time);
}

// Walks by index because start() may append to the queue and move its storage. Null entries belong
// to components released meanwhile. One that is no longer live is dropped here and queued again by
// refresh_component() when it next becomes live.
void World::run_starts() {
    // Starts may create objects whose components also start this frame.
    for (size_t i = 0; i < start_queue_.size(); ++i) {
        Component* c = start_queue_[i];
        if (!c) continue;
        c->start_queued_ = false;
        if (c->started_ || !c->live()) continue;
        // Set before the call, so that a component switched off and on again inside its own
        // start() is not queued a second time.
        c->started_ = true;
        c->start();
    }
    start_queue_.clear();
}

// Uses up the accumulated time in equal steps, at most 8 a frame. With steps of 0.02 and a frame
// of 0.5, eight steps take 0.16 and the other 0.34 is dropped. The small tolerance keeps rounding
// from pushing a step that is due into the next frame.
void World::run_fixed_steps() {
    if (clock_.fixed_delta_time <= 0) return;
    // A long stall runs at most a few steps so that the game catches up instead of spiralling.
    int budget = 8;
    while (fixed_accumulator_ + 1e-9 >= clock_.fixed_delta_time && budget-- > 0) {
        fixed_accumulator_ -= clock_.fixed_delta_time;
        clock_.fixed_time += clock_.fixed_delta_time;
        clock_.in_fixed_step = true;
        run_list(lists_[fixed_list], &Component::fixed_update);
        for (auto& s : systems_) s->fixed_step(*this);
        clock_.in_fixed_step = false;
    }
    // The budget falls below 0 only when a ninth step was still due; ending exactly on the eighth
    // leaves it at 0 and keeps the remainder.
    if (budget < 0) fixed_accumulator_ = 0;
}

// The count is taken up front, so components added during the pass wait for the next one. Entries
// may turn null on the way but are not shifted, which keeps the index valid. Nothing is called on
// a component before its start().
void World::run_list(std::vector<Component*>& list, void (Component::*hook)()) {
    size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (c && c->started_ && c->enabled_ && c->owner_->active_in_hierarchy_) (c->*hook)();
    }
}

void World::run_presentation() {
    run_list(lists_[presentation_list], &Component::presentation_update);
    for (auto& s : systems_) s->presentation_step(*this);
    clock_.presented = true;
}

// The order matters: destroys leave null entries, which the compaction then closes up. A scene
// switch comes after it, so the gaps it leaves stay until the next frame's end, and run_list()
// skips them until then.
void World::end_frame() {
    flush_destroys();
    if (lists_dirty_) {
        for (int l = 0; l < list_count; ++l) {
            auto& list = lists_[l];
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
            // release_component() uses the slot as an index, so it must follow every shift: [a,
            // null, c] becomes [a, c] and c goes from slot 2 to 1.
            for (size_t i = 0; i < list.size(); ++i) list[i]->slots_[l] = static_cast<int>(i);
        }
        lists_dirty_ = false;
    }
    switch_scene_if_requested();
    for (auto& s : systems_) s->end_of_frame(*this);
    prefs_.flush_if_due(clock_.unscaled_time);
}

// ---- objects ------------------------------------------------------------------------------

Entity* World::create_object(std::string name, Entity* parent) {
    auto object = std::make_unique<Entity>(*this, std::move(name));
    Entity* raw = object.get();
    raw->parent_ = parent;
    // A child of a template object is a template object too, which keeps it out of every pass and
    // from ever waking.
    raw->template_ = parent && parent->template_;
    (parent ? parent->children_ : roots_).push_back(std::move(object));
    // While staging, waking is left to end_staging(), when the components and fields are in place.
    if (!staging_) set_activation(*raw, parent ? parent->active_in_hierarchy_ : true);
    return raw;
}

Entity* World::create_template_object(std::string name) {
    auto object = std::make_unique<Entity>(*this, std::move(name));
    object->template_ = true;
    Entity* raw = object.get();
    templates_.push_back(std::move(object));
    return raw;
}

// Stagings nest by count. Each call needs its end_staging(), or nothing in the world wakes any
// more.
void World::begin_staging() { ++staging_; }

// Only the outermost call wakes anything, and it starts from the roots handed to that call; an
// inner call returns early. The roots are held as Refs because a hook of one may destroy another
// before its turn.
void World::end_staging(const std::vector<Entity*>& new_roots) {
    assert(staging_ > 0);
    if (--staging_ > 0) return;
    std::vector<Ref<Entity>> refs(new_roots.begin(), new_roots.end());
    for (auto& r : refs) {
        Entity* o = r.get();
        if (!o || o->template_) continue;
        set_activation(*o, o->parent_ ? o->parent_->active_in_hierarchy_ : true);
    }
}

// Creates the objects and components of the copy and records which original each one came from,
// without copying fields yet. Only the top object can go into the template store directly; those
// below get their template flag from their parent.
static Entity* copy_tree(World& world, const Entity& original, Entity* parent, bool into_templates,
                         CopyMap& map,
                         std::vector<std::pair<const Component*, Component*>>& pairs) {
    // Children of a template object are template objects themselves.
    Entity* copy = into_templates && !parent ? world.create_template_object(original.name())
                                             : world.create_object(original.name(), parent);
    copy->set_tag(original.tag());
    copy->set_layer(original.layer());
    copy->set_active(original.active_self());
    copy->set_local_position(original.local_position());
    copy->set_local_rotation(original.local_rotation());
    copy->set_local_scale(original.local_scale());
    map.map[&original] = copy;
    for (const auto& c : original.components()) {
        Component* cc = copy->add_component(c->class_name());
        cc->set_enabled(c->enabled());
        map.map[c.get()] = cc;
        pairs.emplace_back(c.get(), cc);
    }
    for (const auto& child : original.children()) copy_tree(world, *child, copy, false, map, pairs);
    return copy;
}

// Works in two passes. Fields are copied only once the whole tree exists, because a field may
// refer to an object or component that comes later in the tree, and the map has to know its copy
// by then.
Entity* World::copy_object_tree(const Entity& original, Entity* parent, bool into_templates) {
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    Entity* copy = copy_tree(*this, original, parent, into_templates, map, pairs);
    // Scene fields are copied; own fields keep the values a new component starts with.
    for (auto& [from, to] : pairs) {
        for (const FieldInfo& f : from->class_info().fields) {
            if (f.kind == FieldKind::scene) f.copy(*from, *to, map);
        }
    }
    return copy;
}

Entity* World::copy_template(const Entity& original, Entity* template_parent) {
    assert(!template_parent || template_parent->template_);
    begin_staging();
    Entity* copy = copy_object_tree(original, template_parent, true);
    // Placed as a scene copy would be: the template's own position and rotation.
    copy->set_position(original.position());
    copy->set_rotation(original.rotation());
    // No roots are passed, since template objects never wake.
    end_staging({});
    return copy;
}

Entity* World::copy_object(const Entity& original, Entity* parent) {
    return copy_object(original, original.position(), original.rotation(), parent);
}

const std::string& World::loading_source() const {
    // The function returns a reference, so the empty case needs a string that outlives the call.
    static const std::string none;
    return loading_sources_.empty() ? none : loading_sources_.back();
}

// Builds the copy as a root, places it, and only then hangs it under its parent. All of this is
// done under staging, so that awake() and on_enable() see the final place and parent.
Entity* World::copy_object(const Entity& original, Vec3 position, Quat rotation, Entity* parent) {
    // A copy of a template read from a file wakes up with that file named as its source.
    auto file = template_files_.find(&original);
    bool from_file = file != template_files_.end();
    if (from_file) push_loading_source(file->second);
    begin_staging();
    Entity* copy = copy_object_tree(original, nullptr, false);
    // Every object of the copy knows the copy's root, so a part can remove its whole copy.
    std::vector<Entity*> tree;
    copy->collect_children(tree, true);
    for (Entity* o : tree) o->copy_root_ = copy;
    copy->set_position(position);
    copy->set_rotation(rotation);
    if (parent) copy->set_parent(parent, true);
    end_staging({copy});
    // Popped after end_staging(), so that the hooks running there can still ask for the source.
    if (from_file) pop_loading_source();
    return copy;
}

// Queues the object; it goes in end_frame() once scaled time reaches the due time, so a delay of 2
// at time 10 means 12. Only a destroy without delay marks the object as pending at once. With a
// delay it can still be found by tag, and a second, earlier destroy is accepted.
void World::destroy(Entity* object, float delay) {
    if (!object || object->destroy_pending_) return;
    if (delay <= 0) object->destroy_pending_ = true;
    destroys_.push_back({object, nullptr, clock_.time + std::max(delay, 0.0f)});
}

void World::destroy(Component* component) {
    if (!component || component->destroyed_) return;
    destroys_.push_back({nullptr, component, clock_.time});
}

// Skips the queue: the object and everything below it are gone on return, so the caller must not
// use its pointer afterwards.
void World::destroy_at_once(Entity* object) {
    if (object) destroy_now(*object);
}

void World::keep_across_scenes(Entity* object) {
    // The mark goes on the root, because a scene switch decides root by root what stays.
    if (object) object->root()->persistent_ = true;
}

// The due entries are taken out of the queue before any hook runs. A destroy requested from
// on_disable() or on_destroy() therefore lands in destroys_ without disturbing this loop and waits
// for the next flush.
void World::flush_destroys() {
    std::vector<PendingDestroy> later;
    std::vector<PendingDestroy> now;
    for (auto& d : destroys_) {
        if (d.due <= clock_.time + 1e-9) now.push_back(std::move(d));
        else later.push_back(std::move(d));
    }
    destroys_ = std::move(later);
    for (auto& d : now) {
        // An earlier entry may have taken this target with it; its Ref is then empty and the entry
        // does nothing.
        if (Entity* o = d.object.get()) destroy_now(*o);
        else if (Component* c = d.component.get()) destroy_component_now(*c);
    }
}

// Ends a component's life but does not free it; that is left to the caller. on_disable() runs only
// if it was live and on_destroy() only if it was awake. Routines and timed calls are ended after
// the hooks, so that those started by a hook end too.
void World::release_component(Component& c) {
    if (c.destroyed_) return;
    if (c.live_) {
        c.live_ = false;
        std::erase(live_by_class_[c.info_], &c);
        c.on_disable();
    }
    if (c.awoken_) c.on_destroy();
    c.destroyed_ = true;
    stop_routines(c);
    cancel_calls(c, std::nullopt);
    for (int l = 0; l < list_count; ++l) {
        if (c.slots_[l] >= 0) {
            // Nulled instead of erased, since run_list() may be walking this very list.
            // end_frame() closes the gap.
            lists_[l][static_cast<size_t>(c.slots_[l])] = nullptr;
            c.slots_[l] = -1;
            lists_dirty_ = true;
        }
    }
    // The start queue may be in the middle of run_starts(), so its entry is nulled as well.
    std::replace(start_queue_.begin(), start_queue_.end(), &c, static_cast<Component*>(nullptr));
}

// Goes over the tree in stages: mark every object, release all components, tell the systems, then
// free. Hooks and systems can thus still reach the other objects of the tree, and tag searches
// already leave them out.
void World::destroy_now(Entity& object) {
    std::vector<Entity*> tree;
    object.collect_children(tree, true);
    for (Entity* o : tree) o->destroy_pending_ = true;
    for (Entity* o : tree) {
        for (auto& c : o->components_) release_component(*c);
    }
    for (Entity* o : tree) {
        for (auto& s : systems_) s->object_destroyed(*this, *o);
    }
    // A template that goes leaves the store's index too, so that its name reads the file afresh.
    if (object.template_ && !object.parent_) {
        std::erase_if(template_by_name_,
                      [&](const auto& entry) { return entry.second == &object; });
        template_files_.erase(&object);
    }
    // Whichever list holds the object's unique_ptr. Erasing it there frees the object with its
    // children, so nothing may touch it afterwards.
    auto& list =
        object.parent_ ? object.parent_->children_ : (object.template_ ? templates_ : roots_);
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) list.erase(it);
}

void World::destroy_component_now(Component& component) {
    // Fetched first, as the component is no longer there once its entry is erased.
    Entity& owner = component.entity();
    release_component(component);
    auto& list = owner.components_;
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; });
    if (it != list.end()) list.erase(it);
}

// ---- activation ---------------------------------------------------------------------------

void World::component_added(Component& c) {
    const ClassInfo& info = *c.info_;
    if (c.owner_->template_) return;
    const bool wants[list_count] = {info.has_update, info.has_late_update, info.has_fixed_update,
                                    info.has_presentation_update};
    for (int l = 0; l < list_count; ++l) {
        if (!wants[l]) continue;
        c.slots_[l] = static_cast<int>(lists_[l].size());
        lists_[l].push_back(&c);
    }
    if (!staging_) refresh_component(c);
}

void World::refresh_activation(Entity& object) {
    if (staging_ || object.template_) return;
    set_activation(object, object.parent_ ? object.parent_->active_in_hierarchy_ : true);
}

// Passes the active state down the tree, waking or putting to sleep each component. It goes on
// even when the object's own state is unchanged, since components may still have to wake;
// refresh_component() does nothing for one that is already right.
void World::set_activation(Entity& object, bool parent_active) {
    if (object.template_) return;
    bool active = parent_active && object.active_self_;
    bool changed = active != object.active_in_hierarchy_;
    object.active_in_hierarchy_ = active;
    // Any hook called below may destroy this object at once; the Ref shows that, and the walk then
    // stops before touching it.
    Ref<Entity> self(&object);
    // Walk by index: handlers of on_enable may add components or children.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        // Routines end when the object goes inactive. Disabling just the component leaves them
        // running.
        if (!active && changed) stop_routines(c);
        refresh_component(c);
        if (!self) return;
    }
    for (size_t i = 0; i < object.children_.size(); ++i) {
        // Reads the field again instead of the local value, because a hook may have switched the
        // object in the meantime.
        set_activation(*object.children_[i], object.active_in_hierarchy_);
        if (!self) return;
    }
}

// Brings a component in line with its object. awake() runs once, the first time the object is
// active, even if the component is disabled. Being live needs both the object active and the
// component enabled.
void World::refresh_component(Component& c) {
    if (c.destroyed_ || c.owner_->template_ || staging_) return;
    if (c.owner_->active_in_hierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        c.awake();
        if (c.destroyed_) return;
    }
    // Worked out after awake(), which may have changed either condition.
    bool live = c.enabled_ && c.owner_->active_in_hierarchy_;
    if (live == c.live_) return;
    // Set before the hooks, so that a nested call finds the state already right and does not
    // repeat them.
    c.live_ = live;
    auto& same_class = live_by_class_[c.info_];
    if (live) same_class.push_back(&c);
    else std::erase(same_class, &c);
    if (live) {
        c.on_enable();
        // start() is only queued here and runs in run_starts(). The flag keeps a component that is
        // toggled several times in a frame from being queued twice.
        if (!c.started_ && !c.start_queued_) {
            c.start_queued_ = true;
            start_queue_.push_back(&c);
        }
    } else {
        c.on_disable();
    }
}

// ---- finding ------------------------------------------------------------------------------

static void walk(const std::vector<std::unique_ptr<Entity>>& list,
                 const std::function<bool(Entity&)>& visit) {
    // An explicit stack keeps deep trees off the call stack. Pushing in reverse gives tree order:
    // for roots A (children B, C) and D the visits are A, B, C, D. Since it holds plain pointers,
    // the visitor must not remove objects.
    std::vector<Entity*> stack;
    for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        Entity* o = stack.back();
        stack.pop_back();
        if (!visit(*o)) return;
        const auto& children = o->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
}

Entity* World::first_tagged(std::string_view tag) const {
    Entity* found = nullptr;
    walk(roots_, [&](Entity& o) {
        if (o.active_in_tree() && !o.destroy_pending() && o.tag() == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<Entity*> World::all_tagged(std::string_view tag) const {
    std::vector<Entity*> out;
    walk(roots_, [&](Entity& o) {
        if (o.active_in_tree() && !o.destroy_pending() && o.tag() == tag) out.push_back(&o);
        return true;
    });
    return out;
}

// A '/' anywhere makes it a path lookup, otherwise the first active object of that name in tree
// order is taken. Both give null for an inactive object.
Entity* World::find(std::string_view name_or_path) const {
    if (name_or_path.find('/') != std::string_view::npos) {
        Entity* o = find_path(name_or_path);
        return o && o->active_in_tree() ? o : nullptr;
    }
    Entity* found = nullptr;
    walk(roots_, [&](Entity& o) {
        if (o.active_in_tree() && o.name() == name_or_path) found = &o;
        return found == nullptr;
    });
    return found;
}

Entity* World::find_path(std::string_view path) const { return find_path_in(roots_, path); }

// Returns the stored template, or reads its file on first use. A bad name is logged and gives
// null, while a cycle, too deep a chain or a broken file throws. A cycle is reported with its way,
// such as "A -> B -> A".
Entity* World::template_named(const std::string& name) {
    auto it = template_by_name_.find(name);
    if (it != template_by_name_.end()) return it->second;
    if (!valid_resource_name(name)) {
        log_.error("bad template name \"" + name + "\"");
        return nullptr;
    }
    // Templates load the templates they use as they go: a name already on the way is a cycle,
    // and a long chain is refused before it runs the loader's recursion deep.
    std::string chain;
    for (const std::string& t : templates_loading_) chain += t + " -> ";
    chain += name;
    if (std::find(templates_loading_.begin(), templates_loading_.end(), name) !=
        templates_loading_.end())
        throw SceneError("template cycle: " + chain);
    // The names already loading are counted without this one, so 16 may be under way and a
    // seventeenth is refused.
    if (templates_loading_.size() >= static_cast<size_t>(max_template_nesting))
        throw SceneError("templates nested deeper than " + std::to_string(max_template_nesting) +
                         ": " + chain);
    templates_loading_.push_back(name);
    try {
        std::filesystem::path file =
            content_file(std::filesystem::path("templates") / (name + ".json"));
        Entity* root = load_template_file(*this, file);
        templates_loading_.pop_back();
        // Stored only after a complete load, so a failed template is read again the next time it
        // is asked for.
        template_by_name_[name] = root;
        template_files_[root] = file.string();
        return root;
    } catch (...) {
        templates_loading_.pop_back();
        throw;
    }
}

// ---- handlers, timed calls and routines ---------------------------------------------------

bool World::call_handler(Component& component, std::string_view handler, const Value& arg) {
    const HandlerInfo* h = component.class_info().find_handler(handler);
    if (!h) return false;
    std::string why;
    if (!h->call(component, arg, why)) {
        log_.error("handler " + component.class_name() + "." + std::string(handler) + " on \"" +
                   component.entity().path() + "\" " + why);
        return false;
    }
    return true;
}

// The handler name is checked now, so that a wrong one is reported where it was scheduled. Due
// times use scaled time, and a negative delay counts as none. A repeat below 0 means a single
// call.
void World::schedule_call(Component& owner, std::string_view handler, float delay, float repeat) {
    const HandlerInfo* h = owner.class_info().find_handler(handler);
    if (!h) {
        log_.error("timed call \"" + std::string(handler) + "\": " + owner.class_name() +
                   " has no such handler (on \"" + owner.entity().path() + "\")");
        return;
    }
    auto call = std::make_unique<TimedCall>();
    call->owner = &owner;
    call->owner_raw = &owner;
    call->handler = std::string(handler);
    call->due = clock_.time + std::max(delay, 0.0f);
    call->repeat = repeat;
    call->sequence = call_sequence_++;
    calls_.push_back(std::move(call));
}

// Only marks the calls, because run_timed_calls() may be holding pointers to them; it also erases
// them. Without a handler name every call of the owner is cancelled.
void World::cancel_calls(Component& owner, std::optional<std::string_view> handler) {
    for (auto& c : calls_) {
        if (c->owner_raw == &owner && (!handler || c->handler == *handler)) c->cancelled = true;
    }
}

bool World::call_pending(const Component& owner, std::string_view handler) const {
    for (const auto& c : calls_) {
        // The Ref is tested as well, since a new component may sit at the address of one that is
        // gone.
        if (!c->cancelled && c->owner_raw == &owner && c->handler == handler && c->owner)
            return true;
    }
    return false;
}

// Picks the due calls first and runs them by due time. Calls that handlers schedule meanwhile wait
// for the next frame, even with no delay. The pointers stay good while calls_ grows, because each
// call is allocated on its own.
void World::run_timed_calls() {
    std::vector<TimedCall*> due;
    for (auto& c : calls_) {
        if (!c->cancelled && c->owner && c->due <= clock_.time + 1e-9) due.push_back(c.get());
    }
    std::sort(due.begin(), due.end(), [](const TimedCall* a, const TimedCall* b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    for (TimedCall* c : due) {
        Component* owner = c->owner.get();
        // A handler earlier in this pass may have cancelled the call or destroyed its owner.
        if (c->cancelled || !owner) continue;
        // The entry is updated before the handler runs, so the handler can cancel or reschedule
        // itself. A repeat counts from the last due time, not from now, so it does not drift: due
        // at 10.1 with a repeat of 0.1 and run at 10.35, it is next due at 10.2 and catches up one
        // call a frame.
        if (c->repeat < 0) {
            c->cancelled = true;
        } else {
            // A repeat rate of 0 runs once a frame.
            c->due = c->repeat > 0 ? c->due + c->repeat : clock_.time + 1e-6;
        }
        call_handler(*owner, c->handler, {});
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                                [](auto& c) { return c->cancelled || !c->owner; }),
                 calls_.end());
}

// Takes over the routine's frame and runs it up to its first wait before returning. If the owner
// is inactive or destroyed the frame is destroyed here, and the caller gets an empty handle.
RoutineHandle World::start_routine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner.entity().active_in_tree() || owner.destroyed_) {
        log_.error("routine not started: \"" + owner.entity().path() + "\" is inactive");
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = &owner;
    entry->owner_raw = &owner;
    entry->handle = h;
    // Stays valid if the routine starts others and routines_ grows, because the entry itself does
    // not move.
    RoutineEntry& e = *entry;
    routines_.push_back(std::move(entry));
    RoutineHandle handle{e.running};
    resume(e);
    return handle;
}

// Runs the routine to its next wait or its end. The executing flag tells stop_routines() not to
// destroy a frame that is still running, as when a routine destroys its own object.
void World::resume(RoutineEntry& e) {
    e.executing = true;
    e.handle.resume();
    e.executing = false;
    auto& promise = e.handle.promise();
    // A routine cancelled while running ends here even if it has more to do. An exception it let
    // out is logged and goes no further.
    if (e.handle.done() || e.cancelled) {
        if (promise.error) {
            try {
                std::rethrow_exception(promise.error);
            } catch (const std::exception& ex) {
                log_.error(std::string("routine failed: ") + ex.what());
            } catch (...) {
                log_.error("routine failed");
            }
        }
        e.handle.destroy();
        e.handle = nullptr;
        e.dead = true;
        *e.running = false;
        return;
    }
    e.wait = std::move(promise.wait);
    // Seconds are turned into a due time on the clock the wait names: 0.5 scaled seconds at time
    // 10 are due at 10.5. Scaled waits stand still at a time scale of 0, real ones do not.
    e.suspended_frame = clock_.frame_count;
    if (e.wait.kind == Wait::Kind::scaled_seconds) e.due = clock_.time + e.wait.seconds;
    if (e.wait.kind == Wait::Kind::real_seconds) e.due = clock_.unscaled_time + e.wait.seconds;
}

void World::stop_routines(Component& owner) {
    for (auto& e : routines_) {
        if (e->dead || e->owner_raw != &owner) continue;
        // Its frame is on the call stack right now, so destroying it is left to resume().
        if (e->executing) {
            e->cancelled = true;
            continue;
        }
        e->handle.destroy();
        e->handle = nullptr;
        e->dead = true;
        *e->running = false;
    }
}

size_t World::routine_count() const {
    return static_cast<size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& e) { return !e->dead; }));
}

// Resumes the routines whose wait is over. Those started during the pass lie beyond the count and
// have already run their first part. Dead entries are erased only after the loop, so the indices
// hold.
void World::run_routines() {
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.dead) continue;
        if (!e.owner) {
            e.handle.destroy();
            e.handle = nullptr;
            e.dead = true;
            *e.running = false;
            continue;
        }
        // A routine that was started or resumed this frame, for example from an update, goes on in
        // the next frame at the earliest.
        if (clock_.frame_count <= e.suspended_frame) continue;
        bool due = false;
        switch (e.wait.kind) {
            case Wait::Kind::frame: due = true; break;
            case Wait::Kind::scaled_seconds: due = clock_.time + 1e-6 >= e.due; break;
            case Wait::Kind::real_seconds: due = clock_.unscaled_time + 1e-6 >= e.due; break;
            // A wait without a condition counts as met.
            case Wait::Kind::until: due = !e.wait.condition || e.wait.condition(); break;
        }
        if (due) resume(e);
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](auto& e) { return e->dead; }),
        routines_.end());
}

// ---- scenes -------------------------------------------------------------------------------

int World::active_scene_index() const {
    // Gives -1 for a scene that is not in the build list, which load_scene() by name allows.
    auto it = std::find(build_list_.begin(), build_list_.end(), active_scene_);
    return it == build_list_.end() ? -1 : static_cast<int>(it - build_list_.begin());
}

bool World::valid_scene(const std::string& name) const {
    if (!valid_resource_name(name)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(scene_file(name), ec);
}

// True means the request was accepted. The switch itself comes in a later step of end_frame() and
// can still fail.
bool World::load_scene(const std::string& name) { return load_scene_async(name) != nullptr; }

bool World::load_scene(int build_index) { return load_scene_async(build_index) != nullptr; }

std::shared_ptr<AsyncOperation> World::load_scene_async(int build_index) {
    if (build_index < 0 || static_cast<size_t>(build_index) >= build_list_.size()) {
        log_.error("no scene at build list position " + std::to_string(build_index));
        return nullptr;
    }
    return load_scene_async(build_list_[static_cast<size_t>(build_index)]);
}

std::shared_ptr<AsyncOperation> World::load_scene_async(const std::string& name) {
    if (!valid_scene(name)) {
        // Names the file looked for, when the name could be one.
        std::string where;
        if (valid_resource_name(name)) where = ": no file " + scene_file(name).string();
        log_.error("unknown scene \"" + name + "\"" + where);
        return nullptr;
    }
    // Only one request is kept. The one replaced is marked done and failed, so that nobody goes on
    // waiting for it.
    if (scene_request_) {
        scene_request_->operation->done = true;
        scene_request_->operation->failed = true;
    }
    auto op = std::make_shared<AsyncOperation>();
    // The worker only reads and parses; every failure comes back as a message, never as an
    // exception on its thread. Building the objects waits for the main thread.
    auto parse = [file = scene_file(name)]() -> ParsedScene {
        try {
            return {read_json_file(file), {}};
        } catch (const std::exception& e) {
            return {Json(), e.what()};
        }
    };
    std::future<ParsedScene> parsed;
    try {
        parsed = std::async(std::launch::async, parse);
    } catch (const std::system_error&) {
        // No thread to be had: the parse runs at the hand-over instead.
        parsed = std::async(std::launch::deferred, parse);
    }
    // Replacing an earlier request drops its future, and a future from std::async waits in that
    // case until its parse is finished.
    scene_request_ = SceneRequest{name, op, std::move(parsed)};
    return op;
}

void World::reload_scene() {
    if (!active_scene_.empty()) load_scene(active_scene_);
}

// Takes at least two frame ends: the first shows a progress of 0.9, a later one switches.
// switch_when_ready lets the holder of the operation keep the switch back for longer.
void World::switch_scene_if_requested() {
    if (!scene_request_) return;
    SceneRequest& request = *scene_request_;
    // A background load shows its progress for a frame before the switch.
    if (!request.progress_shown) {
        request.progress_shown = true;
        request.operation->progress = 0.9f;
        return;
    }
    if (!request.operation->switch_when_ready) return;
    // Taken out before loading, so that a scene requested by a waking object becomes a new request
    // and is not wiped out. The reference above must not be used after the reset.
    SceneRequest done = std::move(request);
    scene_request_.reset();
    try {
        // Waits here if the parse is not finished; a deferred parse runs at this point.
        ParsedScene parsed = done.parsed.get();
        if (!parsed.error.empty()) throw SceneError(parsed.error);
        load_scene_json_now(parsed.data, scene_file(done.name), done.name);
        done.operation->progress = 1.0f;
    } catch (const SceneError& e) {
        log_.error(e.what());
        done.operation->failed = true;
    }
    // Set on failure as well, so the failed flag is what tells the two outcomes apart.
    done.operation->done = true;
}

// Takes Refs because destroying one root may run hooks that destroy another. Queued destroys whose
// target went with the scene are then dropped.
void World::unload_scene_objects(const std::vector<Ref<Entity>>& doomed) {
    for (auto& r : doomed) {
        if (Entity* o = r.get()) destroy_now(*o);
    }
    destroys_.erase(std::remove_if(destroys_.begin(), destroys_.end(),
                                   [](auto& d) { return !d.object && !d.component; }),
                    destroys_.end());
}

std::filesystem::path World::scene_file(const std::string& name) const {
    return content_file(std::filesystem::path("scenes") / (name + ".json"));
}

void World::load_scene_now(const std::string& name) {
    if (!valid_resource_name(name)) throw SceneError("bad scene name \"" + name + "\"");
    load_scene_file_now(scene_file(name), name);
}

void World::load_scene_file_now(const std::filesystem::path& file, const std::string& scene_name) {
    load_scene_json_now(read_json_file(file), file, scene_name);
}

void World::load_scene_json_now(const Json& data, const std::filesystem::path& source,
                                const std::string& scene_name) {
    // The new scene is built before the old one goes, so that a broken file leaves the scene in
    // play as it was; the old objects are removed just before the new ones wake up.
    std::vector<Ref<Entity>> old_roots;
    // Collected before the new scene is built, since its objects join roots_ too. Persistent roots
    // are left out and so live on.
    for (auto& r : roots_) {
        if (!r->persistent_) old_roots.emplace_back(r.get());
    }
    // If building throws, the callback has not run, and the old objects and scene name are
    // untouched. The name is set in it so that waking objects already see the new scene as the
    // active one.
    instantiate_scene_json(*this, data, source, [&] {
        unload_scene_objects(old_roots);
        active_scene_ = scene_name;
    });
    // Comes after the new objects have woken, as instantiate_scene_json() activates them before it
    // returns.
    for (auto& s : systems_) s->scene_loaded(*this);
    prefs_.checkpoint();
}

}  // namespace engine
