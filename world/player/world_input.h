#pragma once
// The world's side of the input: each frame in the world the game data picks
// the actor under the mouse, chooses the cursor and drains the input events.
// What the UI does not take becomes the main player's move, click or
// selection; the player's presence is tracked for the "away" status.
#include <cstdint>

#include "world/actor/actor.h"

class WorldInput {
public:
    static constexpr uint32_t kClickMs = 200;
    static constexpr uint32_t kAwayMs = 600000;
    enum OnlineStatus : uint32_t { kOnline = 0, kAway = 2 };

    // GameData::HandleWorldInput: picks, chooses the cursor (written into
    // cursor, 16 bytes) and handles the frame's events.
    void Handle(char* cursor, int cursorSize);
    void PickActorAtMouse();
    const char* ChooseCursor() const;
    int32_t pickedId() const { return pickedId_; }
    uint32_t onlineStatus() const { return onlineStatus_; }
    void SetOnlineStatus(uint32_t value) { onlineStatus_ = value; }

private:
    void OnLeftDown(Actor* picked, const PointXY& at, const char* cursor);
    void OnLeftUp(Actor* picked, const PointXY& at);

    int32_t pickedId_ = 0;
    uint32_t onlineStatus_ = kOnline;
    uint32_t lastInputTick_ = 0;
    bool inputLastFrame_ = false;
    uint32_t leftDownTick_ = 0;
    bool gatherMark_ = false;
};

// The mouse's map point: its tracked position plus the view's origin, clamped
// into the map.
PointXY GetMouseMapPos();
// Whether the map cell under a pixel carries a flag (2 fishing water, 4 mine,
// 128 forbidden); false outside the map.
bool CellHasFlag(int x, int y, int flag);
