// Game events the dispatcher turns into UI events, in id order. Rows marked
// kSpecial are worked out by the dispatcher itself (message box, shop title,
// private lines, mail result, target panel, repair cost).
#include "gameapi/game_event_tables.h"

#include <algorithm>
#include <iterator>

#include "uires/ui_event_ids.h"

namespace {

using V = EventValues;

// Keep the ids strictly ascending, because FindGameEventRow searches by halving and a row out of
// place may never be found. Several ids may share one UI event, as 1275, 1276 and 1282 do with
// kUiOnPrivateLine. An event of -1 goes with kSpecial here, since such a row has no UI event for
// its values to go to.
const GameEventRow kRows[] = {
    {1124, kUiOnPlayerPanels, V::kAB},
    {1125, -1, V::kSpecial},  // the game message box
    {1126, kUiOnEvent48Row, V::kNone},
    {1226, kUiOnNpcDialog, V::kOpen},
    {1227, kUiOnNpcShop, V::kSpecial},
    {1229, kUiOnTrade, V::kOpenText},
    {1230, kUiOnCountPrompt, V::kLoHiText},
    {1231, kUiOnStorage, V::kOpenAOr0B},
    {1232, kUiOnPlayerMenu, V::kText},
    {1233, kUiOnTradeProgress, V::kTradeBits},
    {1236, kUiOnTeamChanged, V::kTeam},
    {1237, kUiOnEvent58Row, V::kOpen},
    {1238, kUiOnSkillListsA, V::kNone},
    {1239, kUiOnRepairPanel, V::kOpen},
    {1240, kUiOnItemPanel, V::kOpenAOr0},
    {1241, kUiOnQuestList, V::kQuest},
    {1242, kUiOnComposePanel, V::kOpenAB},
    {1243, kUiOnRecipeChosen, V::kCompose},
    {1274, kUiOnMessengerQueue, V::kA},
    {1275, kUiOnPrivateLine, V::kSpecial},
    {1276, kUiOnPrivateLine, V::kSpecial},
    {1277, kUiOnBuddyList, V::kA},
    {1279, kUiOnTalkTo, V::kText},
    {1282, kUiOnPrivateLine, V::kSpecial},
    {1284, kUiOnTransport, V::kA},
    {1285, kUiOnMailList, V::kNone},
    {1286, kUiOnMailOpened, V::kA},
    {1287, kUiOnMailSent, V::kSpecial},
    {1290, kUiOnJadeConsign, V::kAB},
    {1304, kUiOnStall, V::kStall},
    {1306, kUiOnStallGoods, V::kAB},
    {1307, kUiOnHintQueue, V::kA},
    {1308, kUiOnChatQueue, V::kA},
    {1309, kUiOnNewMail, V::kA},
    {1314, kUiOnTarget, V::kSpecial},
    {1315, kUiOnHairChange, V::kAB},
    {1316, kUiOnSkillLearn, V::kA},
    {1317, kUiOnSkillListsB, V::kNone},
    {1339, kUiOnHealerQuiz, V::kOpen},
    {1340, -1, V::kSpecial},  // the repair cost check
    {1344, kUiOnGatherSpot, V::kAB},
    {1424, kUiOnWorldEntered, V::kA},
    {1436, kUiOnNpcState9, V::kOpen},
    {1437, kUiOnGiftCodes, V::kNone},
    {1444, kUiOnMarriage, V::kNone},
    {1445, kUiOnWeddingDate, V::kNone},
    {1447, kUiOnJadeSub1, V::kA},
    {1448, kUiOnJadeSub2, V::kA},
    {1449, kUiOnJadeSub3, V::kA},
    {1450, kUiOnJadeSub37, V::kA},
};

}  // namespace

// Finds a row by binary search; the pointer refers to the constant table, so it stays valid for
// the whole run and nobody frees it.
const GameEventRow* FindGameEventRow(uint32_t id) {
    const auto* end = std::end(kRows);
    const auto* it = std::lower_bound(std::begin(kRows), end, id,
                                      [](const GameEventRow& r, uint32_t v) { return r.id < v; });
    // The search stops at the first id not below the wanted one, so a gap must be told from a hit:
    // 1228 lands on the row of 1229 and gives null. An id above 1450 lands on end, which must be
    // tested before it is read.
    return it != end && it->id == id ? it : nullptr;
}

const GameEventRow* GameEventRows(int* count) {
    // A caller that needs no count may pass null.
    if (count) *count = static_cast<int>(std::size(kRows));
    return kRows;
}
