// The kit's ladder: writes the climber's ladder fields while it is inside the volume.
#include "platform/kit/ladder.h"

#include "platform/kit/fields.h"
#include "platform/physics/physics.h"

namespace engine {

void Ladder::describe(ClassBuilder<Ladder>& b) {
    b.field("bottom", &Ladder::bottom)
        .field("top", &Ladder::top)
        .field("climb_direction", &Ladder::climb_direction)
        .field("climber_tag", &Ladder::climber_tag);
}

// Without markers the line collapses to the ladder's own position, and without a top it collapses
// to the bottom, so `span` is zero and `t` stays 0. With markers at heights 2 and 6, y = 3 gives t
// = 0.25; y = 9 is clamped to the top.
Vec3 Ladder::point_at_height(float y) const {
    Vec3 a = bottom ? bottom->position() : entity().position();
    Vec3 b = top ? top->position() : a;
    float span = b.y - a.y;
    float t = span != 0 ? clamp01((y - a.y) / span) : 0.0f;
    return a + (b - a) * t;
}

// The climber is found by its "climbladder" field rather than its class, so a tagged object
// without that field is ignored.
Component* Ladder::climber(Collider& other) const {
    Entity& o = other.entity();
    if (!o.has_tag(climber_tag)) return nullptr;
    return component_with_field(o, "climbladder");
}

static Json vec_json(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

void Ladder::hold(Collider& other) {
    Component* c = climber(other);
    if (!c) return;
    // The climber looks against the ladder's forward axis.
    Vec3 facing = -entity().forward();
    Quat turn = Quat::look_rotation(facing, Vec3::up());
    write_field(*c, "climbladder", true);
    write_field(*c, "climbdirection", vec_json(climb_direction));
    write_field(*c, "ladderposition", vec_json(point_at_height(other.entity().position().y)));
    write_field(*c, "ladderforward", vec_json(facing));
    write_field(*c, "ladderRotation", Json::array({turn.x, turn.y, turn.z, turn.w}));
}

void Ladder::on_trigger_enter(Collider& other) { hold(other); }

void Ladder::on_trigger_stay(Collider& other) { hold(other); }

// Only the flag is cleared; the other ladder fields keep what the last `hold` wrote.
void Ladder::on_trigger_exit(Collider& other) {
    if (Component* c = climber(other)) write_field(*c, "climbladder", false);
}

}  // namespace engine
