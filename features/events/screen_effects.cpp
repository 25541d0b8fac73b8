/*
 * Plays a screen effect chosen by number. Play sends numbers above 1000 straight to the effect
 * manager, looks the others up in a fixed table, and hands those without a row to the quiz. A
 * row's place decides whether it becomes weather, an effect object in the world, a shake or a UI
 * event. The shake is only state: Play starts it and the module's Tick runs its clock.
 */
#include "features/events/screen_effects.h"

#include <algorithm>

#include "core/log.h"
#include "features/base/feature_modules.h"
#include "features/base/item_services.h"
#include "gameapi/ui_event_fire.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

ScreenEffects* g_effects = nullptr;

constexpr int kUiEffect79 = 307;

// Decides how a row is played and what it needs. Actor and ActorHigh need a living lookup of the
// given actor id, Player uses the main player and ignores that id, and Shake and UiEvent have no
// name or file, so their what is null.
enum class Place : uint8_t { Weather, Actor, ActorHigh, Player, Shake, UiEvent };
struct EffectById {
    int id;
    Place place;
    const char* what;  // the weather's name or the effect file
    // Rows that leave it out keep the duration. A request for 5000 ms runs 10000 ms for row 77 and
    // 15000 ms for row 78.
    int times = 1;     // the duration's factor
};
// Each id may appear once: the search in Play does not stop at a match, so a later duplicate would
// win. Adding a row also takes that number away from the quiz, which gets the ids missing here,
// such as 6 to 34.
constexpr EffectById kTable[] = {
    {0, Place::Weather, "goldrain"},          {1, Place::Weather, "firerain"},
    {2, Place::Weather, "bloodrain"},         {3, Place::Shake, nullptr},
    {4, Place::Actor, "TFX322_30.eff"},       {5, Place::Weather, "roserain"},
    {35, Place::Weather, "snowflake"},        {36, Place::Weather, "proposemarriage"},
    {37, Place::Actor, "TFX9064.eff"},        {38, Place::ActorHigh, "TFX9304.eff"},
    {39, Place::Actor, "TFX9140.eff"},        {40, Place::Player, "TFX9325.eff"},
    {41, Place::Player, "TFX9327.eff"},       {42, Place::Player, "TFX9549.eff"},
    {43, Place::Player, "TFX9550.eff"},       {44, Place::Player, "TFX9551.eff"},
    {45, Place::Player, "TFX9552.eff"},       {46, Place::ActorHigh, "TFX9612.eff"},
    {61, Place::Actor, "TFX9676.eff"},        {62, Place::Actor, "TFX9677.eff"},
    {63, Place::Actor, "TFX9678.eff"},        {66, Place::Weather, "butterfly"},
    {73, Place::Actor, "TFX9798.eff"},        {74, Place::Actor, "TFX9799.eff"},
    {75, Place::Actor, "TFX9800.eff"},        {76, Place::Actor, "TFX9801.eff"},
    {77, Place::Weather, "smallsendflower", 2}, {78, Place::Weather, "bigsendflower", 3},
    {79, Place::UiEvent, nullptr},
};
// kServerEffects is itself excluded: 1001 is the first server effect, while 1000 still goes
// through the table.
constexpr int kServerEffects = 1000, kHigher = 150;

EffectMgr* Fx() { return EffectMgr::Instance(); }

}  // namespace

// Replaces a shake still in progress. A negative duration becomes zero, so Running is false from
// the start.
void ScreenShake::Start(int k, int32_t ms) {
    kind = k;
    duration = std::max<int32_t>(0, ms);
    elapsed = 0;
    amplitudeX = k == 0 ? 4 : 8;
    amplitudeY = k == 0 ? 3 : 6;
    frequencyX = k == 0 ? 0.067 : 0.06;
    frequencyY = k == 0 ? 0.063 : 0.06;
}

void ScreenShake::Tick(uint32_t ms) {
    // Added in 64 bits so a large step cannot overflow, then held at the duration. With 490 of 500
    // ms elapsed, a step of 20 gives 500 and the shake stops.
    if (Running()) elapsed = static_cast<int32_t>(std::min<int64_t>(int64_t{elapsed} + ms, duration));
}

ScreenEffects::ScreenEffects() { g_effects = this; }
ScreenEffects::~ScreenEffects() {
    if (g_effects == this) g_effects = nullptr;
}

void ScreenEffects::Install(FeatureModules& hub) { hub.Claim(MessageGroup::ScreenEffects, *this, Name()); }

bool ScreenEffects::PlaceEffectAt(int x, int y, int32_t ms, const char* file) {
    EffectMgr* fx = Fx();
    EffectObject* e = fx ? fx->CreateEffectObject(file, x, y, -1, 0.0f, 0) : nullptr;
    if (!e) return false;
    // The duration is not among the creation arguments, so it is set on the object before the
    // manager receives it.
    e->duration = ms;
    e->x = x;
    e->y = y;
    fx->AddObject(e);
    return true;
}

// The result tells whether the number found its target, not whether something became visible: a
// missing effect manager still gives 1, a missing actor or main player gives 0.
int32_t ScreenEffects::Play(int32_t id, int32_t actorId, int32_t ms) {
    if (id > kServerEffects) {
        if (EffectMgr* fx = Fx()) fx->ShowServerEffect(nullptr, id, actorId, ms);
        return 1;
    }
    const EffectById* row = nullptr;
    for (const EffectById& r : kTable)
        if (r.id == id) row = &r;
    if (!row) {
        // The quiz gets the number alone; actor and duration do not apply there.
        GetItemServices().PlayQuizScreenEffect(id);
        return 1;
    }
    // Two and three times the duration, kept within the clock's range.
    const int32_t duration = static_cast<int32_t>(std::clamp<int64_t>(int64_t{ms} * row->times, INT32_MIN, INT32_MAX));
    switch (row->place) {
    case Place::Weather:
        if (EffectMgr* fx = Fx()) {
            fx->ShowServerEffect(row->what, 0, actorId, duration);
            // What the server asked for shows in the log: the weather that now runs.
            if (fx->SpecialWeather() && fx->SpecialWeatherName() == row->what)
                LogMessage("screen effect %d: weather %s running for %d ms", id, row->what, fx->SpecialWeatherTime());
        }
        return 1;
    case Place::Shake: shake_.Start(0, duration); return 1;
    case Place::UiEvent: FireGameUiEvent(kUiEffect79, UiEventArgs::Of("")); return 1;
    case Place::Actor:
    case Place::ActorHigh: {
        // Id 0 means no actor and is not looked up.
        Actor* a = g_pActorMgr && actorId ? g_pActorMgr->FindActor(actorId) : nullptr;
        if (!a) return 0;
        // ActorHigh subtracts kHigher from y, which places the effect 150 units further up the
        // screen.
        const int x = a->X(), y = a->Y() - (row->place == Place::ActorHigh ? kHigher : 0);
        if (PlaceEffectAt(x, y, duration, row->what))
            LogMessage("screen effect %d: %s placed at %d,%d for %d ms", id, row->what, x, y, duration);
        return 1;
    }
    case Place::Player: {
        CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
        if (!me) return 0;
        PlaceEffectAt(me->X(), me->Y(), duration, row->what);
        return 1;
    }
    }
    return 0;
}
