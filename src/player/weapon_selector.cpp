// The weapon selector: slot filling, switching and putting away.
#include "player/weapon_selector.h"

#include "menus/pref_keys.h"
#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace player {

// Fills the slots from the stored loadout in awake, then each frame writes the ammunition line,
// starts switches, and hides or shows the current weapon. A switch has two parts: switch_to
// changes the indices and the next allowed time at once, while the switch_weapon routine retracts
// the old weapon, waits and draws the new one. For hiding, hideweapons is the request and
// oldhideweapons what has been carried out; a routine runs to close the gap.
void weaponselector::describe(engine::ClassBuilder<weaponselector>& b) {
    b.field("currentWeapon", &weaponselector::currentWeapon)
        .range(0, game::weapon_count - 1)
        .field("numWeapons", &weaponselector::numWeapons)
        .range(0, game::weapon_count - 1)
        .field("Weapons", &weaponselector::Weapons)
        .field("selectInterval", &weaponselector::selectInterval)
        .own("nextselect", &weaponselector::nextselect)
        .own("previousWeapon", &weaponselector::previousWeapon)
        .field("switchsound", &weaponselector::switchsound)
        .field("myaudioSource", &weaponselector::myaudioSource)
        .field("canswitch", &weaponselector::canswitch)
        .field("hideweapons", &weaponselector::hideweapons)
        .own("oldhideweapons", &weaponselector::oldhideweapons)
        .field("ammotext", &weaponselector::ammotext)
        .field("currentammo", &weaponselector::currentammo)
        .field("totalammo", &weaponselector::totalammo)
        .own("g1", &weaponselector::g1)
        .own("g2", &weaponselector::g2)
        .own("g3", &weaponselector::g3)
        .own("zmenit", &weaponselector::zmenit)
        .handler("zmena", &weaponselector::zmena);
}

// ---- when the player is created -----------------------------------------------------------

void weaponselector::awake() { fill_slots(); }

// Weapons serves first as the list the stored indices point into and then, in its first three
// entries, as the slots. With 4, 0 and 2 stored, writing slot 0 straight away would replace entry
// 0 before the second lookup needed it, hence the copies in chosen.
void weaponselector::fill_slots() {
    engine::World& w = world();
    constexpr std::string_view keys[3] = {game::pref::first_weapon, game::pref::second_weapon,
                                          game::pref::third_weapon};
    // The first-run loadout stands in for a stored index the list has no entry for.
    static constexpr int fallback[3] = {0, 2, 4};
    const int size = static_cast<int>(Weapons.size());
    engine::Ref<engine::Entity> chosen[3];
    bool have[3] = {false, false, false};
    // All three are read before any slot is written.
    for (int i = 0; i < 3; ++i) {
        int index = w.prefs().get_int(keys[i]);
        if (index < 0 || index >= size) {
            w.log().warning("stored \"" + std::string(keys[i]) + "\" = " + std::to_string(index) +
                            " is not a weapon of this level; using " + std::to_string(fallback[i]));
            index = fallback[i];
        }
        // Tested again because the fallback can also lie past the end: in a list of three,
        // fallback 4 has no entry, so slot 2 keeps what the scene put there and g3 stays empty.
        if (index >= 0 && index < size) {
            chosen[i] = Weapons[static_cast<size_t>(index)];
            have[i] = true;
        }
    }
    g1 = chosen[0];
    g2 = chosen[1];
    g3 = chosen[2];
    for (int i = 0; i < 3 && i < size; ++i) {
        if (have[i]) Weapons[static_cast<size_t>(i)] = chosen[i];
    }
}

// ---- before the first frame and every frame -----------------------------------------------

void weaponselector::start() {
    engine::RequiredRefs(*this)
        .field(ammotext, "ammotext")
        .field(myaudioSource, "myaudioSource")
        .report("the ammunition line or the switch sound is left out");
    // Starting on slot 2 makes the delayed forward switch land on slot 0 when numWeapons is 2, so
    // the first weapon is drawn by the ordinary switching path.
    currentWeapon = 2;
    canswitch = true;
    call_later("zmena", 0.1f);
}

void weaponselector::update() {
    engine::World& w = world();
    if (ammotext) ammotext->text = std::to_string(currentammo) + " / " + std::to_string(totalammo);
    double now = w.time();
    // The switch axis runs forward when turned up (E, the wheel up, the right shoulder) and back
    // when turned down; unlike a requested forward switch it waits while the weapon is put away.
    float cycle = w.input().axis(game::input::cycle_weapons);
    // A request from zmena stays pending until the time has passed nextselect and switching is
    // allowed. It goes before the axis, so at most one switch starts in a frame.
    if (zmenit && now > nextselect && canswitch) {
        zmenit = false;
        switch_to(next_slot(), now);
    } else if (cycle != 0 && now > nextselect && canswitch && !hideweapons) {
        if (cycle < 0) w.log().info("Added");
        switch_to(cycle > 0 ? next_slot() : previous_slot(), now);
    }
    // Repeated every frame until a routine has carried out the change; the repeats do the same.
    if (hideweapons != oldhideweapons) {
        start_routine(hideweapons ? put_away(currentWeapon) : take_out(currentWeapon));
    }
}

// Gives null for an index outside the list as well as for an empty entry, so the routines can use
// any index and need only test the result.
engine::Entity* weaponselector::slot(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Weapons.size()) return nullptr;
    return Weapons[static_cast<size_t>(index)].get();
}

// numWeapons is the index of the last slot, not a count: at 2, the slots 0, 1 and 2 are used and 2
// wraps to 0.
int weaponselector::next_slot() const {
    return currentWeapon + 1 > numWeapons ? 0 : currentWeapon + 1;
}

int weaponselector::previous_slot() const {
    return currentWeapon - 1 < 0 ? numWeapons : currentWeapon - 1;
}

void weaponselector::switch_to(int index, double now) {
    // Saved before currentWeapon changes, because the routine finds the weapon to put away through
    // previousWeapon. With an interval of 2, a switch at time 10 blocks the next one until after
    // 12.
    previousWeapon = currentWeapon;
    nextselect = static_cast<float>(now) + selectInterval;
    currentWeapon = index;
    if (myaudioSource) myaudioSource->play_once(switchsound, 1.0f);
    start_routine(switch_weapon(currentWeapon));
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine weaponselector::switch_weapon(int index) {
    if (engine::Entity* old = slot(previousWeapon)) old->send_down(game::message::retract);
    co_await engine::wait_seconds(0.5f);
    // Looked up afresh, since the entity may have gone during the wait. previousWeapon still names
    // the same slot as long as selectInterval is longer than this half second.
    if (engine::Entity* old = slot(previousWeapon)) old->set_active(false);
    if (engine::Entity* next = slot(index)) {
        // The weapon is made active before it is told to draw, as it may have been inactive since
        // it was last put away.
        next->set_active(true);
        next->send_down(game::message::draw);
    }
}

engine::Routine weaponselector::put_away(int index) {
    if (engine::Entity* weapon = slot(index)) weapon->send_down(game::message::retract);
    co_await engine::wait_seconds(0.15f);
    if (engine::Entity* weapon = slot(index)) weapon->set_active(false);
    // Matching the two flags stops update from starting further routines.
    oldhideweapons = hideweapons;
}

engine::Routine weaponselector::take_out(int index) {
    co_await engine::wait_seconds(0.15f);
    // The index was fixed when the routine started, so the wait does not change which slot is
    // shown.
    if (engine::Entity* weapon = slot(index)) {
        weapon->set_active(true);
        weapon->send_down(game::message::draw);
    }
    oldhideweapons = hideweapons;
}

}  // namespace player
