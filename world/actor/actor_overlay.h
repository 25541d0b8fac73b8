#pragma once
// The small object that rides with an actor's queued name text as its hook:
// the HUD painter runs it before the text, and it draws the HP bar.
#include "world/effect/hud.h"

class Actor;
class SpriteImage;

class ActorOverlay : public IHudTextHook {
public:
    explicit ActorOverlay(Actor& actor);
    ~ActorOverlay() override = default;
    void BeforeDraw(HudTextBox& box) override;
    void AfterDraw(HudTextBox& /*box*/) override {}
    // The HP bar: frame 0 at the head point, the fill clipped to the HP share.
    void Draw();
    // Queues the bar on the HUD painter when Draw may put a pixel on the
    // display (an actor out of sight queues nothing). The place and HP
    // share worked out for the test are kept for that queued draw: nothing
    // moves an actor or changes its HP between the queueing and the HUD
    // pass of one frame, and the bar need not find its head point twice.
    bool Queue(HudPainter& hud);

protected:
    // The bar's centre on the screen and its HP share.
    void Bar(int& screenX, int& screenY, int& percent) const;

    Actor* player_ = nullptr;   // the actor when it is a player
    Actor* monster_ = nullptr;  // the actor when it is a monster
    Actor* actor_ = nullptr;

private:
    void DrawAt(SpriteImage* picture, int screenX, int screenY, int percent) const;
    struct Queued {
        int x = 0, y = 0, percent = 0;
        SpriteImage* picture = nullptr;
        bool pending = false;
    } queued_;
};
