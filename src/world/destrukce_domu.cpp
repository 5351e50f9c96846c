// The destructible building.
#include "world/destrukce_domu.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "menus/pref_keys.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "player/messages.h"
#include "world/loader.h"
#include "world/whole_damage.h"

namespace world {

using engine::Bounds;
using engine::Entity;
using engine::Vec3;
using State = Destrukce_domu::State;

namespace {

// The effect templates, by their name in the prefab folder; a missing one makes no copy.
constexpr const char* burst_effect = "Effects/ExplosionDefault_Prefab";
constexpr const char* destruction_emitter = "Effects/BuildingDestructionEmitter_Prefab";

// How far outside the footprint the bursts flash, and how long each one lives.
constexpr float burst_margin = 2.5f;
constexpr float burst_lifetime = 0.5f;
constexpr int burst_every_frames = 5;
constexpr float sinking_speed = 2.5f;  // units per second
// The dust cloud stops emitting and is removed this much later, so its particles fade.
constexpr float emitter_fade = 1.2f;
// A shake loses this much intensity per second.
constexpr float shake_fade = 1 / 1.8f;
// Without a mesh a building collapses as a block of this size resting on its origin.
constexpr float default_size = 1.0f;

// The box around every drawn part of the building, in the building's own axes and in world
// units: the building may be many primitives or models, each placed, turned and scaled on its own.
std::optional<Bounds> building_bounds(const Entity& building) {
    std::optional<Bounds> box;
    engine::Quat to_building = building.rotation().inverse();
    Vec3 origin = building.position();
    for (const engine::MeshRenderer* r : building.find_all_in_children<engine::MeshRenderer>()) {
        engine::CullBox local =
            r->model_mesh ? r->model_mesh->bounds : engine::primitive_bounds(r->mesh);
        const Entity& part = r->entity();
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 c{corner & 1 ? local.extents.x : -local.extents.x,
                   corner & 2 ? local.extents.y : -local.extents.y,
                   corner & 4 ? local.extents.z : -local.extents.z};
            Vec3 p = to_building * (part.transform_point(local.center + c) - origin);
            if (!box) box = Bounds{p, p};
            box->min = {std::min(box->min.x, p.x), std::min(box->min.y, p.y),
                        std::min(box->min.z, p.z)};
            box->max = {std::max(box->max.x, p.x), std::max(box->max.y, p.y),
                        std::max(box->max.z, p.z)};
        }
    }
    return box;
}

// A point in the building's axes (world units) as a world point.
Vec3 building_point(const Entity& building, Vec3 local) {
    return building.position() + building.rotation() * local;
}

}  // namespace

void Destrukce_domu::describe(engine::ClassBuilder<Destrukce_domu>& b) {
    b.field("state", &Destrukce_domu::state)
        .own("vybuch", &Destrukce_domu::vybuch)
        .own("bod2", &Destrukce_domu::bod2)
        .own("shakeIntensity", &Destrukce_domu::shakeIntensity)
        .own("bounds", &Destrukce_domu::bounds)
        .own("height", &Destrukce_domu::height)
        .own("shakeVector", &Destrukce_domu::shakeVector)
        .own("sourcePosition", &Destrukce_domu::sourcePosition)
        .own("destructionEmitter", &Destrukce_domu::destructionEmitter)
        .own("dead", &Destrukce_domu::dead)
        .field("zivotnost", &Destrukce_domu::zivotnost)
        .own("Skore", &Destrukce_domu::Skore)
        .field("zvuky", &Destrukce_domu::zvuky)
        .own("audio", &Destrukce_domu::audio)
        .own("cas", &Destrukce_domu::cas)
        .handler(game::message::damage, &Destrukce_domu::receive_damage)
        .handler("Kill", &Destrukce_domu::Kill);
}

void Destrukce_domu::start() {
    Entity& self = entity();
    Skore = zivotnost;
    audio = self.find_component<engine::AudioSource>();
    if (!audio && !zvuky.empty())
        world().log().warning("Destrukce_domu on \"" + self.path() +
                              "\": no AudioSource, its hit sounds (zvuky) stay silent");
    sourcePosition = self.position();
    if (std::optional<Bounds> box = building_bounds(self)) {
        bounds = *box;
    } else {
        world().log().warning("Destrukce_domu on \"" + self.path() +
                              "\": no mesh under the building; it collapses as a " +
                              "1-unit block on its origin");
        bounds = {{-default_size / 2, 0, -default_size / 2},
                  {default_size / 2, default_size, default_size / 2}};
    }
    height = bounds.size().y;
    // Nothing to do per frame until the first hit (unless one came before this start).
    if (state == State::INACTIVE) set_enabled(false);
}

void Destrukce_domu::receive_damage(float amount) { Damage(whole_damage(amount)); }

void Destrukce_domu::Damage(int damage) {
    if (dead) return;
    set_enabled(true);
    zivotnost = engine::saturating_sub(zivotnost, damage / 2);
    state = zivotnost <= 0 ? State::HIT_DESTROY : State::HIT_SHAKE;
}

void Destrukce_domu::update() {
    // Frozen time holds a shake or a collapse still: no jitter on a paused screen, and no bursts
    // piling up while their half-second removal waits for time to run again.
    if (world().delta_time() <= 0) return;
    switch (state) {
        case State::INACTIVE: break;
        case State::ACTIVE: settle(); break;
        case State::HIT_SHAKE: begin_shake(); break;
        case State::SHAKE: shake(); break;
        case State::HIT_DESTROY: begin_collapse(); break;
        case State::DESTROY: collapse(); break;
    }
}

void Destrukce_domu::settle() {
    shakeIntensity = 0;
    entity().set_position(sourcePosition);
    state = State::INACTIVE;
    // At rest again: the per-frame step goes quiet until the next hit.
    set_enabled(false);
}

void Destrukce_domu::begin_shake() {
    shakeIntensity = world().random().range(0.15f, 0.2f);
    play_hit_sound();
    state = State::SHAKE;
}

void Destrukce_domu::shake() {
    shakeVector = world().random().on_unit_sphere() * shakeIntensity;
    shakeVector.y = 0;
    entity().set_position(sourcePosition + shakeVector);
    shakeIntensity = std::max(0.0f, shakeIntensity - world().delta_time() * shake_fade);
    if (shakeIntensity == 0) state = State::ACTIVE;
}

void Destrukce_domu::begin_collapse() {
    engine::World& w = world();
    Entity& self = entity();
    dead = true;
    shakeIntensity = w.random().range(0.25f, 0.35f);
    // The burst template stays switched off under the building: only its copies go off, around
    // the footprint, and it goes with the building.
    if (Entity* blast = Loader::LoadSceneObject(w, burst_effect)) {
        blast->set_active(false);
        blast->set_parent(&self);
        vybuch = blast;
    }
    // The dust cloud's emitters work by rate, not by a burst at start, so nothing is emitted at
    // the template's own place before the cloud is moved onto the footprint.
    if (Entity* dust = Loader::LoadSceneObject(w, destruction_emitter)) {
        Vec3 footprint{bounds.center().x, 0, bounds.center().z};
        dust->set_position_and_rotation(building_point(self, footprint), self.rotation());
        dust->set_local_scale({bounds.size().x + 0.05f, 1, bounds.size().z + 0.05f});
        destructionEmitter = dust;
    }
    state = State::DESTROY;
}

void Destrukce_domu::collapse() {
    engine::World& w = world();
    Entity& self = entity();
    Vec3 p = self.position();
    float sunk = std::max(0.0f, sourcePosition.y - p.y);
    float remaining = height > 0 ? std::max(0.0f, 1 - sunk / height) : 0.0f;
    // The wobble is always 0.3 units long, shrinking as the building goes down.
    Vec3 wobble = w.random().on_unit_sphere() * shakeIntensity;
    wobble.y = 0;
    wobble = wobble.normalized();
    shakeVector = {wobble.x * 0.3f, 0, wobble.z * 0.3f};
    self.set_position(Vec3{sourcePosition.x, p.y, sourcePosition.z} + shakeVector * remaining);
    if (w.frame_count() % burst_every_frames == 0) burst(sunk);
    if (self.position().y > sourcePosition.y - height) {
        self.translate({0, -sinking_speed * w.delta_time(), 0});
    } else {
        Kill();
    }
}

void Destrukce_domu::burst(float sunk) {
    Entity* source = vybuch.get();
    if (!source) return;
    engine::World& w = world();
    engine::Random& random = w.random();
    // A point on the edge of a rectangle `burst_margin` outside the footprint.
    Vec3 half = bounds.extents();
    float ex = half.x + burst_margin, ez = half.z + burst_margin;
    float x, z;
    if (random.value() <= 0.5f) {
        x = random.value() > 0.5f ? ex : -ex;
        z = random.range(-ez, ez);
    } else {
        x = random.range(-ex, ex);
        z = random.value() > 0.5f ? ez : -ez;
    }
    // A whole height between the part already sunk and the top of the building.
    int y = random.range(engine::saturate_to_int(std::floor(sunk)),
                         engine::saturate_to_int(std::floor(height)));
    Entity& self = entity();
    Vec3 local{bounds.center().x + x, bounds.min.y + static_cast<float>(y), bounds.center().z + z};
    Entity* copy = w.copy_object(*source, building_point(self, local), self.rotation());
    copy->set_active(true);
    bod2 = copy;
    w.destroy(copy, burst_lifetime);
}

void Destrukce_domu::Kill() {
    engine::World& w = world();
    Entity& self = entity();
    if (self.destroy_pending()) return;
    if (Entity* dust = destructionEmitter.get()) {
        for (auto* emitter : dust->find_all_in_children<engine::ParticleEmitter>(true))
            emitter->stop();
        w.destroy(dust, emitter_fade);
    }
    w.prefs().set_int(game::pref::building_score, engine::clamp_to_int(int64_t{Skore} * 4));
    w.destroy(&self);
}

void Destrukce_domu::play_hit_sound() {
    if (zvuky.empty() || !audio) return;
    int i = world().random().range(0, static_cast<int>(zvuky.size()));
    audio->play_once(zvuky[static_cast<size_t>(i)], 1.0f);
}

}  // namespace world

namespace engine {

namespace {
constexpr std::array<const char*, 6> state_names = {"INACTIVE", "ACTIVE",      "HIT_SHAKE",
                                                    "SHAKE",    "HIT_DESTROY", "DESTROY"};
}

void FieldCodec<world::Destrukce_domu::State>::read(const Json& j,
                                                    world::Destrukce_domu::State& out,
                                                    FieldReader&) {
    if (j.is_number_integer()) {
        auto n = j.get<int64_t>();
        if (n >= 0 && n < static_cast<int64_t>(state_names.size()))
            return void(out = static_cast<world::Destrukce_domu::State>(n));
    } else if (j.is_string()) {
        for (size_t i = 0; i < state_names.size(); ++i) {
            if (j.get_ref<const std::string&>() == state_names[i])
                return void(out = static_cast<world::Destrukce_domu::State>(i));
        }
    }
    throw FieldError(
        "expected a building state (INACTIVE, ACTIVE, HIT_SHAKE, SHAKE, HIT_DESTROY, "
        "DESTROY or 0 to 5), got " +
        json_kind(j));
}

Json FieldCodec<world::Destrukce_domu::State>::write(const world::Destrukce_domu::State& v) {
    auto i = static_cast<size_t>(v);
    return i < state_names.size() ? Json(state_names[i]) : Json(static_cast<int>(v));
}

void FieldCodec<Bounds>::read(const Json& j, Bounds& out, FieldReader& reader) {
    if (!j.is_object() || !j.contains("min") || !j.contains("max") || j.size() != 2)
        throw FieldError("expected a box {\"min\": [x, y, z], \"max\": [x, y, z]}, got " +
                         json_kind(j));
    Bounds box;
    FieldCodec<Vec3>::read(j.at("min"), box.min, reader);
    FieldCodec<Vec3>::read(j.at("max"), box.max, reader);
    out = box;
}

Json FieldCodec<Bounds>::write(const Bounds& v) {
    return Json{{"min", FieldCodec<Vec3>::write(v.min)}, {"max", FieldCodec<Vec3>::write(v.max)}};
}

}  // namespace engine
