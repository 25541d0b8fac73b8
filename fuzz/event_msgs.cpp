// The instanced events on the demo world: the quiz (1107), the pworld
// (1110), the match message's Shanhe result (1113 sub 11) and the mountain
// teams (90 sub 14) reach the real modules through the network handlers.
// Byte 0 picks the message; the rest is the body. Then the script
// functions, the rows, the tooltip, the ticks and the draws run over what
// the bodies left. No count may leave its list and nothing may read past a
// record or a body.
#include <cstdint>
#include <string>

#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/events/mt_teams.h"
#include "features/events/pworld.h"
#include "features/events/quiz.h"
#include "features/events/screen_effects.h"
#include "features/events/shanhe.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gfx/rect.h"
#include "ui/script/script_host.h"
#include "world/world_features.h"

namespace {

struct EventWorld {
    FeatureModules hub;
    QuizEvents* quiz = nullptr;
    PWorldMgr* pworld = nullptr;
    ShanheBattle* shanhe = nullptr;
    MtTeams* mt = nullptr;
};

EventWorld& E() {
    static EventWorld& e = *new EventWorld;
    if (e.quiz) return e;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    e.quiz = new QuizEvents();
    e.pworld = new PWorldMgr();
    e.shanhe = new ShanheBattle();
    e.mt = new MtTeams();
    for (FeatureModule* m : std::initializer_list<FeatureModule*>{e.quiz, e.pworld, e.shanhe, e.mt, new ScreenEffects()})
        e.hub.Add(std::unique_ptr<FeatureModule>(m));
    e.hub.Install();
    e.hub.RegisterAll(*w.data->scriptHost());
    // The history goes nowhere a run keeps.
    e.quiz->SetHistoryPath("/dev/null");
    return e;
}

const char* const kScripts[] = {
    "UseAnswerStar(0)", "UseAnswerStar(4)", "SetAnswerOption(0)", "SetAnswerOption(4)", "SetAnswerOption(7)",
    "SendDetailRankingReq(0)", "GetShanheWinnerScore()", "GetShanheWinnerCount()", "GetShanheLoserCount()",
    "GetMtTeamListNum()", "GetMtTeamListAt(0)", "GetMtTeamListAt(799)", "Mt_GetYHFDifNum()", "Mt_GetYHFDifAt(0)",
    "Mt_GetYHFFBName()", "Mt_GetYHFFBDesc()", "SetMtTeamType(0, 0, '')", "Mt_GetTeamMemNum()", "Mt_GetTeamMemAt(9)",
    "Mt_AmITeamLeader()", "Mt_GetFBStat()", "SendDeleteMtMem(3)",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    EventWorld& e = E();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    static const int kIds[] = {1107, 1110, 1113, 90};
    const int id = kIds[data[0] % 4];
    w.client->Dispatch(id, size > 1 ? data + 1 : nullptr, static_cast<int>(size - 1));
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    FUZZ_CHECK(e.quiz->OptionCount() >= 0 && e.quiz->OptionCount() <= 9);
    FUZZ_CHECK(e.quiz->RecordCount(1) <= 30 && e.quiz->RecordCount(2) <= 300);
    FUZZ_CHECK(e.shanhe->ListedWinners() <= 10 && e.shanhe->ListedLosers() <= 10);
    FUZZ_CHECK(e.shanhe->WinnerCount() + e.shanhe->LoserCount() <= 20);
    FUZZ_CHECK(e.mt->ShownCount() <= 800 && e.mt->MemberCount() <= 10);
    ListRow row;
    for (int kind : {146, 147, 148, 179, 181, 184, 185})
        for (int i : {0, 1, 9, 10, 299}) (void)e.hub.GetListRow(kind, i, row);
    std::string text;
    (void)e.hub.GetTypeText(179, data[0] & 7, text);
    std::vector<int64_t> children;
    (void)e.hub.GetTreeChildren(181, 0, children);
    e.quiz->UpdateQuiz(1000);
    e.pworld->Tick(1000);
    e.shanhe->Tick(1000);
    for (int kind : {34, 35, 37}) e.hub.DrawFeatureWidget(kind, Rect{0, 0, 200, 60}, 0);
    if (IDisplay* d = FeatureDisplay()) for (int type = 0; type < 5; ++type) e.pworld->DrawLines(*d, type);
    e.shanhe->DrawWinnerRow(0, 0, data[0] % 12);
    e.shanhe->DrawLoserRow(0, 20, data[0] % 12);
    (void)e.hub.DrawListRow(184 + data[0] % 2, data[0] % 12 - 1, 0, 40);
    e.hub.PlayScreenEffectById(static_cast<int32_t>(data[0]) * 5, 7, 1000);
    return 0;
}
