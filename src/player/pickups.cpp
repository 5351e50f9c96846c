// The pickup boxes.
#include "player/pickups.h"

#include "platform/kit/fields.h"
#include "platform/render/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/core/world.h"
#include "player/player_controller.h"
#include "weapons/generic_shooter.h"
#include "player/content_tables.h"
#include "player/tags.h"

namespace player {

void PickupBox::on_trigger_enter(engine::Collider& other) {
    engine::Entity& entering = other.entity();
    if (!entering.has_tag(game::tag::player) || pouzito) return;
    if (!take(entering)) return;
    use_up();
}

void PickupBox::use_up() {
    engine::Entity& box = entity();
    if (auto* source = box.find_component<engine::AudioSource>()) source->play();
    if (auto* mesh = box.find_in_children<engine::MeshRenderer>()) mesh->set_enabled(false);
    if (auto* collider = box.find_component<engine::BoxCollider>()) collider->set_enabled(false);
    world().destroy(placed_box(), 1.0f);
    pouzito = true;
}

engine::Entity* PickupBox::placed_box() const {
    engine::Entity& box = entity();
    // A box that is part of a larger copy goes with the whole of it; the objects that copy was
    // placed under (the level, the player) stay.
    engine::Entity* copy = box.copy_root();
    return copy && box.is_child_of(copy) ? copy : &box;
}

void HPScript::describe(engine::ClassBuilder<HPScript>& b) { b.own("pouzito", &HPScript::pouzito); }

bool HPScript::take(engine::Entity& player) {
    auto* pc = player.find_component<playercontroller>();
    if (!pc || !(pc->hitpoints < 2 * pc->maxhitpoints)) return false;
    pc->hitpoints += 500;
    return true;
}

void ARScript::describe(engine::ClassBuilder<ARScript>& b) { b.own("pouzito", &ARScript::pouzito); }

bool ARScript::take(engine::Entity& player) {
    auto* pc = player.find_component<playercontroller>();
    if (!pc || !(pc->ARpoints < pc->MaxARpoints)) return false;
    pc->ARpoints += 1000;
    pc->armorText();
    return true;
}

void Ammo::describe(engine::ClassBuilder<Ammo>& b) { b.own("pouzito", &Ammo::pouzito); }

int Ammo::generic_gain(const std::string& weapon_name) const {
    for (const NamedGain& row : content_tables(world()).ammo.by_weapon_name) {
        if (weapon_name == row.name) return row.gain;
    }
    return 0;
}

namespace {

// Adds to a weapon's reserve through its registration table, so that weapon classes registered
// later need no change here. The flame thrower's reserve is a float; the others are ints.
void add_to_reserve(engine::Component& weapon, int gain) {
    std::optional<engine::Json> value = engine::read_field(weapon, "ammo");
    if (!value || !value->is_number()) return;
    if (value->is_number_integer()) *value = value->get<int64_t>() + gain;
    else *value = value->get<double>() + gain;
    engine::write_field(weapon, "ammo", *value);
}

}  // namespace

bool Ammo::take(engine::Entity& player) {
    // Only weapons on the player or its active descendants are in hand: the selector keeps every
    // weapon but the drawn one inactive.
    if (auto* gun = player.find_in_children<weapons::genericShooter>()) {
        gun->ammo += generic_gain(gun->entity().name());
        return true;
    }
    std::vector<engine::Component*> in_hand = player.find_all_in_children<engine::Component>();
    for (const NamedGain& row : content_tables(world()).ammo.by_class) {
        for (engine::Component* c : in_hand) {
            if (c->class_name() == row.name) {
                add_to_reserve(*c, row.gain);
                return true;
            }
        }
    }
    return false;
}

}  // namespace player
