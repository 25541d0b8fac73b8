/*
 * Decides what a dead player is shown: the instance's panel, a jade message box, another player's
 * revive offer, or the page of revive choices. OfferReviveChoices picks by place and jade, and
 * falls through to ShowReviveOptions when the jade is short. ShowReviveOptions puts waiting offers
 * first and then fires the event that suits the zone, with the bits from ReviveChoiceBits.
 */
#include "net/world/revive_options.h"

#include <cstdio>

#include "net/world/world_message_features.h"
#include "ui/widget/ui_glue.h"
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
    // Level 10 still gives 0; from level 11 the bag counts. Items 10251 and 3398 together give 1 |
    // 2 = 3.
    if (!mp || mp->Attrib().GetValue(42) <= kLowestLevel) return 0;
    int bits = 0;
    if (InBag(3329) || InBag(10251)) bits |= 1;
    if (InBag(3398)) bits |= 2;
    return bits;
}

void OfferReviveChoices(bool atDeath) {
    WorldMessageFeatures& m = MessageFeatures();
    const int jade = g_pItemMgr ? g_pItemMgr->jade : 0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "请问您是否需要原地立即复活，恢复所有生命值和魔法值？\n    原地复活不会扣除经验值和游戏币，需要消耗%d彩玉。",
                  kJadeForRevive);
    // The instance is tested first, so its panel wins even where the later conditions hold as
    // well.
    if (m.IsInPWorld()) {
        // The instance has its own revive panel instead of the ordinary one.
        EvalUiScript("UI.children.gameui.EndReviveTimeDlg()");
        if (atDeath) m.ClearReviveOffers();
        FireUiEvent(kUiOnInstanceRevive, UiEventArgs::Of(1, jade >= kJadeForRevive ? 1 : 0, 1));
    } else if (Features().IsLandWarActiveHere()) {
        if (g_pGameData) g_pGameData->ShowMessageBox(124, text, 0);
    } else {
        if (atDeath) {
            if (m.IsQuestionActive()) m.AbortQuestion();
            m.ClearReviveOffers();
        }
        // With 89 jade the choices appear, with 90 the box. The box needs the game data, so
        // without it nothing is shown.
        if (jade < kJadeForRevive)
            ShowReviveOptions();
        else if (g_pGameData)
            g_pGameData->ShowMessageBox(124, text, 31);
    }
}

bool ShowReviveOptions() {
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp || mp->GetLifeState() != kLifeDead) return false;
    // One waiting offer is shown per call, and the choices wait until no offer is left.
    if (MessageFeatures().ShowNextReviveOffer()) return false;
    const int bits = ReviveChoiceBits();
    // The page takes the bits and the second flag as two numbers.
    if (Features().GetPkZoneType() == kAlliancePkZone) {
        FireUiEvent(kUiOnReviveChoicePk, UiEventArgs::Of(bits, InBag(3400) ? 1 : 0));
    } else if (Features().IsInBattleFight()) {
        // The battlefield shows its own countdown.
    } else if (MessageFeatures().HasFamilyHouseRevive()) {
        FireUiEvent(kUiOnReviveChoiceHouse, UiEventArgs::Of(bits, 1));
    } else {
        FireUiEvent(kUiOnReviveChoice, UiEventArgs::Of(bits));
    }
    // Also true in a battle fight, where no event was fired.
    return true;
}
