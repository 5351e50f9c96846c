// Tweens: an object moved (in world or local space) or scaled, or a UI rectangle moved, from
// where it is to a target over a duration along a named easing curve, on scaled time (a time
// scale of 0 holds it where it is). A new tween of the same kind on the same object replaces the
// one in flight, which ends without its completion; a move and a scale run side by side. A tween
// whose object is destroyed ends quietly, without its completion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/world.h"
#include "platform/tween/easing.h"
#include "platform/ui/geometry.h"

namespace engine {
class UiRect;
}

namespace engine::tween {

enum class Space { world, local };

// What a tween may be given besides its target and duration.
struct TweenOptions {
    // An easing curve's name (easing.h); an unknown name warns once and moves linearly.
    std::string ease = "linear";
    // For moves of objects: the target is a world position or one relative to the parent.
    Space space = Space::world;
    // Called once when the tween arrives: the handler of that name on `notify` (which must have
    // it), and/or the callback.
    Ref<Component> notify;
    std::string handler;
    std::function<void()> on_done;
};

// Names a tween in flight; 0 names none (the service is missing or the request was refused).
using TweenId = uint64_t;

TweenId move_to(Entity& object, Vec3 target, float duration, TweenOptions options = {});
TweenId scale_to(Entity& object, Vec3 target, float duration, TweenOptions options = {});
// Moves a UI rectangle's `position` (its pivot's offset from its anchors, canvas units).
TweenId move_rect_to(UiRect& rect, Vec2 position, float duration, TweenOptions options = {});
// Moves a UI rectangle until its pivot lies on `target`'s pivot (the centre of a target without a
// rectangle), following the target if it moves meanwhile; the two may sit on different canvases.
TweenId move_rect_over(UiRect& rect, Entity& target, float duration, TweenOptions options = {});

bool running(World& world, TweenId id);
bool tweening(const Entity& object);
// Ends tweens without their completions: one, or every one on the object.
void cancel(World& world, TweenId id);
void cancel_tweens(Entity& object);

// The window's size in pixels, for tweens that land on another UI element; without one (a
// headless run) each canvas is taken at its reference resolution.
void set_ui_screen(World& world, Vec2 size);

// The engine system behind the functions above, advanced at the presentation step.
class TweenSystem : public EngineSystem {
public:
    enum class Channel { position, scale, rect_position };

    TweenId start(Entity& object, Channel channel, Vec3 target, float duration,
                  TweenOptions options, UiRect* rect = nullptr, Entity* over = nullptr);
    bool running(TweenId id) const;
    bool tweening(const Entity& object) const;
    void cancel(TweenId id);
    void cancel_all(const Entity& object);
    void set_screen(Vec2 size) { screen_ = size; }
    Vec2 screen() const { return screen_; }
    size_t count() const { return tweens_.size(); }

    void presentation_step(World& world) override;

private:
    struct Tween {
        TweenId id = 0;
        Ref<Entity> object;
        Ref<UiRect> rect;
        Ref<Entity> over;  // the UI element a rectangle lands on
        Channel channel = Channel::position;
        Space space = Space::world;
        Ease ease{};
        Vec3 from, to;
        double duration = 0;
        double elapsed = 0;
        int64_t held_frame = -1;  // the frame it began in, which adds no time to it
        Ref<Component> notify;
        std::string handler;
        std::function<void()> on_done;
    };
    Vec3 current(const Tween& t) const;
    void apply(Tween& t, Vec3 value);
    void follow_target(Tween& t);
    Ease ease_for(World& world, const std::string& name);

    std::vector<Tween> tweens_;
    std::vector<Tween> finished_;
    std::vector<std::string> warned_eases_;
    TweenId next_id_ = 1;
    Vec2 screen_;
};

}  // namespace engine::tween
