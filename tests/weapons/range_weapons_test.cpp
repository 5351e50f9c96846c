// The nine firearms of the test range through the real loop: their content and tuning, the first
// draw from the loadout, shooting a target, the pace of shots and reloads, switching slots and the
// spent cases.
#include <algorithm>
#include <set>
#include <tuple>

#include "player/camera_rotate.h"
#include "player/throw_grenade.h"
#include "weapons/range_weapons_fixture.h"

namespace {

using namespace range_weapons;

TEST(RangeWeapons, TheNineFirearmsAreCompleteAndTunedApart) {
    WeaponRange r;
    ASSERT_EQ(r.selector->Weapons.size(), 23u);
    std::set<std::tuple<float, int, int, float, float>> tunings;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(firearm_names[i]);
        Entity* w = r.weapon(firearm_names[i]);
        // Slots 0 to 2 hold the loadout; the rest of the list keeps every weapon at its index.
        if (firearm_indices[i] > 2) EXPECT_EQ(r.selector->Weapons[firearm_indices[i]].get(), w);
        ASSERT_NE(w, nullptr);
        weapons::genericShooter* g = r.gun(firearm_names[i]);
        ASSERT_NE(g, nullptr);
        auto* anim = w->find_component<engine::Animation>();
        ASSERT_NE(anim, nullptr);
        for (const engine::AnimationClip* c : {g->fireAnim, g->reloadAnim, g->readyAnim, g->hideAnim}) {
            ASSERT_NE(c, nullptr);
            EXPECT_GT(c->length, 0.0f);
            EXPECT_NE(std::find(anim->clips.begin(), anim->clips.end(), c), anim->clips.end()) << c->name;
        }
        // The shot kicks and the reload dips a model below the weapon, not the weapon object that
        // the class itself moves.
        EXPECT_FALSE(g->fireAnim->curves.empty());
        EXPECT_FALSE(g->reloadAnim->curves.empty());
        for (const auto& curve : g->fireAnim->curves) EXPECT_NE(w->find_child(curve.path), nullptr) << curve.path;
        ASSERT_TRUE(g->myAudioSource && g->fireAudioSource);
        EXPECT_NE(g->myAudioSource.get(), g->fireAudioSource.get());
        for (const engine::AudioClip* s : {g->emptySound, g->fireSound, g->readySound, g->reloadSound}) {
            ASSERT_NE(s, nullptr);
            EXPECT_GT(s->length, 0.0f);
        }
        ASSERT_TRUE(g->shell);
        EXPECT_NE(g->shell->find_component<engine::Rigidbody>(), nullptr);
        EXPECT_TRUE(g->shellPos && g->clipShell && g->weaponcamera);
        ASSERT_TRUE(g->muzzle);
        EXPECT_FALSE(g->muzzle->active_self());
        ASSERT_TRUE(g->rayfirer && g->recoilCamera && g->grenadethrower);
        EXPECT_NE(g->rayfirer->find_component<engine::HitscanFirer>(), nullptr);
        EXPECT_NE(g->recoilCamera->find_component<player::camerarotate>(), nullptr);
        EXPECT_NE(g->grenadethrower->find_component<player::throwgrenade>(), nullptr);
        EXPECT_EQ(g->player.get(), r.player);
        EXPECT_EQ(g->currentammo, g->ammoToReload);
        EXPECT_EQ(g->projectilecount > 1, std::string(firearm_names[i]) == "arms@shotgun");
        EXPECT_LT(g->spreadAim, g->spreadNormal);
        EXPECT_LT(g->aimFOV, g->normalFOV);
        // Nothing is drawn before the first switch; the selector draws from the loadout.
        EXPECT_FALSE(w->active_self());
        tunings.insert({g->damage, g->projectilecount, g->ammoToReload, g->fireAnim->length / g->fireAnimSpeed,
                        g->reloadAnim->length});
    }
    EXPECT_EQ(tunings.size(), 9u);
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
    EXPECT_EQ(r.world->log().count(engine::LogLevel::warning), 0u);
}

TEST(RangeWeapons, TheFirstWeaponOfTheLoadoutIsDrawnAfterTwoSeconds) {
    WeaponRange r(0, 2, 4);
    EXPECT_EQ(r.selector->g1.get(), r.weapon("arms@pistol"));
    EXPECT_EQ(r.selector->g2.get(), r.weapon("arms@smg"));
    EXPECT_EQ(r.selector->g3.get(), r.weapon("arms@PDR"));
    r.seconds(1.9f);
    for (const char* name : firearm_names) EXPECT_FALSE(r.weapon(name)->active_self()) << name;
    r.draw_first_slot();
    for (const char* name : firearm_names)
        EXPECT_EQ(r.weapon(name)->active_self(), std::string(name) == "arms@pistol") << name;
    EXPECT_EQ(r.world->find_path("HUD/Ammo")->find_component<engine::Text>()->text, "12 / 48");
    EXPECT_FALSE(r.weapon("arms@pistol")->find_component<engine::Animation>()->is_playing());
}

// Every firearm, drawn from slot 0, fires at the target straight ahead while the trigger is held:
// each shot comes one shot clip (over its speed) after the last, kicks the model, flashes the
// muzzle, and every ray that reaches the target takes the weapon's damage off its health.
TEST(RangeWeapons, HoldingTheTriggerShootsTheTargetAtTheWeaponsPace) {
    for (const char* name : firearm_names) {
        SCOPED_TRACE(name);
        WeaponRange r(weapon_index(name), 2, 4);
        r.draw_first_slot();
        weapons::genericShooter* g = r.gun(name);
        ASSERT_TRUE(g->entity().active_self());
        engine::HitscanFirer* firer = r.firer(name);
        enemies::PlayerStats* target = r.stats(4);
        target->health = 100000;
        engine::Bounds board = r.target(4)->find_component<engine::BoxCollider>()->bounds();
        Entity* model = g->entity().find_child("Model");

        r.world->input().hold_button("Jump");
        std::vector<double> shots;
        int hits = 0;
        bool kicked = false, flashed = false;
        int rounds = g->currentammo;
        while (shots.size() < 4) {
            r.frames(1);
            ASSERT_LT(r.now(), 10.0);
            kicked = kicked || model->local_position().z < -0.01f;
            if (g->currentammo == rounds) continue;
            ASSERT_EQ(g->currentammo, rounds - 1);
            rounds = g->currentammo;
            shots.push_back(r.now());
            flashed = flashed || g->muzzle->active_self();
            ASSERT_EQ(firer->last_shots().size(), static_cast<size_t>(g->projectilecount));
            for (const auto& ray : firer->last_shots()) {
                engine::Bounds grown{board.min - Vec3{0.01f, 0.01f, 0.01f}, board.max + Vec3{0.01f, 0.01f, 0.01f}};
                if (ray.hit && grown.contains(ray.point)) ++hits;
            }
        }
        r.world->input().release_button("Jump");
        float pace = g->fireAnim->length / g->fireAnimSpeed;
        for (size_t i = 1; i < shots.size(); ++i)
            EXPECT_NEAR(shots[i] - shots[i - 1], pace, frame_time * 1.01f) << "shot " << i;
        EXPECT_TRUE(kicked);
        EXPECT_TRUE(flashed);
        EXPECT_GT(hits, 0);
        EXPECT_NEAR(target->health, 100000 - hits * g->damage, 0.01f);
        EXPECT_TRUE(r.world->log().contains("Health is now: "));
        // The ammunition line follows the weapon in hand: the weapon reports before it shoots and the
        // selector writes the line before the weapon reports, so the line is two frames behind.
        r.frames(2);
        EXPECT_EQ(r.world->find_path("HUD/Ammo")->find_component<engine::Text>()->text,
                  std::to_string(g->currentammo) + " / " + std::to_string(g->ammo));
    }
}

// A held trigger empties the magazine; the reload starts once the last shot's clip has ended, moves
// a magazine from the reserve, hides the magazine model for its first half, locks switching and
// ends one reload clip later, and the weapon fires again.
TEST(RangeWeapons, AMagazineEmptiesAndReloadsAtTheWeaponsPace) {
    for (const char* name : {"arms@pistol", "arms@smg", "arms@shotgun"}) {
        SCOPED_TRACE(name);
        WeaponRange r(weapon_index(name), 1, 3);
        r.draw_first_slot();
        r.place({0, 0, 0}, -90);  // at the west wall
        weapons::genericShooter* g = r.gun(name);
        const int magazine = g->ammoToReload, reserve = g->ammo;
        const float pace = g->fireAnim->length / g->fireAnimSpeed;
        const float reload = g->reloadAnim->length;

        r.world->input().hold_button("Jump");
        double last_shot = 0;
        while (g->currentammo > 0) {
            int before = g->currentammo;
            r.frames(1);
            if (g->currentammo < before) last_shot = r.now();
            ASSERT_LT(r.now(), 60.0);
        }
        while (!g->isreloading) {
            r.frames(1);
            ASSERT_LT(r.now() - last_shot, pace + 0.2);
        }
        const double reload_start = r.now();
        EXPECT_NEAR(reload_start - last_shot, pace, frame_time * 1.01f);
        EXPECT_EQ(g->currentammo, magazine);
        EXPECT_EQ(g->ammo, reserve - magazine);
        EXPECT_FALSE(r.selector->canswitch);
        EXPECT_FALSE(r.pc->canclimb);
        EXPECT_FALSE(g->clipShell->active_self());
        while (g->isreloading) {
            r.frames(1);
            if (r.now() - reload_start > reload * 0.5 + frame_time * 1.5) {
                EXPECT_TRUE(g->clipShell->active_self());
            }
            ASSERT_LT(r.now() - reload_start, reload + 0.2);
        }
        EXPECT_NEAR(r.now() - reload_start, reload, frame_time * 1.01f);
        EXPECT_TRUE(r.selector->canswitch);
        EXPECT_TRUE(r.pc->canclimb);
        r.frames(2);
        EXPECT_EQ(g->currentammo, magazine - 1);
        r.world->input().release_button("Jump");
    }
}

TEST(RangeWeapons, ZmenaDrawsTheNextSlotAndWrapsAround) {
    WeaponRange r(0, 2, 4);
    r.draw_first_slot();
    const char* order[] = {"arms@smg", "arms@PDR", "arms@pistol"};
    const char* before = "arms@pistol";
    for (const char* next : order) {
        SCOPED_TRACE(next);
        r.player->send_message("zmena", {}, engine::Require::yes);
        auto* old_anim = r.weapon(before)->find_component<engine::Animation>();
        const std::string hide = r.gun(before)->hideAnim->name;
        const double asked = r.now();
        while (!old_anim->is_playing(hide)) {
            r.frames(1);
            ASSERT_LT(r.now(), 30.0);
        }
        // Two seconds apart at the most; the put-away clip plays for half a second before the next
        // weapon replaces it.
        EXPECT_LE(r.now() - asked, 2.0 + frame_time);
        EXPECT_FALSE(r.weapon(next)->active_self());
        r.seconds(0.5f);
        EXPECT_FALSE(r.weapon(before)->active_self());
        EXPECT_TRUE(r.weapon(next)->active_self());
        EXPECT_TRUE(r.weapon(next)->find_component<engine::Animation>()->is_playing(r.gun(next)->readyAnim->name));
        r.frames(2);
        weapons::genericShooter* g = r.gun(next);
        EXPECT_EQ(r.world->find_path("HUD/Ammo")->find_component<engine::Text>()->text,
                  std::to_string(g->currentammo) + " / " + std::to_string(g->ammo));
        before = next;
    }
}

TEST(RangeWeapons, EachShotEjectsACaseThatRemovesItself) {
    WeaponRange r;
    r.draw_first_slot();
    r.place({0, 0, 0}, -90);
    weapons::genericShooter* g = r.gun("arms@pistol");
    auto cases = [&] {
        int n = 0;
        for (const auto& root : r.world->roots()) n += root->name() == "Case";
        return n;
    };
    EXPECT_EQ(cases(), 0);
    r.world->input().hold_button("Jump");
    r.frames(1);
    r.world->input().release_button("Jump");
    r.frames(1);
    ASSERT_EQ(g->currentammo, 11);
    EXPECT_EQ(cases(), 1);
    r.seconds(2.5f);
    EXPECT_EQ(cases(), 1);
    r.seconds(0.6f);
    EXPECT_EQ(cases(), 0);
}

}  // namespace
