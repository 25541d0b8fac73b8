// PK and revival on the demo world: byte 0 picks the input, the rest is its
// body: 0 a fight-team message (1112), 1 a revive offer (55), both through
// the network handlers, 2 the map entry's own fight team and state, 3 the
// map entry's PK values (zone type, in-zone flag, the 12-byte factor block). Then the script functions, the getters,
// the offer ticks and the tournament and member rows drawn run over what
// the bodies left. No list may outgrow its capacity and nothing may read
// past a body.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/items/fight_teams.h"
#include "features/items/pk_mgr.h"
#include "features/items/revive_offers.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gameapi/rows/list_rows.h"
#include "net/map_enter.h"
#include "tests/app/display/testdisplay/recording_display.h"
#include "ui/script/script_host.h"

namespace {

struct PkWorld {
    FeatureModules hub;
    PkMgr* pk = nullptr;
    FightTeamMgr* teams = nullptr;
    ReviveOffers* revive = nullptr;
};

PkWorld& P() {
    static PkWorld& p = *new PkWorld;
    if (p.pk) return p;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    p.pk = new PkMgr();
    p.teams = new FightTeamMgr();
    p.revive = new ReviveOffers();
    for (FeatureModule* m : std::initializer_list<FeatureModule*>{p.pk, p.teams, p.revive})
        p.hub.Add(std::unique_ptr<FeatureModule>(m));
    p.hub.Install();
    p.hub.RegisterAll(*w.data->scriptHost());
    return p;
}

const char* const kScripts[] = {
    "GetPKTeamInfo()",          "GetPkTeamMemInfo(0)",      "GetPkTeamMemInfo(4)",    "GetPkTeamMemInfo(5)",
    "CanInvitePKTeam()",        "PKListGetNumTeam()",       "PKListGetTeamInfoAt(0)", "PKListGetTeamInfoAt(999)",
    "PKListTeamInfoGetNum()",   "PKTeamInfoGetRowAt(0)",    "PKTeamInfoGetRowAt(4)",  "PKTeamGetFinalInfoAt(0)",
    "PKTeamGetFinalInfoAt(14)", "PKTeamGetFinalChampion()", "PKListSearchTeam('a')",  "PKListTeamDetail(0)",
    "SendDelPlayer(4)",         "GetMapPkDesc()",           "IsShowMapPkDesc()",      "GetPkMode()",
    "PKListSearchTeam('')",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    PkWorld& p = P();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    // The body in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> body(data + 1, data + size);
    const uint8_t* b = body.empty() ? nullptr : body.data();
    const int n = static_cast<int>(body.size());
    switch (data[0] % 4) {
    case 0: w.client->Dispatch(1112, b, n); break;
    case 1: w.client->Dispatch(55, b, n); break;
    case 2: {
        // The character record's own team and state, the record cut after them.
        std::vector<uint8_t> record(static_cast<size_t>(map_enter::kFightTeam) + body.size());
        std::copy(body.begin(), body.end(), record.begin() + map_enter::kFightTeam);
        p.hub.LoadEntryModule(WorldMessageFeatures::EntryModule::FightTeam, record.data(), static_cast<int>(record.size()));
        break;
    }
    default:
        if (n >= 2) p.hub.OnPkMapEnter(b[0], b[1], b + 2, n - 2);
        break;
    }
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    FUZZ_CHECK(p.teams->ReceivedCount() <= FightTeamMgr::kMaxRows && p.teams->RowCount() <= p.teams->ReceivedCount());
    FUZZ_CHECK(p.teams->DetailCount() <= FightTeamMgr::kMaxMembers);
    FUZZ_CHECK(p.teams->ownTeam().members.size() <= static_cast<size_t>(FightTeamMgr::kMaxMembers));
    FUZZ_CHECK(p.teams->ownTeam().name.size() <= static_cast<size_t>(FightTeamMgr::kNameBytes));
    FUZZ_CHECK(p.revive->Count() <= ReviveOffers::kMaxOffers);
    for (int i = 0; i < p.revive->Count(); ++i) FUZZ_CHECK(p.revive->At(i)->caster.size() <= ReviveOffers::kNameBytes);
    const int zone = p.pk->zoneType();
    FUZZ_CHECK(zone == 0 || zone == 1 || zone == 2 || zone == 3 || zone == 98 || zone == 99);
    (void)p.pk->GetPriceFactorA();
    (void)p.pk->CanAttackPlayer(7);
    (void)p.teams->Champion();
    p.revive->Tick(1000);
    // One display for every run: its log of draw calls is emptied each time,
    // or a long run grows it until the memory limit ends the run.
    static RecordingDisplay display;
    display.ClearLog();
    for (int kind : {FightTeamMgr::kMemberRows, FightTeamMgr::kListRows})
        for (int i : {0, 1, 4, 5, 999, 1000}) {
            UiItemDrawRecord r;
            r.w = 400;
            r.h = 20;
            r.ids.dragtype = kind;
            r.ids.index = i;
            (void)DrawFeatureListRow(r, display);
        }
    return 0;
}
