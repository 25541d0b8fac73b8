/*
 * Passes requests from the effect code up to whatever the game has installed: an actor source
 * behind a pointer, and a set of callbacks. Each request checks at call time whether its target is
 * there, so installing or removing one takes effect on the next call. With no target, the request
 * logs once and returns zero, false or nothing.
 */
#include "world/effect/effect_seams.h"

#include "core/log.h"

namespace {

// The flag belongs to the caller, so each one silences only its own message.
void NotAvailable(bool& logged, const char* what) {
    if (logged) return;
    logged = true;
    LogError("%s not available", what);
}

// All seven queries share one flag: the first miss of any kind logs, and the others then stay
// quiet. FindActor leaves its output view untouched.
class NoActors final : public IEffectActors {
public:
    int CountAttachedEffects() override { return Miss(); }
    int GetAttachedEffectCount(int) override { return Miss(); }
    bool HasAttachedEffect(int, const char*) override { return Miss() != 0; }
    int GetMainPlayerId() override { return Miss(); }
    int GetMainPlayerTargetId() override { return Miss(); }
    int GetMainPlayerPetId() override { return Miss(); }
    bool FindActor(int, EffectActorView&) override { return Miss() != 0; }

private:
    int Miss() {
        NotAvailable(logged_, "effect actors");
        return 0;
    }
    bool logged_ = false;
};

NoActors g_noActors;
IEffectActors* g_actors = nullptr;
EffectCallbacks g_callbacks;
bool g_loggedSys = false, g_loggedBattle = false, g_loggedScreen = false, g_loggedMouse = false,
     g_loggedWidget = false;

}  // namespace

// Only the pointer is kept, so it has to be reset to null before the installed object is
// destroyed.
void SetEffectActors(IEffectActors* actors) { g_actors = actors; }
IEffectActors& EffectActors() { return g_actors ? *g_actors : g_noActors; }
IEffectActors* InstalledEffectActors() { return g_actors; }

// The whole set is replaced, not merged: passing a set with one callback filled in empties the
// other four.
void SetEffectCallbacks(const EffectCallbacks& callbacks) { g_callbacks = callbacks; }

void EffectShowSysMsg(const char* text) {
    if (g_callbacks.showSysMsg) return g_callbacks.showSysMsg(text ? text : "");
    NotAvailable(g_loggedSys, "ShowSysMsg");
}
void EffectSetInBattle(int on) {
    if (g_callbacks.setInBattle) return g_callbacks.setInBattle(on);
    NotAvailable(g_loggedBattle, "SetInBattle");
}
void EffectShowScreen(const char* screen) {
    if (g_callbacks.showScreen) return g_callbacks.showScreen(screen ? screen : "");
    NotAvailable(g_loggedScreen, "ShowScreen");
}
bool EffectMousePosition(int& x, int& y) {
    if (g_callbacks.mousePosition) return g_callbacks.mousePosition(x, y);
    NotAvailable(g_loggedMouse, "mouse position");
    // x and y are left as the caller had them.
    return false;
}
int EffectFindWidget(const char* path) {
    if (g_callbacks.findWidget) return g_callbacks.findWidget(path ? path : "");
    NotAvailable(g_loggedWidget, "widget lookup");
    return 0;
}
