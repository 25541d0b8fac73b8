#include "gameapi/game_event_dispatch.h"

#include <cstdlib>

#include "gameapi/chat_lines.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/game_data.h"

namespace {

GameApiEvents g_events;

void FireCount(int uiEvent, intptr_t a) { FireUiEvent(uiEvent, UiEventArgs::Of(static_cast<int>(a))); }

}  // namespace

intptr_t DispatchGameEventToUi(uint32_t id, intptr_t a, intptr_t b) {
    switch (id) {
    case kEventPanelRefresh:
        FireUiEvent(kUiOnPlayerPanels, UiEventArgs::Of(static_cast<int>(a), static_cast<int>(b)));
        break;
    case kEventMessageBox: {
        const bool open = a != kHideBox;
        UiMessageBox(open ? 1 : 0, open ? reinterpret_cast<const char*>(a) : "", "Message", static_cast<int>(b));
        if (!open && g_pGameData) g_pGameData->ForgetMessageBox();
        break;
    }
    case kEventMessengerQueue: FireCount(kUiOnMessengerQueue, a); break;
    case kEventHintQueue: FireCount(kUiOnHintQueue, a); break;
    case kEventOtherQueue: FireCount(kUiOnChatQueue, a); break;
    default: break;
    }
    return UiRootInput(static_cast<int>(id), a, b);
}

intptr_t GameApiEvents::DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) {
    return DispatchGameEventToUi(id, a, b);
}

void GameApiEvents::RaiseUiEvent(int index, const char* argText) {
    // A text that is a whole number reaches the handler as a number.
    const char* text = argText ? argText : "";
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (*text && end && *end == '\0')
        FireUiEvent(index, UiEventArgs::Of(number));
    else
        FireUiEvent(index, UiEventArgs::Of(text));
}

void GameApiEvents::UiMessageBox(int kind, const char* title, const char* text) {
    ::UiMessageBox(kind, text ? text : "", title ? title : "", 0);
}

int GameApiEvents::GetGlobalQuery(int index) { return static_cast<int>(::GetGlobalQuery(index, 0.0f, nullptr)); }

void GameApiEvents::AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) {
    ::AddChatLine(channel, flags, text, sender, receiver);
}

void InstallGameApiEvents() { SetGameEventSink(&g_events); }
