#pragma once
// What the effect manager, the HUD, the ticker and the credits need from the
// game above them: the actors (throttle, head bubbles, HP bar) and a few
// callbacks (system lines, screens, the mouse, widget lookup). Each is
// installed from above; until then the stand-ins log "not available" once
// and answer with the failure value.
#include <cstdint>
#include <functional>
#include <string>

#include "gfx/rect.h"

// One live actor as the effect manager sees it.
struct EffectActorView {
    int id = 0;
    int kind = 0;         // 0 player actor, others NPCs, monsters, pets ...
    int lifeState = 0;    // 1 alive
    int gender = 0;       // player actors: non-zero for the second gender
    int x = 0, y = 0;     // map position (the foot point of its avatar)
    int topOffset = 0;    // the avatar's top offset above the foot point
    Rect avatarBounds;    // the avatar's rectangle in map pixels
    int64_t hp = 0, maxHp = 0;
};

class IEffectActors {
public:
    virtual ~IEffectActors() = default;
    // Effects attached to every actor together.
    virtual int CountAttachedEffects() = 0;
    virtual int GetAttachedEffectCount(int actorId) = 0;
    virtual bool HasAttachedEffect(int actorId, const char* file) = 0;
    // 0 when there is no main player (or no target, no pet).
    virtual int GetMainPlayerId() = 0;
    virtual int GetMainPlayerTargetId() = 0;
    virtual int GetMainPlayerPetId() = 0;
    // False when no actor of that id exists.
    virtual bool FindActor(int id, EffectActorView& out) = 0;
};

// The caller keeps ownership; null restores the stand-in.
void SetEffectActors(IEffectActors* actors);
IEffectActors& EffectActors();
// The installed one; null while the stand-in answers.
IEffectActors* InstalledEffectActors();

// Callbacks set from above; an empty one logs "not available" once.
struct EffectCallbacks {
    std::function<void(const char* text)> showSysMsg;
    std::function<void(int on)> setInBattle;
    std::function<void(const char* screen)> showScreen;
    std::function<bool(int& x, int& y)> mousePosition;
    // The id of the widget at a UI path; 0 when there is none.
    std::function<int(const char* path)> findWidget;
};
void SetEffectCallbacks(const EffectCallbacks& callbacks);
void EffectShowSysMsg(const char* text);
void EffectSetInBattle(int on);
void EffectShowScreen(const char* screen);
bool EffectMousePosition(int& x, int& y);
int EffectFindWidget(const char* path);
