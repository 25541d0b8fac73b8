/*
 * Forwards a single game event to the page scripts: after installation, event 1332 fires the
 * panel's UI event with `args.a`, and other ids are ignored.
 */
#include "gameapi/master_ui_hook.h"

#include "gameapi/game_event_dispatch.h"
#include "gameapi/ui_event_fire.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"

namespace {
constexpr uint32_t kEventMasterPanel = 1332;
}  // namespace

void OnMasterUiEvent(uint32_t id, const GameEventArgs& args) {
    if (id == kEventMasterPanel) FireGameUiEvent(kUiOnMasterPanel, UiEventArgs::Of(args.a));
}

void InstallMasterUiHook() { AddGameEventHook(GameEventHookSlot::kMaster, OnMasterUiEvent); }
