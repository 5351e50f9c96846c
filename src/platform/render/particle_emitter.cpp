// Particle emission and simulation.
#include "platform/render/particle_emitter.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/render/quality.h"
#include "platform/render/render_scene.h"

namespace engine {

// Emits particles from an entity and moves them on the CPU. play starts emission and may add a
// burst; presentation_update then ages and moves the live particles, removes expired ones and
// turns the rate into whole particles. Both spawn through emit, which holds the number alive to
// the quality level's budget. awake must seed the generator before anything spawns, as spawning
// draws from it.
void ParticleEmitter::describe(ClassBuilder<ParticleEmitter>& b) {
    b.field("play_on_awake", &ParticleEmitter::play_on_awake)
        .field("looping", &ParticleEmitter::looping)
        .field("duration", &ParticleEmitter::duration)
        .field("rate", &ParticleEmitter::rate)
        .range(0, 100000)
        .field("burst", &ParticleEmitter::burst)
        .field("max_particles", &ParticleEmitter::max_particles)
        .range(0, 10000)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("speed", &ParticleEmitter::speed)
        .field("spread", &ParticleEmitter::spread)
        .field("size", &ParticleEmitter::size)
        .field("end_size", &ParticleEmitter::end_size)
        .field("color", &ParticleEmitter::color)
        .field("end_color", &ParticleEmitter::end_color)
        .field("gravity", &ParticleEmitter::gravity)
        .field("seed", &ParticleEmitter::seed)
        .handler("Play", &ParticleEmitter::play)
        .handler("Stop", &ParticleEmitter::stop)
        .handler("Emit", &ParticleEmitter::emit);
}

// An own generator per emitter, so that effects never shift the game's random sequence.
float ParticleEmitter::random01() {
    rng_ = rng_ * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::awake() {
    uint32_t h = seed != 0 ? static_cast<uint32_t>(seed) : 2166136261u;
    // Without a seed the name is hashed, so emitters on objects with the same name draw the same
    // sequence.
    if (seed == 0) {
        for (char c : entity().name()) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    rng_ = h;
}

void ParticleEmitter::on_enable() {
    if (auto* scene = world().system<RenderScene>()) scene->add_emitter(*this);
    // Runs at each enabling, not just the first, so a re-enabled emitter starts over with its
    // burst.
    if (play_on_awake) play();
}

void ParticleEmitter::on_disable() {
    emitting_ = false;
    particles_.clear();
    if (auto* scene = world().system<RenderScene>()) scene->remove_emitter(*this);
}

int ParticleEmitter::particle_budget() const {
    float share = quality_settings(world().quality_level()).particle_share;
    // Rounded up, so that a small emitter keeps at least one particle; the small allowance keeps
    // float error from rounding a whole budget up by one.
    return static_cast<int>(
        std::ceil(static_cast<float>(std::max(max_particles, 0)) * share - 1e-3f));
}

// Restarts the timer and repeats the burst even while already emitting; live particles are kept.
void ParticleEmitter::play() {
    emitting_ = true;
    emit_time_ = 0;
    emit_carry_ = 0;
    if (burst > 0) emit(burst);
}

void ParticleEmitter::stop() { emitting_ = false; }

// The square root spreads directions over the cone instead of crowding them round the axis: a draw
// of 0.25 at spread 25 tilts by 12.5 degrees, not 6.25. Each particle takes two draws, tilt before
// turn, and swapping them changes the effect a seed produces.
void ParticleEmitter::spawn_one() {
    const Entity& o = entity();
    // A direction inside the cone: a random tilt from forward, a random turn around it.
    float tilt = spread * deg_to_rad * std::sqrt(random01());
    float turn = 2 * pi * random01();
    Vec3 local{std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt)};
    Particle p;
    p.position = o.position();
    p.velocity = o.rotation() * local * speed;
    p.lifetime = std::max(lifetime, 0.01f);
    particles_.push_back(p);
}

// Particles beyond the budget are dropped, not queued. Live ones above a lowered budget are left
// to expire.
void ParticleEmitter::emit(int count) {
    int budget = particle_budget();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < budget; ++i) spawn_one();
}

float ParticleEmitter::size_at(float t) const { return size + (end_size - size) * clamp01(t); }

Color ParticleEmitter::color_at(float t) const {
    t = clamp01(t);
    return {color.r + (end_color.r - color.r) * t, color.g + (end_color.g - color.g) * t,
            color.b + (end_color.b - color.b) * t, color.a + (end_color.a - color.a) * t};
}

void ParticleEmitter::presentation_update() {
    float dt = world().clock().delta_time;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, so their places in the budget are free in this same
    // step. New ones first move in the next step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // Only emission ends here; the movement above must still run so that particles left after stop
    // can expire.
    if (!emitting_) return;
    emit_time_ += dt;
    float share = quality_settings(world().quality_level()).particle_share;
    // The fraction carries over between steps: rate 10 at full share and 1/60 s adds about 0.167,
    // so a particle appears roughly every sixth step. Truncating without the carry would emit
    // none.
    emit_carry_ += rate * share * dt;
    int count = static_cast<int>(emit_carry_);
    emit_carry_ -= static_cast<float>(count);
    emit(count);
    if (!looping && emit_time_ >= duration) emitting_ = false;
}

}  // namespace engine
