// Particle emitters: simulated in the presentation step headless too, their budget and rate cut
// by the quality level, emission stopping while live particles run out, and the same particles
// in every run.
#include <gtest/gtest.h>

#include "platform/render/particle_emitter.h"
#include "platform/render/render_scene.h"
#include "support/test_world.h"

namespace {

using engine::ParticleEmitter;

ParticleEmitter* emitter(engine::World& world) {
    // Added in code the emitter wakes up at once and plays on awake: stop it for a clean start.
    auto* e = world.create_object("Smoke")->add_component<ParticleEmitter>();
    e->stop();
    e->clear();
    e->rate = 600;
    e->max_particles = 100;
    e->lifetime = 0.5f;
    return e;
}

TEST(Particles, QualityLevelCutsTheBudget) {
    struct Case {
        int quality;
        size_t budget;
    };
    for (Case c : {Case{0, 25}, Case{2, 60}, Case{4, 100}, Case{5, 100}}) {
        SCOPED_TRACE(c.quality);
        auto world = testing_support::quiet_world();
        world->set_quality_level(c.quality);
        ParticleEmitter* e = emitter(*world);
        e->play();
        world->step_frames(20);
        EXPECT_EQ(e->particles().size(), c.budget);
    }
}

TEST(Particles, StoppedEmittersRunOutAndBurstsComeAtOnce) {
    auto world = testing_support::quiet_world();
    world->set_quality_level(5);
    ParticleEmitter* e = emitter(*world);
    e->rate = 0;
    e->burst = 30;
    world->step();
    e->play();
    EXPECT_EQ(e->particles().size(), 30u);
    e->stop();
    world->step_frames(10);  // a sixth of a second: all still alive
    EXPECT_EQ(e->particles().size(), 30u);
    EXPECT_TRUE(e->is_alive());
    world->step_frames(30);
    EXPECT_TRUE(e->particles().empty());
    EXPECT_FALSE(e->is_alive());
}

TEST(Particles, ParticlesMoveAlongTheEmittersForwardAndFall) {
    auto world = testing_support::quiet_world();
    world->set_quality_level(5);
    ParticleEmitter* e = emitter(*world);
    e->spread = 0;
    e->speed = 6;
    e->gravity = 10;
    e->entity().set_euler_angles({0, 90, 0});  // forward is +X
    world->step();
    e->emit(1);
    world->step_frames(6, 0.05f);
    ASSERT_EQ(e->particles().size(), 1u);
    engine::Vec3 p = e->particles()[0].position;
    EXPECT_NEAR(p.x, 6 * 0.3f, 0.05f);
    EXPECT_LT(p.y, -0.2f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
}

TEST(Particles, SameSceneSameParticles) {
    std::vector<float> xs[2];
    for (auto& out : xs) {
        auto world = testing_support::quiet_world();
        world->set_quality_level(5);
        ParticleEmitter* e = emitter(*world);
        e->play();
        world->step_frames(5);
        for (const auto& p : e->particles()) out.push_back(p.position.x);
    }
    ASSERT_FALSE(xs[0].empty());
    EXPECT_EQ(xs[0], xs[1]);
}

TEST(Particles, CamerasGetFacingQuadsOfLiveParticles) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("render_fixture");
    world->set_quality_level(5);
    auto* scene = world->system<engine::RenderScene>();
    scene->set_collect_draw_lists(true);
    ParticleEmitter* e = emitter(*world);
    e->entity().set_position({0, 1, 5});
    world->step();
    e->emit(7);
    world->step();
    ASSERT_EQ(scene->frame().views.size(), 1u);
    EXPECT_EQ(scene->frame().views[0].particles.size(), 7u);
}

}  // namespace
