// The three pickup boxes: Ammo refills the reserve of the weapon in hand, HPScript adds health,
// ARScript adds armour. A box that finds nothing to refill stays; a used box plays its sound,
// disappears at once and is removed a second later.
#pragma once

#include "platform/core/class_info.h"

namespace player {

class playercontroller;

// What the three boxes share: the contact test and what happens to a used box.
class PickupBox : public engine::Component {
public:
    bool pouzito = false;  // own

    void on_trigger_enter(engine::Collider& other) override;

protected:
    // The box's condition and gain on the entering player object; false leaves the box.
    virtual bool take(engine::Entity& player) = 0;

private:
    void use_up();
    // What a used box removes: the copy it came with, or its own object when it was not copied.
    engine::Entity* placed_box() const;
};

class HPScript : public PickupBox {
public:
    static constexpr const char* class_label = "HPScript";
    static void describe(engine::ClassBuilder<HPScript>& b);

protected:
    bool take(engine::Entity& player) override;
};

class ARScript : public PickupBox {
public:
    static constexpr const char* class_label = "ARScript";
    static void describe(engine::ClassBuilder<ARScript>& b);

protected:
    bool take(engine::Entity& player) override;
};

class Ammo : public PickupBox {
public:
    static constexpr const char* class_label = "Ammo";
    static void describe(engine::ClassBuilder<Ammo>& b);

    // Reserve gain of a reference firearm by the name of its weapon object
    // (content/ammo_gains.json).
    int generic_gain(const std::string& weapon_name) const;

protected:
    bool take(engine::Entity& player) override;
};

}  // namespace player
