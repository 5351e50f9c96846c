// Destrukce_domu: a building that shakes around its rest position at every hit and, when its life
// is used up, sinks into the ground inside a dust cloud while bursts flash around its footprint;
// once sunk by its own height it is removed and writes its score to the store.
#pragma once

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/class_info.h"
#include "platform/physics/physics.h"

namespace world {

class Destrukce_domu : public engine::Component {
public:
    static constexpr const char* class_label = "Destrukce_domu";
    static void describe(engine::ClassBuilder<Destrukce_domu>& b);

    enum class State : int {
        INACTIVE = 0,
        ACTIVE = 1,
        HIT_SHAKE = 2,
        SHAKE = 3,
        HIT_DESTROY = 4,
        DESTROY = 5
    };

    State state = State::INACTIVE;
    engine::Ref<engine::Entity> vybuch;              // own
    engine::Ref<engine::Entity> bod2;                // own
    float shakeIntensity = 0;                        // own
    engine::Bounds bounds;                           // own
    float height = 0;                                // own
    engine::Vec3 shakeVector;                        // own
    engine::Vec3 sourcePosition;                     // own
    engine::Ref<engine::Entity> destructionEmitter;  // own
    bool dead = false;                               // own
    int zivotnost = 100;
    int Skore = 100;  // own
    std::vector<const engine::AudioClip*> zvuky;
    engine::Ref<engine::AudioSource> audio;  // own
    float cas = 0;                           // own

    void start() override;
    void update() override;
    // A hit of a whole-number damage: half of it comes off the life.
    void Damage(int damage);
    // Ends the collapse: the dust fades, the score is written, the building goes.
    void Kill();

private:
    void receive_damage(float amount);
    void settle();
    void begin_shake();
    void shake();
    void begin_collapse();
    void collapse();
    void burst(float sunk);
    void play_hit_sound();
};

}  // namespace world

namespace engine {

// The state by name ("SHAKE") or by its number (3).
template <>
struct FieldCodec<world::Destrukce_domu::State> {
    static std::string type_name() { return "building state"; }
    static void read(const Json& j, world::Destrukce_domu::State& out, FieldReader&);
    static Json write(const world::Destrukce_domu::State& v);
    static void copy(const world::Destrukce_domu::State& from, world::Destrukce_domu::State& to,
                     const CopyMap&) {
        to = from;
    }
};

// {"min": [x, y, z], "max": [x, y, z]}
template <>
struct FieldCodec<Bounds> {
    static std::string type_name() { return "box"; }
    static void read(const Json& j, Bounds& out, FieldReader& reader);
    static Json write(const Bounds& v);
    static void copy(const Bounds& from, Bounds& to, const CopyMap&) { to = from; }
};

}  // namespace engine
