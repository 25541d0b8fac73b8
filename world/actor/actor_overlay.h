#pragma once
// The actor's HP bar: drawn at once, run as a text hook, or queued on the
// HUD painter with its data in the queue entry.
#include "world/effect/hud.h"

class Actor;

class ActorOverlay : public IHudTextHook {
public:
    explicit ActorOverlay(Actor& actor);
    ~ActorOverlay() override = default;
    void BeforeDraw(HudTextBox& box) override;
    void AfterDraw(HudTextBox& /*box*/) override {}
    // The HP bar: frame 0 at the head point, the fill clipped to the HP share.
    void Draw();

protected:
    Actor* actor_ = nullptr;
};

// Queues an actor's HP bar on the HUD painter when the overlay's Draw may
// put a pixel on the display (an actor out of sight queues nothing). The
// place, HP share and picture worked out for that test ride in the queue
// entry and are what the HUD pass draws: nothing moves an actor or changes
// its HP between the queueing and the HUD pass of one frame, and the pass
// need not touch the actor or its overlay again.
bool QueueHpBar(HudPainter& hud, const Actor& actor);
