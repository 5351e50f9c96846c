// The destructible vehicle.
#include "world/exploze_auta.h"

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "player/messages.h"
#include "player/tags.h"
#include "world/whole_damage.h"

namespace world {

// Keeps a vehicle's life and switches its body between held and moving. A damage message enters
// through receive_damage(), which makes it a whole number for Damage(); that takes it off the life
// and calls Kill() when none is left. Kill() also answers a message of its own. start() looks up
// the audio source, and without one both sound lists stay silent.
void explozeAuta::describe(engine::ClassBuilder<explozeAuta>& b) {
    b.field("zivotnost", &explozeAuta::zivotnost)
        .field("exploze", &explozeAuta::exploze)
        .own("dead", &explozeAuta::dead)
        .own("cas", &explozeAuta::cas)
        .own("Skore", &explozeAuta::Skore)
        .field("zvuky", &explozeAuta::zvuky)
        .field("Vybuch", &explozeAuta::Vybuch)
        .own("audio", &explozeAuta::audio)
        .handler(game::message::damage, &explozeAuta::receive_damage)
        .handler("Kill", &explozeAuta::Kill);
}

void explozeAuta::start() {
    // Copied before any hit comes off, so a vehicle set up with a life of 250 gets a Skore of 250,
    // not the default 100.
    Skore = zivotnost;
    audio = entity().find_component<engine::AudioSource>();
}

void explozeAuta::on_trigger_enter(engine::Collider& other) {
    if (other.entity().has_tag(game::tag::player)) set_kinematic(false);
}

void explozeAuta::receive_damage(float amount) { Damage(whole_damage(amount)); }

void explozeAuta::Damage(int damage) {
    // Held to the int range: a dead vehicle hit again must not wrap back to life.
    zivotnost = engine::saturating_sub(zivotnost, damage);
    play_one_of(zvuky);
    // Later hits still lower the life and play a sound, but the dead flag keeps them from calling
    // Kill() again.
    if (zivotnost <= 0 && !dead) Kill();
}

void explozeAuta::Kill() {
    play_one_of(Vybuch);
    dead = true;
    if (engine::Entity* blast = exploze.get()) blast->set_active(true);
    set_kinematic(true);
}

void explozeAuta::play_one_of(const std::vector<const engine::AudioClip*>& clips) {
    if (clips.empty() || !audio) return;
    int i = world().random().range(0, static_cast<int>(clips.size()));
    audio->play_once(clips[static_cast<size_t>(i)], 1.0f);
}

void explozeAuta::set_kinematic(bool kinematic) {
    if (auto* body = entity().find_component<engine::Rigidbody>()) body->is_kinematic = kinematic;
}

}  // namespace world
