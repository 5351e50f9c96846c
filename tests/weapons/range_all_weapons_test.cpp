// All the weapons of the test range, from the weapon table: every object is there with its class,
// sits at its index in the selector's list and the cycler's, and is drawn without a set-up error;
// the cycler key walks the whole list through the selector's own switch.
#include <string>
#include <vector>

#include "platform/core/scene_loader.h"
#include "platform/kit/melee_trigger.h"
#include "platform/render/mesh_renderer.h"
#include "player/weapon_cycler.h"
#include "weapons/range_weapons_fixture.h"

namespace {

using namespace range_weapons;

struct Row {
    int index;
    std::string object;
    std::string cls;
    engine::Json data;  // the whole row
};

std::vector<Row> table(engine::World& world) {
    engine::Json t = engine::read_json_file(world.content_file("weapons.json"));
    std::vector<Row> rows;
    for (const auto& r : t.at("weapons"))
        rows.push_back({r.at("index").get<int>(), r.at("object").get<std::string>(),
                        r.at("class").get<std::string>(), r});
    return rows;
}

// The component of a class on an object, or null.
engine::Component* component_of(Entity* e, const std::string& cls) {
    for (const auto& c : e->components())
        if (c->class_info().name == cls) return c.get();
    return nullptr;
}

player::WeaponCycler* cycler(const WeaponRange& r) {
    Entity* e = r.world->find_path("Weapon cycler");
    return e ? e->find_component<player::WeaponCycler>() : nullptr;
}

TEST(RangeAllWeapons, EveryWeaponOfTheTableIsInTheRigAtItsIndex) {
    WeaponRange r(0, 2, 4);
    std::vector<Row> rows = table(*r.world);
    ASSERT_EQ(rows.size(), 23u);
    ASSERT_EQ(r.selector->Weapons.size(), 23u);
    player::WeaponCycler* c = cycler(r);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->weapons.size(), 23u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        EXPECT_EQ(row.index, &row - rows.data());
        Entity* w = r.weapon(row.object);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(component_of(w, row.cls), nullptr);
        EXPECT_FALSE(w->active_self());
        EXPECT_EQ(c->weapons[static_cast<size_t>(row.index)].get(), w);
        // The rig holds the table's tuning and clip lengths: the generator has been run since the
        // table was last edited.
        engine::Component* weapon = component_of(w, row.cls);
        const std::pair<const char*, const char*> columns[] = {{"magazine", "ammoToReload"},
                                                               {"reserve", "ammo"},
                                                               {"rays", "projectilecount"},
                                                               {"range", "range"},
                                                               {"recoil", "recoil"},
                                                               {"speed", "speed"},
                                                               {"fuel", "ammo"}};
        for (auto [column, field] : columns) {
            const engine::FieldInfo* f = weapon->class_info().find_field(field);
            if (!row.data.contains(column) || !f) continue;
            EXPECT_NEAR(f->write(*weapon).get<double>(), row.data[column].get<double>(), 1e-4)
                << column;
        }
        for (const auto& [role, length] : row.data.at("clips").items()) {
            std::string name = row.data.at("clip").get<std::string>() + "_" + role;
            const auto* clip = r.world->assets().find<engine::AnimationClip>(name);
            ASSERT_NE(clip, nullptr) << name;
            EXPECT_NEAR(clip->length, length.get<double>(), 1e-4) << name;
        }
        // Slots 0 to 2 hold the loadout 0, 2, 4; every other entry is the weapon of its index.
        if (row.index > 2) EXPECT_EQ(r.selector->Weapons[static_cast<size_t>(row.index)].get(), w);
    }
    EXPECT_EQ(r.selector->Weapons[0].get(), r.weapon(rows[0].object));
    EXPECT_EQ(r.selector->Weapons[1].get(), r.weapon(rows[2].object));
    EXPECT_EQ(r.selector->Weapons[2].get(), r.weapon(rows[4].object));
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
    EXPECT_EQ(r.world->log().count(engine::LogLevel::warning), 0u);
}

// Each weapon drawn from slot 0 is the only one in hand, and its once-only set-up check finds
// everything it needs (a missing reference would log an error naming the weapon).
TEST(RangeAllWeapons, EachWeaponIsDrawnWithoutASetUpError) {
    std::vector<Row> rows;
    {
        WeaponRange probe;
        rows = table(*probe.world);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        WeaponRange r(row.index, row.index == 2 ? 1 : 2, row.index == 4 ? 3 : 4);
        r.draw_first_slot();
        r.seconds(1.0f);
        Entity* w = r.weapon(row.object);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->active_self());
        for (const auto& other : r.selector->Weapons)
            if (other && other.get() != w) EXPECT_FALSE(other->active_self()) << other->name();
        EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
        EXPECT_EQ(r.world->log().count(engine::LogLevel::warning), 0u);
    }
}

// The cycler key draws the next weapon of the whole list each time the selector may switch:
// the one in hand is put away and the next drawn, past the loadout's three and round to the start.
TEST(RangeAllWeapons, TheCyclerKeyWalksTheWholeListAndWraps) {
    WeaponRange r(0, 2, 4);
    r.draw_first_slot();
    player::WeaponCycler* c = cycler(r);
    ASSERT_NE(c, nullptr);
    std::vector<Entity*> order;
    for (const auto& w : c->weapons)
        if (w) order.push_back(w.get());
    ASSERT_EQ(order.size(), 23u);
    ASSERT_TRUE(order[0]->active_self());
    auto press = [&] {
        r.world->input().hold_button(player::WeaponCycler::next_button);
        r.frames(1);
        r.world->input().release_button(player::WeaponCycler::next_button);
    };
    for (size_t n = 1; n <= order.size(); ++n) {
        Entity* expected = order[n % order.size()];
        SCOPED_TRACE(expected->name());
        while (r.now() <= r.selector->nextselect) r.frames(1);
        press();
        // A second press while this switch's interval runs is dropped, not kept for later.
        const int picked = c->current;
        press();
        EXPECT_EQ(c->current, picked);
        r.seconds(0.6f);
        EXPECT_TRUE(expected->active_self());
        for (Entity* other : order)
            if (other != expected) EXPECT_FALSE(other->active_self()) << other->name();
        EXPECT_FALSE(r.selector->zmenit);
    }
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
}

// The parts each class shows or switches are its own model's: the belt's eight rounds, the spinning
// barrels, the cylinder's six rounds, the rocket, the arrow, the two muzzles, the hand shell, the
// chain, and the blade's and the flame's damage volumes.
TEST(RangeAllWeapons, EachClassesPartsAreOnItsOwnModel) {
    WeaponRange r;
    struct Case {
        const char* object;
        const char* cls;
        std::vector<std::string> shown;    // drawn parts
        std::vector<std::string> volumes;  // damage volumes
    };
    const Case cases[] = {
        {"arms@machinegun",
         "machinegun",
         {"bullet1", "bullet2", "bullet3", "bullet4", "bullet5", "bullet6", "bullet7", "bullet8"},
         {}},
        {"arms@minigun", "minigun", {"barrels"}, {}},
        {"arms@revolver",
         "revolver",
         {"bullet1", "bullet2", "bullet3", "bullet4", "bullet5", "bullet6"},
         {}},
        {"arms@RPG", "RPG", {"rocket"}, {}},
        {"arms@crossbow", "crossbow", {"arrow"}, {}},
        {"arms@Thumper", "Thumper", {"muzzleLeft", "muzzleRight"}, {}},
        {"arms@pump", "shotgun", {"handshell"}, {}},
        {"arms@chainsaw", "chainsaw", {"blade"}, {"bladecollider"}},
        {"arms@flamethrower", "FlameThrower", {}, {"flame"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.object);
        Entity* w = r.weapon(k.object);
        ASSERT_NE(w, nullptr);
        engine::Component* c = component_of(w, k.cls);
        ASSERT_NE(c, nullptr);
        auto part = [&](const std::string& field) -> Entity* {
            const engine::FieldInfo* f = c->class_info().find_field(field);
            if (!f) return nullptr;
            engine::Json path = f->write(*c);
            return path.is_string() ? r.world->find_path(path.get<std::string>()) : nullptr;
        };
        std::vector<Entity*> seen;
        for (const std::string& field : k.shown) {
            SCOPED_TRACE(field);
            Entity* p = part(field);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->is_child_of(w));
            EXPECT_FALSE(p->find_all_in_children<engine::MeshRenderer>(true).empty());
            for (Entity* other : seen) EXPECT_NE(other, p);
            seen.push_back(p);
        }
        for (const std::string& field : k.volumes) {
            SCOPED_TRACE(field);
            Entity* p = part(field);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->is_child_of(w));
            EXPECT_NE(p->find_component<engine::MeleeDamageTrigger>(), nullptr);
            auto* box = p->find_component<engine::BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->is_trigger);
        }
    }
}

// While the weapon in hand reloads the selector cannot switch: a press then changes nothing, and
// the first press after the reload draws the next weapon.
TEST(RangeAllWeapons, ACyclerPressDuringAReloadChangesNothing) {
    WeaponRange r(0, 2, 4);
    r.draw_first_slot();
    player::WeaponCycler* c = cycler(r);
    ASSERT_NE(c, nullptr);
    weapons::genericShooter* pistol = r.gun("arms@pistol");
    while (r.now() <= r.selector->nextselect) r.frames(1);
    pistol->currentammo = 0;
    r.frames(2);
    ASSERT_TRUE(pistol->isreloading);
    auto press = [&] {
        r.world->input().hold_button(player::WeaponCycler::next_button);
        r.frames(1);
        r.world->input().release_button(player::WeaponCycler::next_button);
    };
    press();
    EXPECT_EQ(c->current, -1);
    EXPECT_FALSE(r.selector->zmenit);
    while (pistol->isreloading) r.frames(1);
    r.seconds(0.6f);
    EXPECT_TRUE(pistol->entity().active_self());
    press();
    r.seconds(0.6f);
    EXPECT_EQ(c->current, 1);
    EXPECT_FALSE(pistol->entity().active_self());
    EXPECT_TRUE(r.weapon("arms@knife")->active_self());
}

// A cycler without its player, or whose player carries no selector, says so once when it starts
// and its key then does nothing.
TEST(RangeAllWeapons, ACyclerWithoutASelectorSaysSoOnceAndDoesNothing) {
    WeaponRange r;
    r.draw_first_slot();
    Entity* stray = r.world->create_object("Stray cycler");
    auto* unset = stray->add_component<player::WeaponCycler>();
    Entity* other = r.world->create_object("Not a player");
    auto* wrong = r.world->create_object("Wrong cycler")->add_component<player::WeaponCycler>();
    wrong->player = other;
    wrong->weapons = cycler(r)->weapons;
    const size_t errors = r.world->log().count(engine::LogLevel::error);
    r.frames(2);
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), errors + 2);
    EXPECT_TRUE(r.world->log().contains("Stray cycler"));
    EXPECT_TRUE(r.world->log().contains("Wrong cycler"));
    while (r.now() <= r.selector->nextselect) r.frames(1);
    EXPECT_FALSE(unset->next());
    EXPECT_FALSE(wrong->next());
    EXPECT_FALSE(r.selector->zmenit);
    r.frames(5);
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), errors + 2);
}

}  // namespace
