#include "net/world/revive_options.h"

#include <cstdio>

#include "net/world/world_message_features.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {
constexpr int kConsumables = 1;
constexpr int kLowestLevel = 10;  // the revive items work only above it
constexpr int kAlliancePkZone = 98;

bool InBag(int id) { return g_pItemMgr && g_pItemMgr->FindItem(kConsumables, id) >= 0; }
}  // namespace

int ReviveChoiceBits() {
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp || mp->Attrib().GetValue(42) <= kLowestLevel) return 0;
    int bits = 0;
    if (InBag(3329) || InBag(10251)) bits |= 1;
    if (InBag(3398)) bits |= 2;
    return bits;
}

bool ShowReviveOptions() {
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp || mp->GetLifeState() != kLifeDead) return false;
    if (MessageFeatures().ShowNextReviveOffer()) return false;
    const int bits = ReviveChoiceBits();
    char args[32];
    if (Features().GetPkZoneType() == kAlliancePkZone) {
        std::snprintf(args, sizeof args, "%d,%d", bits, InBag(3400) ? 1 : 0);
        GameEvents().RaiseUiEvent(kUiOnReviveChoicePk, args);
    } else if (Features().IsInBattleFight()) {
        // The battlefield shows its own countdown.
    } else if (MessageFeatures().HasFamilyHouseRevive()) {
        std::snprintf(args, sizeof args, "%d,%d", bits, 1);
        GameEvents().RaiseUiEvent(kUiOnReviveChoiceHouse, args);
    } else {
        std::snprintf(args, sizeof args, "%d", bits);
        GameEvents().RaiseUiEvent(kUiOnReviveChoice, args);
    }
    return true;
}
