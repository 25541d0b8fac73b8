/*
 * Carries the world model's upward calls to whichever sinks are installed. Two file-local pointers
 * start at default objects, whose methods mostly log that the service is absent and return 0 where
 * a value is due. The system-line functions build bounded text and hand it to the current event
 * sink, so installing a sink redirects them too.
 */
#include "world/game_event.h"

#include <cstdarg>
#include <cstdio>

#include "core/log.h"
#include "world/world_features.h"

namespace {

// LogError keeps each text once per run, so a missing layer is logged once.
void NotAvailable(const char* what) { LogError("%s not available", what); }

GameEventSink g_defaultEvents;
WorldNoticeSink g_defaultNotices;
GameEventSink* g_events = &g_defaultEvents;
WorldNoticeSink* g_notices = &g_defaultNotices;

}  // namespace

intptr_t GameEventSink::DispatchGameEvent(uint32_t, intptr_t, intptr_t) {
    NotAvailable("DispatchGameEvent");
    return 0;
}
// Logs the same text as the integer form, so the two share one log entry per run.
intptr_t GameEventSink::DispatchGameEvent(uint32_t, const GameEventArgs&) {
    NotAvailable("DispatchGameEvent");
    return 0;
}

// A plain lookup that blocks nothing by itself: 1276 gives true, 1277 false. A new event that
// carries texts or an actor needs its id here.
bool IsTypedGameEvent(uint32_t id) {
    switch (id) {
    case 1125: case 1229: case 1230: case 1232: case 1245: case 1275:
    case 1276: case 1279: case 1282: case 1287: case 1314:
        return true;
    default:
        return false;
    }
}
void GameEventSink::RaiseUiEvent(int, const char*) { NotAvailable("RaiseUiEvent"); }
void GameEventSink::UiMessageBox(int, const char*, const char* text) {
    NotAvailable("UiMessageBox");
    // Passed as data, so a percent sign in the text is not read as a format.
    LogMessage("%s", text ? text : "");
}
void GameEventSink::RefreshItemSlot(int, int, int) { NotAvailable("RefreshItemSlot"); }
int GameEventSink::GetGlobalQuery(int) {
    NotAvailable("GetGlobalQuery");
    return 0;
}
void GameEventSink::AddChatLine(int, int, const char* text, const char*, const char*) {
    NotAvailable("AddChatLine");
    LogMessage("%s", text ? text : "");
}
// The cooldowns live with the feature modules, behind the world's seam.
void GameEventSink::ClearCoolDown(int skillId) { Features().StopCoolDown(skillId); }
void GameEventSink::PetButlerStep() { NotAvailable("PetButlerStep"); }
void GameEventSink::StopGatheringUi() { NotAvailable("StopGatheringUi"); }
void GameEventSink::ShowSuitChangeButton(bool) { NotAvailable("ShowSuitChangeButton"); }

void WorldNoticeSink::PostChatMsg(int, const char* text) {
    NotAvailable("PostChatMsg");
    LogMessage("%s", text ? text : "");
}
void WorldNoticeSink::ShowActionHint(int) { NotAvailable("ShowActionHint"); }
int32_t WorldNoticeSink::GetServerSeconds() {
    NotAvailable("GetServerSeconds");
    return 0;
}

// The pointer is never left null, so GameEvents() dereferences it unchecked. An installed sink
// must be replaced before its owner destroys it.
void SetGameEventSink(GameEventSink* sink) { g_events = sink ? sink : &g_defaultEvents; }
GameEventSink& GameEvents() { return *g_events; }
void SetWorldNoticeSink(WorldNoticeSink* sink) { g_notices = sink ? sink : &g_defaultNotices; }
WorldNoticeSink& WorldNotices() { return *g_notices; }

namespace {
constexpr int kSysMsgSize = 2048;
constexpr int kSystemChannel = 1;
constexpr int kFlagsMainWindow = 16, kFlagsOtherWindow = 1;

// Text beyond 2047 characters is cut to leave room for the terminator. The buffer lives on this
// stack, so a sink that keeps the line has to copy it.
void SystemLine(int flags, const char* format, va_list args) {
    char text[kSysMsgSize];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    GameEvents().AddChatLine(kSystemChannel, flags, text, nullptr, nullptr);
}
}  // namespace

bool g_bDisplayFallback = false;

void ShowSysMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    SystemLine(kFlagsMainWindow, format, args);
    va_end(args);
}

void ShowSysMsgAlt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    SystemLine(kFlagsOtherWindow, format, args);
    va_end(args);
}

void ShowSysMsgText(const char* text) {
    char line[kSysMsgSize];
    // "50%d" comes out unchanged here; as a format it would ask for an argument nobody passed.
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    GameEvents().AddChatLine(kSystemChannel, kFlagsMainWindow, line, nullptr, nullptr);
}
