/*
 * Passes each event first to an optional tap, then to FireUiEvent, whose result it returns.
 */
#include "gameapi/ui_event_fire.h"

#include "ui/widget/ui_glue.h"

namespace {
GameUiEventTap g_tap = nullptr;
}  // namespace

int FireGameUiEvent(int index, const UiEventArgs& args) {
    if (g_tap) g_tap(index, args);
    return FireUiEvent(index, args);
}

void SetGameUiEventTap(GameUiEventTap tap) { g_tap = tap; }
