#pragma once
// What a player shows after its head texts: the gathering bar, the stall
// bubble, the honour-title icon, the team leader flag and the quiz flag.
#include "world/effect/hud.h"

class PlayerActor;

class PlayerOverlay : public IHudTextHook {
public:
    explicit PlayerOverlay(PlayerActor& player) : player_(&player) {}
    ~PlayerOverlay() override = default;
    void BeforeDraw(HudTextBox& box) override;
    void AfterDraw(HudTextBox& /*box*/) override {}
    // Gathering bar, stall bubble, honour icon, leader flag and quiz flag.
    void Draw();

protected:
    PlayerActor* player_;
};
