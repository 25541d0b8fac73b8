// Message 29 bodies (byte 0 picks the operation's shape, the rest is the
// body) through the network handler into the real quest manager with the
// demo task tables; then every list getter and text over every index, the
// accept states, the recommended tasks and every task script function. No
// count may leave its list and nothing may read past a record or a body.
#include <cstdint>
#include <string>

#include "features/base/feature_modules.h"
#include "features/social/quest_api.h"
#include "features/social/quest_mgr.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "ui/script/script_host.h"

namespace {

struct QuestWorld {
    FeatureModules hub;
    GameTaskMgr* mgr = nullptr;
};

QuestWorld& Q() {
    static QuestWorld& q = *new QuestWorld;
    if (q.mgr) return q;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    q.mgr = new GameTaskMgr();
    q.hub.Add(std::unique_ptr<FeatureModule>(q.mgr));
    q.hub.Install();
    q.hub.RegisterAll(*w.data->scriptHost());
    return q;
}

void Script(ScriptHost& s, const std::string& text) { (void)s.DoString(text.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    QuestWorld& q = Q();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    GameTaskMgr& m = *q.mgr;
    w.client->Dispatch(29, size > 1 ? data + 1 : nullptr, static_cast<int>(size - 1));
    if (data[0] & 1) m.OnTaskProgress(data + 1, static_cast<int>(size - 1));
    if (data[0] & 2) m.UpdateCommendTasks();

    for (int list = -1; list <= GameTaskMgr::kLists; ++list) {
        const int n = m.GetTaskCount(list);
        FUZZ_CHECK(n >= 0);
        for (int i = -1; i <= n; ++i) {
            const TaskEntry* e = m.GetTask(list, i);
            FUZZ_CHECK((e != nullptr) == (i >= 0 && i < n));
            (void)m.GetTaskDesc(list, i);
            if (!e) {
                FUZZ_CHECK(m.GetTaskHint(list, i, 0).empty());
                continue;
            }
            FUZZ_CHECK(e->hintCount >= 0 && e->hintCount <= TaskEntry::kMaxHints);
            FUZZ_CHECK(e->itemGoalCount >= 0 && e->itemGoalCount <= TaskEntry::kMaxGoals);
            FUZZ_CHECK(e->monsterGoalCount >= 0 && e->monsterGoalCount <= TaskEntry::kMaxGoals);
            for (int h = -1; h <= e->hintCount; ++h) FUZZ_CHECK(m.GetTaskHint(list, i, h).size() < 1024);
            FUZZ_CHECK(m.GetTaskProgressText(e->id).size() < 512);
            if (e->record) {
                (void)m.GetTaskRequirementText(e->record);
                (void)m.MeetsTaskConditions(e->record);
            }
            (void)m.GetTaskAcceptState(e->id);
            (void)m.CompareTaskLevel(e->id);
            (void)m.FindTaskById(list, e->id);
        }
        (void)m.FindTaskByName(list, size > 2 ? std::string(reinterpret_cast<const char*>(data + 1), 2).c_str() : "");
    }
    for (int i = -1; i <= m.GetCommendCount(); ++i) (void)m.GetCommendTask(i);
    FUZZ_CHECK(m.GetCommendCount() <= 2 * GameTaskMgr::kMaxCommendPerPass);

    // The script view over every row of every list, one past each end.
    for (int list = 0; list <= GameTaskMgr::kLists + 1; ++list) {
        const int rows = GetTaskNumber(list);
        for (int i = -1; i <= rows; ++i) {
            TaskInfo info;
            if (GetTaskInfo(list, i, info)) {
                FUZZ_CHECK(info.prize.size() < 4096 && info.title.size() < 4096);
                FUZZ_CHECK(info.nhint >= 0 && info.nhint <= TaskEntry::kMaxHints);
                FUZZ_CHECK(static_cast<int>(info.hints.size()) == (info.hasHints ? info.nhint : 0));
            }
        }
    }
    ScriptHost& s = *w.data->scriptHost();
    Script(s, "local n = TaskGetNumber(1) for i = -1, n do local t = TaskGetInfo(1, i) "
              "local h = TaskGetHint(1, i, 0) local c = TaskGetHint(2, i, 1) end "
              "TaskFindByName(1, 'a') TaskFindByName(3, '') UpdateCommendTask() TaskActive(351)");
    return 0;
}
