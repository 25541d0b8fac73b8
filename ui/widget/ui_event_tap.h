#pragma once
// Sees each typed event fired on the current screen (FireUiEvent) before it
// fires, whether or not a screen takes it: tests check that numbers reach
// the page as numbers and texts as texts.
#include "ui/widget/ui_event_args.h"

using UiEventTap = void (*)(int index, const UiEventArgs& args);
// Installs a tap (null removes it).
void SetUiEventTap(UiEventTap tap);
