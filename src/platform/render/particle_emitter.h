// Particle emitters (muzzle flashes, smoke, sparks): simulated on the CPU in the presentation
// step, headless too, and drawn as camera-facing quads. The quality level scales their budget.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/object.h"

namespace engine {

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
};

class ParticleEmitter : public Component {
public:
    static constexpr const char* class_label = "ParticleEmitter";
    static void describe(ClassBuilder<ParticleEmitter>& b);

    bool play_on_awake = true;
    bool looping = true;
    float duration = 1;  // seconds of emission when not looping
    float rate = 10;     // particles per second while emitting
    int burst = 0;       // particles emitted at once when play starts
    int max_particles = 100;
    float lifetime = 1;
    float speed = 2;
    float spread = 25;  // half angle of the emission cone around the forward axis, degrees
    float size = 0.2f;
    float end_size = 0.2f;
    Color color{1, 1, 1, 1};
    Color end_color{1, 1, 1, 0};
    float gravity = 0;  // downward acceleration, units per second squared
    int seed = 0;       // 0: derived from the object's name

    void play();
    // Emission stops; live particles run out their lifetime.
    void stop();
    void clear() { particles_.clear(); }
    void emit(int count);
    bool is_emitting() const { return emitting_; }
    bool is_alive() const { return emitting_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // What the current quality level allows.
    int particle_budget() const;

    // Size and colour at a share of a particle's life.
    float size_at(float life_share) const;
    Color color_at(float life_share) const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void presentation_update() override;

private:
    float random01();
    void spawn_one();

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emit_time_ = 0;
    float emit_carry_ = 0;
    uint32_t rng_ = 1;
};

}  // namespace engine
