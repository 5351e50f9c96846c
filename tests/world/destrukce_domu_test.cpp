// Destructible buildings through the real loop: life taken by halves of whole-number hits, the
// shake and its return to rest, the collapse that sinks a building by its own height, the bursts
// around its footprint, the dust cloud and the score it leaves in the store.
#include "world/destrukce_domu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "enemies/player_stats.h"
#include "menus/pref_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using world::Destrukce_domu;
using State = Destrukce_domu::State;

constexpr float frame_time = 1.0f / 60.0f;
constexpr const char* burst_name = "ExplosionDefault_Prefab";
constexpr const char* dust_name = "BuildingDestructionEmitter_Prefab";

struct Size {
    float x, y, z;
};

// A building of one box mesh (its foot on the building's origin), a collider, an audio source
// and one long hit sound, so every hit sound played stays on the source's list.
class BuildingTest : public ::testing::Test {
protected:
    void SetUp() override { world = testing_support::quiet_world(); }

    Destrukce_domu* building(const std::string& name, Vec3 position, Size size = {4, 10, 6},
                             float yaw = 0, int life = 100) {
        if (!world->assets().find<AudioClip>("crack"))
            world->assets().add<AudioClip>("crack").length = 60;
        Entity* o = world->create_object(name);
        o->set_position(position);
        o->set_euler_angles({0, yaw, 0});
        auto* box = o->add_component<BoxCollider>();
        box->center = {0, size.y / 2, 0};
        box->size = {size.x, size.y, size.z};
        Entity* walls = world->create_object("Walls", o);
        walls->set_local_position({0, size.y / 2, 0});
        walls->set_local_scale({size.x, size.y, size.z});
        walls->add_component<MeshRenderer>();
        o->add_component<AudioSource>();
        auto* d = o->add_component<Destrukce_domu>();
        d->zivotnost = life;
        d->zvuky = {world->assets().find<AudioClip>("crack")};
        return d;
    }
    static size_t hit_sounds(const Destrukce_domu* d) {
        return d->entity().find_component<AudioSource>()->one_shots().size();
    }
    void frames(int n) { world->step_frames(n, frame_time); }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / frame_time))); }
    std::vector<Entity*> roots_named(const std::string& name) const {
        std::vector<Entity*> out;
        for (const auto& r : world->roots()) {
            if (r->name() == name && !r->destroy_pending()) out.push_back(r.get());
        }
        return out;
    }
    // Hits and runs frames until the building stands still again or starts to fall.
    void hit_and_settle(Destrukce_domu* d, float damage) {
        d->entity().send_up("Damage", damage);
        for (int i = 0; i < 60 && d->state != State::INACTIVE && d->state != State::DESTROY; ++i)
            frames(1);
    }
    int score() const { return world->prefs().get_int(game::pref::building_score); }

    std::unique_ptr<World> world;
};

TEST_F(BuildingTest, LifeGoesByHalfTheWholeDamageOfEachHit) {
    struct Case {
        const char* name;
        float damage;
        int hits;
        int life_after;
        bool falls;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"four hits of 40 shake it", 40, 4, 20, false},
        {"the fifth hit of 40 fells it", 40, 5, 0, true},
        {"25 takes 12", 25, 1, 88, false},
        {"a fraction is dropped before halving", 25.9f, 1, 88, false},
        {"hits of 1 never fell it", 1, 50, 100, false},
        {"not a number takes nothing", nan, 1, 100, false},
        {"a huge hit fells it without wrapping", 1e30f, 1,
         100 - std::numeric_limits<int>::max() / 2, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Destrukce_domu* d = building(c.name, {x += 30, 0, 0});
        frames(1);
        for (int i = 0; i < c.hits; ++i) {
            EXPECT_FALSE(d->dead) << "hit " << i;
            hit_and_settle(d, c.damage);
        }
        EXPECT_EQ(d->zivotnost, c.life_after);
        EXPECT_EQ(d->dead, c.falls);
        EXPECT_EQ(d->state, c.falls ? State::DESTROY : State::INACTIVE);
    }
}

TEST_F(BuildingTest, HitsOfFortyShakeFourTimesAndTheFifthStartsTheCollapseWithoutAHitSound) {
    Destrukce_domu* d = building("House", {0, 0, 0});
    frames(1);
    const int life_after[] = {80, 60, 40, 20};
    for (int i = 0; i < 4; ++i) {
        d->entity().send_up("Damage", 40.0f);
        EXPECT_EQ(d->zivotnost, life_after[i]);
        EXPECT_EQ(d->state, State::HIT_SHAKE);
        frames(1);
        EXPECT_EQ(d->state, State::SHAKE);
        EXPECT_EQ(hit_sounds(d), static_cast<size_t>(2 * i + 1));
        hit_and_settle(d, 0.0f);  // a hit of nothing shakes it again and takes nothing
        EXPECT_EQ(d->zivotnost, life_after[i]);
    }
    size_t before = hit_sounds(d);
    d->entity().send_up("Damage", 40.0f);
    EXPECT_EQ(d->zivotnost, 0);
    EXPECT_EQ(d->state, State::HIT_DESTROY);
    frames(1);
    EXPECT_TRUE(d->dead);
    EXPECT_EQ(d->state, State::DESTROY);
    frames(30);
    EXPECT_EQ(hit_sounds(d), before);
}

TEST_F(BuildingTest, AShakeMovesItOnlySidewaysAndLeavesItExactlyAtRest) {
    // Under a group that is itself moved and turned, as a level's buildings are.
    Entity* group = world->create_object("Buildings");
    group->set_position({-3, 0.25f, 2});
    group->set_euler_angles({0, 45, 0});
    Vec3 rest{3.25f, 0.5f, -7.75f};
    Destrukce_domu* d = building("House", rest, {4, 10, 6}, 30);
    d->entity().set_parent(group);
    frames(1);
    EXPECT_LT(distance(d->sourcePosition, rest), 1e-5f);
    rest = d->sourcePosition;
    d->entity().send_up("Damage", 10.0f);
    frames(1);
    float start = d->shakeIntensity;
    EXPECT_GE(start, 0.15f);
    EXPECT_LE(start, 0.2f);
    int shaking = 0;
    bool moved = false;
    while (d->state == State::SHAKE && shaking < 100) {
        frames(1);
        ++shaking;
        Vec3 p = d->entity().position();
        EXPECT_EQ(p.y, rest.y);
        EXPECT_LE(distance(p, rest), 0.2f + 1e-5f);
        moved = moved || distance(p, rest) > 0.01f;
    }
    EXPECT_TRUE(moved);
    // 1.8 s per unit of intensity: 0.27 to 0.36 s.
    EXPECT_NEAR(shaking * frame_time, 1.8f * start, 2 * frame_time);
    EXPECT_EQ(d->state, State::ACTIVE);
    frames(1);
    EXPECT_EQ(d->state, State::INACTIVE);
    EXPECT_EQ(d->entity().position(), rest);
    EXPECT_EQ(d->shakeIntensity, 0.0f);
    // At rest the per-frame step is off again.
    EXPECT_FALSE(d->enabled());
}

TEST_F(BuildingTest, AHitDuringAShakeRestartsItWithAFreshSound) {
    Destrukce_domu* d = building("House", {0, 0, 0});
    frames(1);
    d->entity().send_up("Damage", 10.0f);
    frames(6);
    ASSERT_EQ(d->state, State::SHAKE);
    float worn = d->shakeIntensity;
    d->entity().send_up("Damage", 10.0f);
    frames(1);
    EXPECT_EQ(d->state, State::SHAKE);
    EXPECT_GT(d->shakeIntensity, worn);
    EXPECT_EQ(hit_sounds(d), 2u);
    EXPECT_EQ(d->zivotnost, 90);
}

TEST_F(BuildingTest, IntactBuildingsRunNoPerFrameStepUntilTheFirstHit) {
    std::vector<Destrukce_domu*> row;
    for (int i = 0; i < 5; ++i)
        row.push_back(building("House " + std::to_string(i), {i * 20.0f, 0, 0}));
    frames(1);
    for (Destrukce_domu* d : row) EXPECT_FALSE(d->enabled());
    // A hit reaches a switched-off component and switches it on.
    row[2]->entity().send_up("Damage", 10.0f);
    EXPECT_TRUE(row[2]->enabled());
    frames(120);
    for (Destrukce_domu* d : row) {
        EXPECT_FALSE(d->enabled());
        EXPECT_EQ(d->state, State::INACTIVE);
    }
}

TEST_F(BuildingTest, ATenUnitBuildingSinksForFourSecondsThenGoesAndScores) {
    Destrukce_domu* d = building("House", {5, 0, 5});
    Ref<Entity> house(&d->entity());
    frames(1);
    EXPECT_FLOAT_EQ(d->height, 10);
    d->entity().send_up("Damage", 200.0f);
    frames(2);  // the collapse starts, then the first frame of sinking
    ASSERT_EQ(d->state, State::DESTROY);
    seconds(1);
    EXPECT_NEAR(house->position().y, -2.5f, 2.5f * 2 * frame_time);
    // The wobble keeps it within 0.3 units of its rest, less as it sinks.
    Vec3 p = house->position();
    EXPECT_LE(std::hypot(p.x - 5, p.z - 5), 0.3f * 0.75f + 0.05f);
    seconds(2.9f);
    ASSERT_TRUE(house);
    EXPECT_FALSE(world->prefs().has_key(game::pref::building_score));
    seconds(0.2f);
    EXPECT_FALSE(house);
    EXPECT_EQ(score(), 400);
}

TEST_F(BuildingTest, TheScoreIsTheLastBuildingsStartingLifeTimesFourNotASum) {
    Destrukce_domu* first = building("First", {0, 0, 0}, {4, 2, 4}, 0, 100);
    Destrukce_domu* second = building("Second", {30, 0, 0}, {4, 2, 4}, 0, 60);
    frames(1);
    hit_and_settle(first, 300);
    seconds(1.5f);
    EXPECT_EQ(score(), 400);
    // Hits on the way down change nothing.
    hit_and_settle(second, 40);
    EXPECT_EQ(second->zivotnost, 40);
    hit_and_settle(second, 100);
    seconds(1.5f);
    EXPECT_EQ(score(), 240);
    EXPECT_EQ(world->prefs().get_int(game::pref::building_score), 240);
}

TEST_F(BuildingTest, HitsAfterTheCollapseStartedAreIgnored) {
    Destrukce_domu* d = building("House", {0, 0, 0});
    frames(1);
    d->entity().send_up("Damage", 250.0f);
    frames(2);
    ASSERT_TRUE(d->dead);
    int life = d->zivotnost;
    for (int i = 0; i < 10; ++i) {
        d->entity().send_up("Damage", 40.0f);
        frames(1);
        EXPECT_EQ(d->state, State::DESTROY);
    }
    EXPECT_EQ(d->zivotnost, life);
    EXPECT_EQ(hit_sounds(d), 0u);
}

TEST_F(BuildingTest, KillFromOutsideScoresOnceAndRemovesTheBuilding) {
    Destrukce_domu* d = building("House", {0, 0, 0}, {4, 10, 6}, 0, 70);
    Ref<Entity> house(&d->entity());
    frames(1);
    d->entity().send_up("Damage", 200.0f);
    frames(10);
    d->Kill();
    d->Kill();
    frames(1);
    EXPECT_FALSE(house);
    EXPECT_EQ(score(), 280);
}

TEST_F(BuildingTest, ABuildingWithoutAMeshWarnsOnceAndCollapsesAsAOneUnitBlock) {
    Entity* o = world->create_object("Shed");
    o->set_position({0, 2, 0});
    o->add_component<BoxCollider>();
    auto* d = o->add_component<Destrukce_domu>();
    Ref<Entity> shed(o);
    frames(1);
    EXPECT_EQ(world->log().count(LogLevel::warning), 1u);
    EXPECT_TRUE(world->log().contains("\"Shed\": no mesh under the building"));
    EXPECT_FLOAT_EQ(d->height, 1);
    EXPECT_EQ(d->sourcePosition, (Vec3{0, 2, 0}));
    // It shakes around where it stands, not around the world's origin.
    d->entity().send_up("Damage", 10.0f);
    frames(2);
    EXPECT_LE(distance(o->position(), {0, 2, 0}), 0.2f + 1e-5f);
    d->entity().send_up("Damage", 400.0f);
    seconds(0.6f);
    EXPECT_FALSE(shed);
    EXPECT_EQ(score(), 400);
    EXPECT_EQ(world->log().count(LogLevel::warning), 1u);
}

// The building's box covers every drawn part, in its own axes: the shipped small house's walls
// are 8 by 6, and its two roof slopes, tilted 45 degrees, overhang them and top out above 8 units,
// whichever way the house is turned.
TEST_F(BuildingTest, BoundsCoverEveryPartOfAManyPartBuildingInItsOwnAxes) {
    Entity* tmpl = world->template_named("building_small");
    ASSERT_NE(tmpl, nullptr);
    Entity* house = world->copy_object(*tmpl, {10, 0, 10}, Quat::euler(0, 90, 0));
    frames(1);
    auto* d = house->find_component<Destrukce_domu>();
    ASSERT_NE(d, nullptr);
    // A slope 4.743 by 0.2, tilted 45 degrees about x, centred 1.747 out and 6.394 up.
    float reach = (4.743f / 2 + 0.1f) * std::sqrt(0.5f);
    EXPECT_NEAR(d->bounds.size().x, 8.6f, 0.01f);
    EXPECT_NEAR(d->bounds.size().z, 2 * (1.747f + reach), 0.01f);
    EXPECT_NEAR(d->bounds.min.y, 0, 0.01f);
    EXPECT_NEAR(d->height, 6.394f + reach, 0.01f);
    EXPECT_NEAR(d->bounds.center().x, 0, 0.01f);
    EXPECT_NEAR(d->bounds.center().z, 0, 0.01f);
}

TEST_F(BuildingTest, BurstsFlashEveryFifthFrameJustOutsideTheFootprintAndLastHalfASecond) {
    // Turned by 30 degrees, 4 by 6 across and 10 tall: the bursts lie on a 9 by 11 rectangle.
    Destrukce_domu* d = building("House", {10, 0.5f, -4}, {4, 10, 6}, 30);
    Entity& house = d->entity();
    frames(1);
    house.send_up("Damage", 500.0f);
    frames(1);
    ASSERT_TRUE(d->vybuch);
    // The burst template stays off under the building; only its copies go off.
    EXPECT_FALSE(d->vybuch->active_self());
    EXPECT_EQ(d->vybuch->parent(), &house);
    struct Seen {
        Ref<Entity> burst;
        double born;
        double gone = -1;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 150; ++i) {
        // A burst is placed before the building sinks in its frame.
        float foot_before = house.position().y;
        frames(1);
        for (Seen& s : seen) {
            if (!s.burst && s.gone < 0) s.gone = world->time();
        }
        std::vector<Entity*> fresh = roots_named(burst_name);
        ASSERT_LE(fresh.size(), 1u);
        if (fresh.empty()) continue;
        Entity* b = fresh[0];
        EXPECT_EQ(world->frame_count() % 5, 0) << "frame " << world->frame_count();
        EXPECT_TRUE(b->active_self());
        EXPECT_EQ(d->bod2.get(), b);
        // On the rectangle's edge, in the building's own axes.
        Vec3 local = house.rotation().inverse() * (b->position() - house.position());
        bool on_x_edge =
            std::abs(std::abs(local.x) - 4.5f) < 1e-3f && std::abs(local.z) <= 5.5f + 1e-3f;
        bool on_z_edge =
            std::abs(std::abs(local.z) - 5.5f) < 1e-3f && std::abs(local.x) <= 4.5f + 1e-3f;
        EXPECT_TRUE(on_x_edge || on_z_edge) << local.x << " " << local.z;
        // At a whole height above the building's foot as it was then, from the depth it has sunk
        // up to its top.
        float up = b->position().y - foot_before;
        float sunk = 0.5f - foot_before;
        EXPECT_NEAR(up, std::round(up), 1e-3f);
        EXPECT_GE(up, std::floor(sunk) - 1e-3f);
        EXPECT_LT(up, 10);
        EXPECT_NEAR(angle_between(b->forward(), house.forward()), 0, 0.1f);
        b->set_name("seen burst");
        seen.push_back({Ref<Entity>(b), world->time()});
    }
    // Every fifth frame for 2.5 s.
    EXPECT_GE(seen.size(), 29u);
    for (const Seen& s : seen) {
        if (s.gone < 0) continue;
        EXPECT_NEAR(s.gone - s.born, 0.5, 1.5 * frame_time);
    }
}

TEST_F(BuildingTest, TheDustCloudCoversTheFootprintAndFadesOutAfterTheBuildingIsGone) {
    Destrukce_domu* d = building("House", {10, 0, -4}, {4, 2, 6}, 30);
    Ref<Entity> house(&d->entity());
    frames(1);
    house->send_up("Damage", 500.0f);
    frames(1);
    Ref<Entity> dust = d->destructionEmitter;
    ASSERT_TRUE(dust);
    EXPECT_EQ(dust->name(), dust_name);
    EXPECT_LT(distance(dust->position(), {10, 0, -4}), 1e-4f);
    EXPECT_NEAR(angle_between(dust->forward(), house->forward()), 0, 0.1f);
    Vec3 scale = dust->local_scale();
    EXPECT_NEAR(scale.x, 4.05f, 1e-4f);
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_NEAR(scale.z, 6.05f, 1e-4f);
    std::vector<ParticleEmitter*> emitters = dust->find_all_in_children<ParticleEmitter>();
    ASSERT_GE(emitters.size(), 3u);
    // The cloud's emitters spread over the footprint with the scale.
    float widest = 0;
    for (ParticleEmitter* e : emitters) {
        EXPECT_TRUE(e->is_emitting());
        EXPECT_GT(e->entity().forward().y, 0.99f) << "dust and fire rise";
        widest = std::max(
            widest,
            std::abs(
                (house->rotation().inverse() * (e->entity().position() - dust->position())).z));
    }
    EXPECT_NEAR(widest, 6.05f / 2, 0.01f);
    while (house) frames(1);
    double gone = world->time();
    ASSERT_TRUE(dust);
    for (ParticleEmitter* e : emitters) EXPECT_FALSE(e->is_emitting());
    while (dust) frames(1);
    EXPECT_NEAR(world->time() - gone, 1.2, 1.5 * frame_time);
}

TEST_F(BuildingTest, TheBurstsAroundACollapseHurtNobody) {
    Destrukce_domu* d = building("House", {0, 0, 0}, {4, 6, 6});
    Entity* bystander = world->create_object("Bystander");
    bystander->set_position({4.5f, 1, 0});
    bystander->add_component<BoxCollider>();
    auto* stats = bystander->add_component<enemies::PlayerStats>();
    Destrukce_domu* neighbour = building("Neighbour", {9, 0, 0}, {4, 6, 6});
    frames(1);
    float health = stats->health;
    d->entity().send_up("Damage", 500.0f);
    seconds(3);
    EXPECT_EQ(stats->health, health);
    EXPECT_EQ(neighbour->zivotnost, 100);
    EXPECT_EQ(neighbour->state, State::INACTIVE);
}

TEST_F(BuildingTest, FrozenTimeHoldsACollapseStillAndSpawnsNoBursts) {
    Destrukce_domu* d = building("House", {0, 0, 0}, {4, 4, 6});
    Ref<Entity> house(&d->entity());
    frames(1);
    house->send_up("Damage", 500.0f);
    frames(20);
    world->set_time_scale(0);
    frames(2);
    size_t roots = world->roots().size();
    Vec3 held = house->position();
    for (int i = 0; i < 300; ++i) {
        frames(1);
        ASSERT_EQ(world->roots().size(), roots) << "frame " << i;
    }
    EXPECT_EQ(house->position(), held);
    world->set_time_scale(1);
    seconds(2);
    EXPECT_FALSE(house);
    EXPECT_EQ(score(), 400);
}

// A building drawn as one imported model on its root: its box is the model's own, scaled.
TEST_F(BuildingTest, AModelOnTheRootGivesItsOwnBoxScaled) {
    Entity* o = world->create_object("Barn");
    o->set_position({2, 0, 2});
    o->set_local_scale({2, 2, 2});
    auto model = std::make_shared<ModelMesh>();
    model->bounds = {{0, 1.5f, 0}, {2, 1.5f, 3}};  // 4 x 3 x 6, its foot on the origin
    o->add_component<MeshRenderer>()->model_mesh = model;
    auto* d = o->add_component<Destrukce_domu>();
    frames(1);
    EXPECT_NEAR(d->bounds.size().x, 8, 1e-4f);
    EXPECT_NEAR(d->bounds.size().z, 12, 1e-4f);
    EXPECT_NEAR(d->bounds.min.y, 0, 1e-4f);
    EXPECT_NEAR(d->height, 6, 1e-4f);
}

// A world whose resource folders hold no effect templates.
class BuildingWithoutEffectsTest : public BuildingTest {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("sixtyhunts-buildings-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "content" / "resources" / "Prefabs");
        WorldOptions options;
        options.echo_log = false;
        options.content_dir = dir / "content";
        world = app::make_world(options);
    }
    void TearDown() override {
        world.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(BuildingWithoutEffectsTest, AMissingEffectTemplateMakesNoCopyAndTheCollapseGoesOn) {
    Destrukce_domu* d = building("House", {0, 0, 0}, {4, 2, 6});
    Ref<Entity> house(&d->entity());
    frames(1);
    size_t roots = world->roots().size();
    house->send_up("Damage", 500.0f);
    frames(1);
    EXPECT_FALSE(d->vybuch);
    EXPECT_FALSE(d->destructionEmitter);
    EXPECT_EQ(world->roots().size(), roots);
    while (house && world->time() < 5) {
        EXPECT_EQ(world->roots().size(), roots);
        frames(1);
    }
    EXPECT_FALSE(house);
    EXPECT_EQ(score(), 400);
}

}  // namespace
