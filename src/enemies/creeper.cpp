// creeper: the roaming monster.
#include "enemies/creeper.h"

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics.h"
#include "player/messages.h"
#include "player/tags.h"

namespace enemies {

using engine::Vec3;

namespace {

// The Animator's parameters this monster writes.
constexpr const char* speed_parameter = "speed";
constexpr const char* gethit_parameter = "gethit";
constexpr const char* attack_parameter = "attack";

}  // namespace

void creeper::describe(engine::ClassBuilder<creeper>& b) {
    b.field("wanderRadius", &creeper::wanderRadius)
        .field("wanderTimer", &creeper::wanderTimer)
        .field("hitpoints", &creeper::hitpoints)
        .field("spawnobject", &creeper::spawnobject)
        .own("target", &creeper::target)
        .own("agent", &creeper::agent)
        .field("walkspeed", &creeper::walkspeed)
        .field("runspeed", &creeper::runspeed)
        .own("timer", &creeper::timer)
        .own("animator", &creeper::animator)
        .own("player", &creeper::player)
        .field("viewangle", &creeper::viewangle)
        .field("viewdistance", &creeper::viewdistance)
        .field("attackdistance", &creeper::attackdistance)
        .own("myaudio", &creeper::myaudio)
        .field("hurtSounds", &creeper::hurtSounds)
        .own("oldhitpoints", &creeper::oldhitpoints)
        .handler(game::message::damage, &creeper::Damage)
        .handler("Attack", &creeper::Attack);
}

// What the monster needs on its object is checked once, as it is loaded; a missing parameter's
// writes are skipped and the monster still runs.
void creeper::awake() {
    engine::Entity& self = entity();
    std::string place = "object \"" + self.path() + "\": creeper";
    // When a source file is being loaded, its name goes in front of the object's path in each
    // message.
    const std::string& file = world().loading_source();
    if (!file.empty()) place = file + ": " + place;
    engine::Log& log = world().log();
    auto* machine = self.find_component<engine::Animator>();
    if (!self.find_component<engine::NavAgent>())
        log.error(place + ": no NavMeshAgent on the object; it stands still");
    if (!machine) {
        log.error(place + ": no Animator on the object; nothing is shown of what it does");
        // The parameter checks below need the Animator, so they are skipped without one.
        return;
    }
    using Type = engine::AnimatorParameterType;
    const std::pair<const char*, Type> wanted[] = {{speed_parameter, Type::float_value},
                                                   {gethit_parameter, Type::bool_value},
                                                   {attack_parameter, Type::bool_value}};
    for (auto [name, type] : wanted) {
        // The type has to match as well as the name: a bool called "speed" is reported as missing.
        if (!machine->has_parameter(name, type))
            log.error(place + ": its Animator has no " +
                      (type == Type::float_value ? "float" : "bool") + " parameter \"" + name +
                      "\"; it is not written");
    }
}

// Looks up the components and the player afresh each time the monster is enabled, and notes which
// parameters exist so that update need not ask the Animator each frame.
void creeper::on_enable() {
    engine::Entity& self = entity();
    agent = self.find_component<engine::NavAgent>();
    animator = self.find_component<engine::Animator>();
    myaudio = self.find_component<engine::AudioSource>();
    // Starting with a full timer makes the first call of wander pick a destination at once instead
    // of after wanderTimer seconds.
    timer = wanderTimer;
    player = world().first_tagged(game::tag::player);
    // Starting the two values equal keeps the first update from taking the initial hit points for
    // a hit.
    oldhitpoints = hitpoints;
    using Type = engine::AnimatorParameterType;
    engine::Animator* a = animator.get();
    has_speed_ = a && a->has_parameter(speed_parameter, Type::float_value);
    has_gethit_ = a && a->has_parameter(gethit_parameter, Type::bool_value);
    has_attack_ = a && a->has_parameter(attack_parameter, Type::bool_value);
}

void creeper::update() {
    engine::NavAgent* nav = agent.get();
    if (has_speed_) animator->set_float(speed_parameter, nav ? nav->velocity().length() : 0.0f);
    // The flag is up for exactly the frame after the hit points changed.
    bool hit = hitpoints != oldhitpoints;
    if (hit) oldhitpoints = hitpoints;
    if (has_gethit_) animator->set_bool(gethit_parameter, hit);
    // Damage only lowers the hit points; death is decided here, so several blows between two
    // updates still lead to a single call of die.
    if (hitpoints <= 0) {
        die();
        return;
    }
    if (player && see_player()) return;
    wander();
}

void creeper::set_attack(bool on) {
    if (has_attack_) animator->set_bool(attack_parameter, on);
}

void creeper::die() {
    engine::World& w = world();
    engine::Entity& self = entity();
    Vec3 centre = self.position();
    if (spawnobject) w.copy_object(*spawnobject, centre, self.rotation());
    // Every collider within reach, triggers too, is pushed once through its object's body.
    std::vector<engine::Ref<engine::Collider>> reached;
    // The colliders are held as references and tested again before use, so one that disappears
    // during the pushes is skipped.
    for (engine::Collider* c : engine::overlap_sphere(w, centre, blast_radius, engine::all_layers,
                                                      engine::QueryTriggers::collide))
        reached.emplace_back(c);
    for (auto& ref : reached) {
        engine::Collider* c = ref.get();
        if (!c) continue;
        // The push is given per collider, so a body whose object has two colliders in reach gets
        // it twice.
        if (auto* body = c->entity().find_component<engine::Rigidbody>())
            body->add_explosion_force(blast_strength, centre, blast_radius, blast_lift);
    }
    w.destroy(&self);
}

// Chases the player; true when the player is seen, which ends the frame's work.
bool creeper::see_player() {
    engine::Entity& self = entity();
    Vec3 dir = player->position() - self.position();
    float angle = engine::angle_between(dir, self.forward());
    engine::NavAgent* nav = agent.get();
    // The destination is set before it is known whether the player is seen. If not, wander lowers
    // the speed to walkspeed and replaces this destination only on a frame when its timer has run
    // out.
    if (nav) {
        nav->speed = runspeed;
        nav->set_destination(player->position());
    }
    float reach = dir.length();
    // The angle is measured from straight ahead to either side, so a viewangle of 60 covers a cone
    // 120 wide. A player exactly at viewdistance is still seen; one exactly at viewangle is not.
    if (!(angle < viewangle && reach <= viewdistance)) return false;
    if (reach <= attackdistance) {
        engine::Quat facing = engine::Quat::look_rotation(dir, Vec3::up());
        // Each frame closes a share of the remaining turn, so the monster turns fast at first and
        // then eases in: with a frame of 0.02 s the share is 0.16.
        self.set_rotation(engine::slerp(self.rotation(), facing, world().delta_time() * 8));
        set_attack(true);
    } else {
        set_attack(false);
    }
    return true;
}

void creeper::wander() {
    // Clears the flag that see_player may have left up when the player slipped out of view during
    // an attack.
    set_attack(false);
    // Time passes only while wandering; frames in which the player is seen return before this and
    // do not count towards the next destination.
    timer += world().delta_time();
    engine::NavAgent* nav = agent.get();
    if (nav) nav->speed = walkspeed;
    if (timer >= wanderTimer) {
        if (nav)
            nav->set_destination(RandomNavSphere(world(), entity().position(), wanderRadius, -1));
        timer = 0;
    }
}

Vec3 creeper::RandomNavSphere(engine::World& world, Vec3 origin, float dist, int layermask) {
    // The mesh search may move the point by up to dist again, so with a dist of 10 the result can
    // lie up to 20 from origin.
    Vec3 point = world.random().inside_unit_sphere() * dist + origin;
    engine::NavMeshHit hit;
    // The cast turns -1 into a mask with all bits set.
    if (!engine::sample_nav_position(world, point, hit, dist, static_cast<uint32_t>(layermask)))
        return origin;
    return hit.position;
}

void creeper::Damage(float damage) {
    // The test comes before the subtraction, so the blow that kills is still heard, while blows
    // after the hit points fall below 0 are silent. A cry already playing is not cut off.
    if (hitpoints >= 0 && myaudio && !myaudio->is_playing()) play_hurt_sound();
    hitpoints -= damage;
}

void creeper::play_hurt_sound() {
    // Slot 0 holds the clip played last, so the same clip never plays twice in a row. With
    // fewer than two clips there is nothing to choose from and no sound plays.
    int n = static_cast<int>(hurtSounds.size());
    if (n < 2) return;
    engine::World& w = world();
    // The draw leaves out slot 0 and has to stay below n, since it is used as an index.
    int a = w.random().range(1, n);
    engine::AudioSource& source = *myaudio;
    engine::play_at_random_pitch(source, hurtSounds[static_cast<size_t>(a)], w.random(), 0.9f,
                                 1.0f);
    // Swaps the played clip into slot 0. From A, B, C a draw of 2 plays C and leaves C, B, A. This
    // relies on play_at_random_pitch having put the played clip in source.clip.
    hurtSounds[static_cast<size_t>(a)] = hurtSounds[0];
    hurtSounds[0] = source.clip;
}

void creeper::Attack() {
    // The distance is not tested again here, so a player who stepped away after the attack began
    // still takes the blow.
    if (engine::Entity* p = player.get()) p->send_up(game::message::damage, blow);
}

}  // namespace enemies
