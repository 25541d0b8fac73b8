/*
 * Keeps the player's accepted and finished tasks and turns them into the rows, tips, hints and
 * notices shown to the player. Server entries come in through AddTask and AddFinishedTask, which
 * join each to its table record by id; BuildTaskTree then groups a list by place and inserts
 * header rows, so row indexes shift with each rebuild. GetListRow, GetTypeText and the text
 * builders read those rows. Rows and recommended tasks hold raw pointers into the loaded tables,
 * so LoadTables has to run first and empties them on a reload. Acceptance checks and
 * recommendations compare records with the player's facts and the finished lists.
 */
#include "features/social/quest_mgr.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "core/text_util.h"
#include "features/base/feature_modules.h"
#include "features/social/quest_api.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/res_tables.h"

namespace {

using namespace task_rec;

GameTaskMgr* g_taskMgr = nullptr;

constexpr const char kNullHint[] = "Null Hint";
// GetTaskHint builds the hint of these three ids from the step bytes instead of looking up a hint
// record per step.
constexpr int kFamilyCycleTask = 350, kTreasureTask = 351, kCycleTrunkTask = 322;
// ov_fmcycletask.bin records and ov_cycletrunk.bin entries.
constexpr int kCycType = 4, kCycPlace = 48, kCycPlaceBytes = 36, kCycTarget = 84, kCycTargetBytes = 32,
              kCycCount = 116, kCycSecond = 124, kCycSecondBytes = 32, kCycSize = 156;
// ov_fmtreasure.bin: place id, place text.
constexpr int kTreasurePlace = 48, kTreasurePlaceBytes = 32, kTreasureSize = kTreasurePlace + kTreasurePlaceBytes;
// ov_hint.bin: the key, then the text (1,023 characters at most).
constexpr int kHintText = 4, kHintSize = kHintText + GameTaskMgr::kHintTextBytes;
// ov_desc.bin's item name.
constexpr int kItemName = 4, kItemNameBytes = 32;

int32_t I32(const uint8_t* r, int at) { return bytes::LoadLeI32(r + at); }

std::string Field(const uint8_t* r, int at, int width) { return RecordText(r, at, width); }

std::string Title(const uint8_t* r) { return Field(r, kTitle, kTitleBytes); }

TaskPlayer MainPlayerFacts() {
    TaskPlayer p;
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    // The default-constructed result has present false, which callers test before they trust any
    // other field.
    if (!me) return p;
    p.present = true;
    p.level = me->Attrib().GetValue(42);
    p.honour = me->Attrib().GetValue(68);
    p.profession = me->GetProfession();
    p.baseProfession = me->GetBaseProfession();
    return p;
}

// Goals of a wire entry: a count byte and five 6-byte goals; the count is
// clamped to the five places (the excess logged once, by AddTask).
int ReadGoals(const uint8_t* entry, int countAt, TaskGoal* goals, int taskId, const char* what, bool log = true) {
    // The count byte is read as signed, so 0xFF becomes -1 and is clamped to 0 rather than to
    // five.
    int n = static_cast<int8_t>(entry[countAt]);
    if (n < 0 || n > TaskEntry::kMaxGoals) {
        if (log) LogError("Task %d: %s goal count %d out of 0..%d", taskId, what, n, TaskEntry::kMaxGoals);
        n = std::clamp(n, 0, TaskEntry::kMaxGoals);
    }
    // All five places are reset first, because the target may still hold the goals of an earlier
    // message beyond the new count.
    for (int i = 0; i < TaskEntry::kMaxGoals; ++i) goals[i] = TaskGoal{};
    for (int i = 0; i < n; ++i) {
        // Goal i begins at countAt + 1 + 6 * i. With countAt 39 the five goals fill bytes 40 to
        // 69, which is why the next count sits at 70 and its goals end at byte 100.
        const uint8_t* g = entry + countAt + 1 + i * 6;
        goals[i].id = bytes::LoadLeI16(g);
        goals[i].reached = bytes::LoadLe16(g + 2);
        goals[i].needed = bytes::LoadLe16(g + 4);
    }
    return n;
}

std::string ItemName(int id) {
    const uint8_t* d = g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
    return d ? Field(d, kItemName, kItemNameBytes) : std::string("不知名物品");
}

std::string MonsterName(int id) {
    // An unknown monster yields an empty name, so the goal line still appears with its numbers;
    // ItemName puts a fixed placeholder there instead.
    const char* n = g_pActorMgr ? g_pActorMgr->LookupMonster(id, nullptr, nullptr, 0) : nullptr;
    return n ? n : "";
}

// One goal line in the three forms: no fixed amount, under way, reached.
void AppendGoal(char* buf, int size, const TaskGoal& g, const std::string& name, bool colour, bool monster) {
    // The order of the tests matters: needed 0 must be caught first, or it would count as reached.
    // With needed 5, reached 3 prints "3/5", while reached 5 prints the fixed sentence without
    // numbers, in which the colour flag plays no part.
    if (g.needed == 0)
        SafeAppendf(buf, size, colour ? "%s/C20%d/C00个\n" : "%s%d个\n", name.c_str(), g.reached);
    else if (g.reached < g.needed)
        SafeAppendf(buf, size, colour ? "%s/C20%d/C00/%d个\n" : "%s%d/%d个\n", name.c_str(), g.reached, g.needed);
    else
        SafeAppendf(buf, size, monster ? "指定怪物%s\n" : "指定物品%s\n", name.c_str());
}

// Counts newline characters, so a last line without one is not counted and a text with none gives
// 0.
int CountLines(const char* text) {
    int n = 0;
    for (const char* p = text; *p; ++p) n += *p == '\n';
    return n;
}

}  // namespace

std::string RecordText(const uint8_t* record, int at, int width) {
    const char* p = reinterpret_cast<const char*>(record + at);
    // strnlen stops at the first zero byte or at the width, so a field that fills its whole width
    // needs no terminator.
    return std::string(p, strnlen(p, static_cast<size_t>(width)));
}


GameTaskMgr::GameTaskMgr() {
    // The most recently constructed manager is the one Instance returns.
    g_taskMgr = this;
    playerSource_ = &MainPlayerFacts;
}
GameTaskMgr::~GameTaskMgr() {
    // The pointer is cleared only if it still refers to this object, so destroying an older
    // manager leaves a newer one reachable.
    if (g_taskMgr == this) g_taskMgr = nullptr;
}
GameTaskMgr* GameTaskMgr::Instance() { return g_taskMgr; }

void GameTaskMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Tasks, *this, Name());
    hub.Claim(MessageGroup::Tasks, *this, Name());
    for (int kind = kFirstListKind; kind <= kCommendListKind; ++kind) hub.ClaimListRows(kind, *this, Name());
    // The range ends at 106 here as well, but the number means something else than it does for
    // rows: row kind 106 is the recommended list, tooltip type 106 a hint of the tracked task.
    for (int type = kFirstListKind; type <= kTaskHintTip; ++type) hub.ClaimTooltipType(type, *this, Name());
}

void GameTaskMgr::Register(ScriptHost& host) {
    LoadTables();
    RegisterTaskFuncs(host);
}

void GameTaskMgr::OnCharacterChosen() {
    // Both calls are needed: true empties the two finished lists, false the accepted one.
    ClearTasks(true);
    ClearTasks(false);
}

void GameTaskMgr::LoadTables() {
    // The rows are dropped before the tables are replaced, so no entry is left pointing into a
    // freed record.
    for (auto& l : lists_) l.clear();
    commend_.clear();
    tasks_ = LoadCheckedTable("ov_task.bin", kMinSize);
    hints_ = LoadCheckedTable("ov_hint.bin", kHintSize);
    cycleTasks_ = LoadCheckedTable("ov_fmcycletask.bin", kCycSize);
    treasures_ = LoadCheckedTable("ov_fmtreasure.bin", kTreasureSize);
    cycleTrunk_ = std::make_unique<CResChunkFile>("ov_cycletrunk.bin", 1);
}

TaskPlayer GameTaskMgr::Player() const { return playerSource_ ? playerSource_() : TaskPlayer{}; }

// ---- lists ------------------------------------------------------------------

std::vector<TaskEntry>* GameTaskMgr::List(int list) {
    return list >= 0 && list < kLists ? &lists_[list] : nullptr;
}
const std::vector<TaskEntry>* GameTaskMgr::List(int list) const {
    return list >= 0 && list < kLists ? &lists_[list] : nullptr;
}

int GameTaskMgr::GetTaskCount(int list) const {
    const auto* l = List(list);
    return l ? static_cast<int>(l->size()) : 0;
}

const TaskEntry* GameTaskMgr::GetTask(int list, int i) const {
    const auto* l = List(list);
    // The pointer goes into the vector, so it holds only until the list is changed. An index of -1
    // gives null, which lets callers pass a FindTaskById result straight in.
    return l && i >= 0 && i < static_cast<int>(l->size()) ? &(*l)[static_cast<size_t>(i)] : nullptr;
}

int GameTaskMgr::FindTaskById(int list, int id) const {
    const auto* l = List(list);
    // Ids of 0 or less are refused because header rows carry id 0 and would otherwise match.
    if (!l || id <= 0) return -1;
    for (size_t i = 0; i < l->size(); ++i)
        if ((*l)[i].id == id) return static_cast<int>(i);
    return -1;
}

int GameTaskMgr::FindTaskByName(int list, const char* text) const {
    const auto* l = List(list);
    if (!l || !text) return -1;
    for (size_t i = 0; i < l->size(); ++i) {
        const TaskEntry& e = (*l)[i];
        if (!e.record) break;
        // The id test skips header rows: they borrow the record of the first task below them and
        // would match by its title. A title matches when it contains the text; it need not equal
        // it.
        if (e.id > 0 && ContainsGbkText(Title(e.record).c_str(), text)) return static_cast<int>(i);
    }
    return -1;
}

void GameTaskMgr::ClearTasks(bool finished) {
    if (finished) {
        lists_[1].clear();
        lists_[2].clear();
    } else {
        lists_[0].clear();
    }
}

const uint8_t* GameTaskMgr::FindTaskRecord(int taskId) const {
    return tasks_ ? static_cast<const uint8_t*>(tasks_->Find(taskId)) : nullptr;
}

// Kind 2 goes to list 2 and every other kind to list 1. Adding, removing and looking up finished
// tasks all choose the list through this test, so they agree on where a task lives.
int GameTaskMgr::FinishedListOf(const uint8_t* record) const { return I32(record, kKind) == 2 ? 2 : 1; }

bool GameTaskMgr::IsFinished(int taskId) const {
    const uint8_t* r = FindTaskRecord(taskId);
    return r && FindTaskById(FinishedListOf(r), taskId) >= 0;
}

int GameTaskMgr::GetCategoryIndex(const std::string& place) {
    // emplace leaves an existing place untouched, and the counter moves only when one was added.
    // Places are numbered in the order they are first met: A gets 0, B gets 1, A again still 0.
    // BuildTaskTree sorts by this number, so it also sets the order of the groups.
    auto [it, added] = categories_.emplace(place, nextCategory_);
    if (added) ++nextCategory_;
    return it->second;
}

void GameTaskMgr::UpdateMarkFor(int taskId) const {
    // With a known NPC only its mark is redone; otherwise the marks of all NPCs are refreshed, as
    // there is no single one to address.
    if (NpcActor* npc = FindTaskNpc(taskId)) npc->UpdateTaskMark(taskId);
    else if (g_pActorMgr) g_pActorMgr->RefreshNpcTaskMarks();
}

void GameTaskMgr::AddTask(const uint8_t* entry) {
    if (!entry) return;
    const int id = bytes::LoadLeI16(entry);
    // An id already in the list is updated in place and keeps its row; only a new id is appended.
    // The new row has no place in the grouping until BuildTaskTree runs.
    int at = FindTaskById(0, id);
    if (at < 0) {
        const uint8_t* r = FindTaskRecord(id);
        // A task without a table record is dropped, since its place, title and texts all come from
        // the record.
        if (!r) return;
        TaskEntry e;
        e.id = id;
        e.record = r;
        e.category = GetCategoryIndex(Field(r, kPlace, kPlaceBytes));
        lists_[0].push_back(e);
        at = static_cast<int>(lists_[0].size()) - 1;
    }
    {
        TaskEntry& e = lists_[0][static_cast<size_t>(at)];
        // The count is a signed byte at offset 6, followed by 32 step bytes at 7 to 38, directly
        // before the monster goal count at 39. Clamping to 0..32 keeps the memcpy below inside
        // hintSteps.
        int n = static_cast<int8_t>(entry[6]);
        if (n < 0 || n > TaskEntry::kMaxHints) {
            LogError("Task %d: hint count %d out of 0..%d", id, n, TaskEntry::kMaxHints);
            n = std::clamp(n, 0, TaskEntry::kMaxHints);
        }
        e.hintCount = n;
        // The whole array is zeroed first, so a shorter set of steps leaves nothing of the
        // previous one behind.
        std::memset(e.hintSteps, 0, sizeof e.hintSteps);
        std::memcpy(e.hintSteps, entry + 7, static_cast<size_t>(n));
        e.acceptStamp = bytes::LoadLe32(entry + 2);
        // The low byte comes first: bytes 44 and 1 at offsets 101 and 102 give 1 * 256 + 44 = 300.
        e.completions = entry[102] * 256 + entry[101];
    }
    UpdateMarkFor(id);
    // The marks may have asked about other tasks; the entry is found again.
    TaskEntry& e = lists_[0][static_cast<size_t>(at)];
    e.monsterGoalCount = ReadGoals(entry, 39, e.monsterGoals, id, "monster");
    e.itemGoalCount = ReadGoals(entry, 70, e.itemGoals, id, "item");
}

void GameTaskMgr::AddFinishedTask(const uint8_t* entry) {
    if (!entry) return;
    const int id = bytes::LoadLeI16(entry);
    const uint8_t* r = FindTaskRecord(id);
    if (!r) return;
    // The record's kind, not the message, decides which finished list receives the task.
    const int list = FinishedListOf(r);
    int at = FindTaskById(list, id);
    if (at < 0) {
        TaskEntry e;
        e.id = id;
        e.record = r;
        e.category = GetCategoryIndex(Field(r, kPlace, kPlaceBytes));
        lists_[list].push_back(e);
        at = static_cast<int>(lists_[list].size()) - 1;
        if (NpcActor* npc = FindTaskNpc(id)) npc->UpdateTaskMark(id);
        // A newly finished task can be a prerequisite of others and so change their accept state;
        // hence all marks are refreshed, not just that of its own NPC.
        if (g_pActorMgr) g_pActorMgr->RefreshNpcTaskMarks();
    }
    TaskEntry& e = lists_[list][static_cast<size_t>(at)];
    // In this 8-byte entry the completion count is a single byte, unlike the two bytes of an
    // accepted entry.
    e.completions = entry[6];
    e.finishStamp = bytes::LoadLe32(entry + 2);
}

void GameTaskMgr::RemoveTask(int id, bool byKind) {
    const uint8_t* r = FindTaskRecord(id);
    if (!r) return;
    // byKind selects the finished list that fits the record, and false the accepted list. Header
    // rows are left alone; the next BuildTaskTree drops those that lost their last task.
    const int list = byKind ? FinishedListOf(r) : 0;
    const int at = FindTaskById(list, id);
    if (at >= 0) lists_[list].erase(lists_[list].begin() + at);
}

void GameTaskMgr::BuildTaskTree(int list) {
    std::vector<TaskEntry>* l = List(list);
    if (!l) return;
    // Headers and the blank row of an earlier build have id 0 and go first, so building twice does
    // not stack them.
    l->erase(std::remove_if(l->begin(), l->end(), [](const TaskEntry& e) { return e.id == 0; }), l->end());
    const bool accepted = list == 0;
    // Tasks are grouped by place, then ordered by accept time in list 0 and by finish time in the
    // others. The sort is stable, so equal stamps keep their present order.
    std::stable_sort(l->begin(), l->end(), [accepted](const TaskEntry& a, const TaskEntry& b) {
        if (a.category != b.category) return a.category < b.category;
        return accepted ? a.acceptStamp < b.acceptStamp : a.finishStamp < b.finishStamp;
    });
    std::vector<TaskEntry> out;
    // At worst each task is alone in its place and needs its own header, which doubles the row
    // count.
    out.reserve(l->size() * 2);
    for (size_t i = 0; i < l->size(); ++i) {
        // A header is put wherever the category changes. Sorted tasks A and C of category 0 and B
        // of category 1 become header, A, C, header, B. The header takes the record of its first
        // task so that GetListRow can read the place name from it.
        if (i == 0 || (*l)[i].category != (*l)[i - 1].category) {
            TaskEntry h;
            h.category = (*l)[i].category;
            h.record = (*l)[i].record;
            out.push_back(h);
        }
        out.push_back((*l)[i]);
    }
    // An empty accepted list keeps one blank row with a null record. Its count is then 1, and
    // GetListRow recognises the case by the missing record.
    if (accepted && out.empty()) out.push_back(TaskEntry{});
    *l = std::move(out);
}

// ---- texts ------------------------------------------------------------------

std::string GameTaskMgr::GetTaskDesc(int list, int i) const {
    const TaskEntry* e = GetTask(list, i);
    // The accepted list gives no description here whatever the row; header rows give none either.
    if (list == 0 || !e || e->id == 0 || !e->record) return "";
    char buf[kHintBytes] = "";
    CopyBoundedText(buf, Field(e->record, kDesc, kDescBytes).c_str());
    return buf;
}

std::string GameTaskMgr::FindHint(int taskId, int step) const {
    // The key holds the task id in the upper 16 bits and the step in the lower 16: task 3, step 2
    // gives 3 * 65536 + 2 = 196610. The mask keeps a large or negative step from spilling into the
    // id.
    const auto* r = hints_ ? static_cast<const uint8_t*>(hints_->Find(taskId << 16 | (step & 0xFFFF))) : nullptr;
    return r ? Field(r, kHintText, kHintTextBytes - 1) : "";
}

std::string GameTaskMgr::GetTaskHint(int list, int i, int ihint) const {
    const TaskEntry* e = GetTask(list, i);
    if (!e) return "";
    // This also guards the read of hintSteps below. A header row has a hint count of 0, so any
    // index on it is logged and answered with the null text.
    if (ihint < 0 || ihint >= e->hintCount) {
        LogError("Wrong task and hint: taskid=%d, ihint=%d, nhint=%d", e->id, ihint, e->hintCount);
        return kNullHint;
    }
    // For these tasks the step bytes together encode one single text, so index 0 returns it and
    // the other valid indexes return an empty string.
    if (e->id == kFamilyCycleTask || e->id == kCycleTrunkTask || e->id == kTreasureTask)
        return ihint == 0 ? GeneratedHint(*e) : "";
    // Same key as in FindHint; a step is a single byte here, so no mask is needed.
    const int key = e->id << 16 | e->hintSteps[ihint];
    const auto* r = hints_ ? static_cast<const uint8_t*>(hints_->Find(key)) : nullptr;
    if (!r) {
        LogError("Can't find hint record: taskid=%d, ihint=%d", e->id, ihint);
        return kNullHint;
    }
    char buf[kHintBytes] = "";
    SafeAppendf(buf, sizeof buf, " %s", Field(r, kHintText, kHintTextBytes - 1).c_str());
    return buf;
}

const uint8_t* GameTaskMgr::FindCycleTrunk(int id) const {
    const auto* page = cycleTrunk_ ? static_cast<const uint8_t*>(cycleTrunk_->GetAt(0)) : nullptr;
    if (!page) return nullptr;
    for (int i = 0; i < kMaxCycleEntries; ++i) {
        const uint8_t* e = page + kPageHeader + i * kCycleEntry;
        const int32_t eid = I32(e, 0);
        // An id of 0 ends the used entries. As this test comes before the comparison, a search for
        // id 0 finds nothing.
        if (eid == 0) break;
        if (eid == id) return e;
    }
    return nullptr;
}

std::string GameTaskMgr::GeneratedHint(const TaskEntry& e) const {
    if (e.id == kTreasureTask) return TreasureHint(e);
    const bool trunk = e.id == kCycleTrunkTask;
    // For these tasks the hint count serves as a state: 9 means the errand is done and gives a
    // fixed sentence, 8 means it is under way and the steps name a record, and any other count
    // gives no text.
    if (e.hintCount == 9) return trunk ? "已经收集完指定物品，回去交任务吧。" : "已经完成家族祭司的委托，回去做个汇报吧。";
    if (e.hintCount != 8) return "";
    // The first four step bytes form the id with the high byte first, unlike the little-endian
    // fields of the message itself: 0, 0, 1, 44 is 300.
    const int32_t cycleId = static_cast<int32_t>(bytes::LoadBe32(e.hintSteps));
    const uint8_t* rec = trunk ? FindCycleTrunk(cycleId)
                               : cycleTasks_ ? static_cast<const uint8_t*>(cycleTasks_->Find(cycleId)) : nullptr;
    return rec ? CycleHint(e, rec, trunk) : "";
}

std::string GameTaskMgr::CycleHint(const TaskEntry&, const uint8_t* rec, bool trunk) const {
    // The same offsets serve both sources, the trunk entries and the family task records, since
    // both are laid out in 156 bytes.
    const std::string place = Field(rec, kCycPlace, kCycPlaceBytes);
    const std::string target = Field(rec, kCycTarget, kCycTargetBytes);
    const std::string second = Field(rec, kCycSecond, kCycSecondBytes);
    const int count = bytes::LoadLe16(rec + kCycCount);
    const int type = static_cast<int8_t>(rec[kCycType]);
    char buf[kGeneratedBytes] = "";
    if (trunk) {
        // Of the trunk entries only type 1 has a sentence; another type returns an empty string,
        // as does an unknown type in the switch below.
        if (type == 1)
            SafeAppendf(buf, sizeof buf, "到%s去消灭%s,收集%d个%s，完成楚乐天的嘱托，记住你只有15分钟。", place.c_str(),
                        second.c_str(), count, target.c_str());
        return buf;
    }
    switch (type) {
    case 1:
    case 2: SafeAppendf(buf, sizeof buf, "到%s寻找洞察使者，转达家族祭司委托的事宜。", place.c_str()); break;
    case 3: SafeAppendf(buf, sizeof buf, "到%s消灭%d只%s,为家族出一份力。", place.c_str(), count, target.c_str()); break;
    case 4:
        SafeAppendf(buf, sizeof buf, "到%s消灭%s，收集%d个%s,为家族出一份力。", place.c_str(), second.c_str(), count,
                    target.c_str());
        break;
    case 5:
        SafeAppendf(buf, sizeof buf, "先到鲜花收购商领取花剪,再到%s寻找%s，收集%d个%s,为家族出一份力。", place.c_str(),
                    second.c_str(), count, target.c_str());
        break;
    default: break;
    }
    return buf;
}

std::string GameTaskMgr::TreasureHint(const TaskEntry& e) const {
    // The hint count is again a state: 17 means all is opened, 16 that places are still listed.
    // Sixteen bytes are exactly a two-byte count and seven two-byte place ids.
    if (e.hintCount == 17) return "宝箱已经完全打开，拿着你的元宝回去交任务吧。";
    if (e.hintCount != 16) return "";
    int c = bytes::LoadBe16(e.hintSteps);
    if (c == 0) return "";
    if (c > kMaxTreasurePlaces) {
        // The step bytes hold seven places after the count.
        LogError("Task %d: %d treasure places, %d listed", e.id, c, kMaxTreasurePlaces);
        c = kMaxTreasurePlaces;
    }
    char buf[kGeneratedBytes] = "你的宝箱地点为";
    int listed = 0;
    for (int i = 0; i < c; ++i) {
        // Place i is read from bytes 2 + 2 * i and the one after, high byte first; the seventh
        // uses bytes 14 and 15.
        const int place = bytes::LoadBe16(e.hintSteps + 2 + 2 * i);
        const auto* r = treasures_ ? static_cast<const uint8_t*>(treasures_->Find(place)) : nullptr;
        // A place without a record is skipped before listed is raised, so the colon still precedes
        // the first name shown and the list comma each later one.
        if (!r) continue;
        SafeAppendf(buf, sizeof buf, "%s%s", listed++ == 0 ? "：" : "、",
                    Field(r, kTreasurePlace, kTreasurePlaceBytes).c_str());
    }
    return buf;
}

std::string GameTaskMgr::GetTaskProgressText(int taskId) const {
    // An unaccepted task gives index -1, for which GetTask returns null and the text stays empty.
    const TaskEntry* e = GetTask(0, FindTaskById(0, taskId));
    if (!e) return "";
    char buf[kGeneratedBytes] = "";
    bool header = false;
    auto lines = [&](const TaskGoal* goals, int n, bool monster) {
        // A goal with id 0 ends the list even when the count promises more. The title line is
        // written with the first goal found, so a task without goals yields an empty string and
        // not a bare title.
        for (int i = 0; i < n && goals[i].id != 0; ++i) {
            if (!header) SafeAppendf(buf, sizeof buf, "/C09/F01任务追踪: /C00/F00\n");
            header = true;
            SafeAppendf(buf, sizeof buf, monster ? " 已杀死" : " 已获得");
            AppendGoal(buf, sizeof buf, goals[i], monster ? MonsterName(goals[i].id) : ItemName(goals[i].id), true,
                       monster);
        }
    };
    lines(e->itemGoals, e->itemGoalCount, false);
    lines(e->monsterGoals, e->monsterGoalCount, true);
    if (header) SafeAppendf(buf, sizeof buf, "\n");
    return buf;
}

std::string GameTaskMgr::GetTaskRequirementText(const uint8_t* r) const {
    const TaskPlayer p = Player();
    if (!p.present || !r) return "";
    // Code /C05 marks a requirement the player fails and /C00 one that is met. The comparisons
    // match those of MeetsTaskConditions, so a value equal to a limit passes.
    auto c = [](bool fails) { return fails ? "/C05" : "/C00"; };
    const int minL = I32(r, kMinLevel), maxL = I32(r, kMaxLevel), minH = I32(r, kMinHonour), maxH = I32(r, kMaxHonour);
    char buf[kHintBytes] = "";
    SafeAppendf(buf, sizeof buf, "\n最低等级:%s%5d/C00 最高等级:%s%5d\n/C00最低名誉:%s%5d /C00最高名誉:%s%5d\n/C00前置任务:",
                c(p.level < minL), minL, c(p.level > maxL), maxL, c(p.honour < minH), minH, c(p.honour > maxH), maxH);
    bool any = false;
    for (int i = 0; i < kPrereqCount; ++i) {
        const int pre = I32(r, kPrereqs + 4 * i);
        const uint8_t* pr = pre ? FindTaskRecord(pre) : nullptr;
        // Empty slots and ids without a record are left out; if nothing remains, the line ends
        // with the word for none.
        if (!pr) continue;
        SafeAppendf(buf, sizeof buf, "%s%s ", IsFinished(pre) ? "/C00" : "/C05", Title(pr).c_str());
        any = true;
    }
    if (!any) SafeAppendf(buf, sizeof buf, "无");
    return buf;
}

// ---- NPC marks ----------------------------------------------------------------

bool GameTaskMgr::MeetsTaskConditions(const uint8_t* r) const {
    const TaskPlayer p = Player();
    if (!p.present || !r) return false;
    // Both limits are inclusive: with limits 10 and 20, levels 10 and 20 still pass.
    if (p.level < I32(r, kMinLevel) || p.level > I32(r, kMaxLevel)) return false;
    if (p.honour < I32(r, kMinHonour) || p.honour > I32(r, kMaxHonour)) return false;
    for (int i = 0; i < kPrereqCount; ++i) {
        const int pre = I32(r, kPrereqs + 4 * i);
        if (pre == 0) continue;
        const uint8_t* pr = FindTaskRecord(pre);
        // A prerequisite that has no record is ignored; demanding it would block the task for
        // good, as AddFinishedTask does not store unknown ids.
        if (pr && FindTaskById(FinishedListOf(pr), pre) < 0) return false;
    }
    const int prof = I32(r, kProfession), base = I32(r, kBaseProfession);
    if (prof == 0 && base == 0) return true;
    // With a profession in the record, only that one has to match and the base is ignored. With
    // profession 0 and base 3, the player needs profession 0 and base profession 3, so one who
    // already has a profession is refused.
    return p.profession == prof && (prof != 0 || p.baseProfession == base);
}

int GameTaskMgr::GetTaskAcceptState(int taskId) {
    const uint8_t* r = FindTaskRecord(taskId);
    if (!r) return -2;
    // The result is 0 for a task under way, 1 for one that can be taken, -1 for a finished one
    // that cannot be taken again now, and -2 for an unknown task or unmet conditions. The accepted
    // list is asked first, so a repeatable task taken again counts as under way.
    if (FindTaskById(0, taskId) >= 0) return 0;
    if (FindTaskById(FinishedListOf(r), taskId) >= 0) return I32(r, kRepeatable) && MeetsTaskConditions(r) ? 1 : -1;
    return MeetsTaskConditions(r) ? 1 : -2;
}

int GameTaskMgr::CompareTaskLevel(int taskId) {
    const uint8_t* r = FindTaskRecord(taskId);
    const TaskPlayer p = Player();
    if (!r || !p.present) return -1;
    const int d = p.level - I32(r, kLevel);
    // A difference of one level either way counts as equal. For a player of level 20, a task of
    // level 18 gives 1, levels 19 to 21 give 0 and level 22 gives 2.
    return d > 1 ? 1 : d < -1 ? 2 : 0;
}

void GameTaskMgr::SetTaskNpc(int taskId, int npcId) { taskNpcs_[taskId] = npcId; }

void GameTaskMgr::RemoveTaskNpc(int npcId) {
    for (auto it = taskNpcs_.begin(); it != taskNpcs_.end(); ++it)
        if (it->second == npcId) {
            taskNpcs_.erase(it);
            return;
        }
}

NpcActor* GameTaskMgr::FindTaskNpc(int taskId) const {
    auto it = taskNpcs_.find(taskId);
    if (it == taskNpcs_.end() || !g_pActorMgr) return nullptr;
    Actor* a = g_pActorMgr->FindActor(it->second);
    // The stored id may belong to an actor that is gone or is no NPC; the kind test is what makes
    // the cast below valid.
    if (!a || a->GetKind() != kActorNpc || a->GetLifeState() == kLifeRemoved) return nullptr;
    return static_cast<NpcActor*>(a);
}

// ---- recommended tasks ------------------------------------------------------------

void GameTaskMgr::UpdateCommendTasks() {
    const TaskPlayer p = Player();
    // Without a player the previous recommendations stay; they are cleared only once the level to
    // compare with is known.
    if (!p.present) return;
    commend_.clear();
    if (!tasks_) return;
    std::vector<const uint8_t*> work;
    for (int i = 0; i < tasks_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(tasks_->GetAt(i));
        const int id = I32(r, kId);
        // Putting these ids in front lets the stable sort keep them ahead of other tasks with the
        // same minimum level, so the first pass reaches them before its limit of five.
        if (id >= 400 && id <= 404) work.insert(work.begin(), r);
        else work.push_back(r);
    }
    auto minLevel = [](const uint8_t* r) { return I32(r, kMinLevel); };
    std::stable_sort(work.begin(), work.end(), [&](auto a, auto b) { return minLevel(a) < minLevel(b); });
    // The base profession each of the tasks 400..404 is offered to.
    static constexpr int kGate[] = {4, 5, 3, 1, 2};
    int added = 0;
    for (const uint8_t* r : work) {
        // The first pass takes tasks starting at the player's level up to two above: for level 10,
        // minimum levels 10 to 12. The ascending order allows it to stop at the first
        // recommendable task beyond that.
        if (minLevel(r) < p.level || r[kCommend] == 0) continue;
        if (minLevel(r) > p.level + 2) break;
        const int id = I32(r, kId);
        const int state = GetTaskAcceptState(id);
        // State -2 is let through on purpose of the range: a task starting above the player's
        // level fails the conditions, yet belongs in this list.
        if (state == 0 || state == -1) continue;
        if (id >= 400 && id <= 404 && p.baseProfession != kGate[id - 400]) continue;
        commend_.push_back(r);
        if (++added == kMaxCommendPerPass) break;
    }
    added = 0;
    // The second pass walks down from the top, so it meets the tasks nearest below the player
    // first. For level 10 it takes minimum levels 9 and 8, provided the maximum level still admits
    // the player.
    for (auto it = work.rbegin(); it != work.rend(); ++it) {
        const uint8_t* r = *it;
        if (minLevel(r) >= p.level || I32(r, kMaxLevel) < p.level || r[kCommend] == 0) continue;
        if (minLevel(r) < p.level - 2) break;
        const int state = GetTaskAcceptState(I32(r, kId));
        if (state == 0 || state == -1) continue;
        commend_.push_back(r);
        if (++added == kMaxCommendPerPass) break;
    }
    // The second pass appended lower levels after higher ones, so the joined list, ten tasks at
    // most, is sorted once more.
    std::stable_sort(commend_.begin(), commend_.end(), [&](auto a, auto b) { return minLevel(a) < minLevel(b); });
}

const uint8_t* GameTaskMgr::GetCommendTask(int i) const {
    return i >= 0 && i < static_cast<int>(commend_.size()) ? commend_[static_cast<size_t>(i)] : nullptr;
}

// ---- list rows ------------------------------------------------------------------------

bool GameTaskMgr::GetListRow(int kind, int index, ListRow& row) {
    char line[ListRow::kTextBytes] = "";
    auto taskLine = [&](const uint8_t* r) {
        const int level = I32(r, kLevel);
        // A task without a positive level gets the plain form with no level number.
        if (level > 0) SafeAppendf(line, sizeof line, "  %s %d级", Title(r).c_str(), level);
        else SafeAppendf(line, sizeof line, "%s任务", Title(r).c_str());
        row.number[0] = I32(r, kId);
        row.number[1] = level;
    };
    if (kind == kCommendListKind) {
        if (commend_.empty() && index == 0) {
            row.SetText(0, "未完成推荐任务");
            return true;
        }
        const uint8_t* r = GetCommendTask(index);
        if (!r) return false;
        taskLine(r);
    } else {
        const int list = kind - kFirstListKind;
        const TaskEntry* e = GetTask(list, index);
        // Empty means either no rows at all or the lone blank row BuildTaskTree leaves; the count
        // of 1 is tested before that row is dereferenced.
        const bool empty = GetTaskCount(list) == 0 || (GetTaskCount(list) == 1 && !GetTask(list, 0)->record);
        if (empty && index == 0) {
            row.SetText(0, "当前无进行中任务");
            return true;
        }
        if (!e && kind == kFirstListKind) {
            // Past the accepted tasks: two separator rows, then the
            // recommended tasks.
            const int d = index - GetTaskCount(list) - 2;
            // With 4 accepted rows, indexes 4 and 5 give d of -2 and -1 and return false as
            // separators, while index 6 gives 0, the first recommended task. The headers count
            // among the accepted rows.
            const uint8_t* r = d >= 0 ? GetCommendTask(d) : nullptr;
            if (!r) return false;
            taskLine(r);
        } else if (!e || !e->record) {
            return false;
        } else if (e->id == 0) {
            // A place's header row: the place of the tasks under it.
            SafeAppendf(line, sizeof line, "%s任务", Field(e->record, kPlace, kPlaceBytes).c_str());
        } else {
            taskLine(e->record);
        }
    }
    row.SetText(0, line);
    return true;
}

bool GameTaskMgr::GetTaskTip(int kind, int index, std::string& out) {
    const int count = GetTaskCount(kind - kFirstListKind);
    if (kind == kFirstListKind && index >= count) {
        // Past the accepted tasks the recommended ones follow, after two
        // separator rows.
        if (index - count < 2) {
            out = "未完成推荐任务";
            return true;
        }
    }
    ListRow row;
    if (!GetListRow(kind, index, row)) return false;
    out = row.text[0];
    return !out.empty();
}

bool GameTaskMgr::GetTypeText(int type, int index, std::string& out) {
    out.clear();
    if (type >= kFirstListKind && type < kTaskHintTip) {
        // The result is dropped deliberately: true tells the caller that this type is handled,
        // even when the row has no tip and out stays empty.
        GetTaskTip(type, index, out);
        return true;
    }
    if (type != kTaskHintTip) return false;
    // A tracked id of 0 means nothing is tracked; the index -1 then makes GetTask return null.
    const int i = tracked_ ? FindTaskById(0, tracked_) : -1;
    const TaskEntry* e = GetTask(0, i);
    // A hover asks every frame: a step the task lacks shows nothing rather
    // than logging "Null Hint" each time.
    if (e && index >= 0 && index < e->hintCount) out = GetTaskHint(0, i, index);
    return true;
}

// ---- notices -------------------------------------------------------------------------

void GameTaskMgr::ShowTaskNotice(const char* text) {
    if (!text) return;
    const int lines = CountLines(text);
    // The number of lines is passed on with the text, and a text without a newline counts 0 lines
    // and is not shown.
    if (lines > 0)
        if (EffectMgr* fx = EffectMgr::Instance()) fx->ShowNotice(text, lines);
}

void GameTaskMgr::OnTaskProgress(const uint8_t* block, int length) {
    if (!block || length < 1) return;
    int n = block[0];
    // Only whole entries after the count byte are taken: a length of 300 leaves 299 bytes, which
    // hold two entries of 134. A count of 12 would then be cut to 2, so no entry is read past the
    // block.
    const int fits = (length - 1) / kProgressEntry;
    if (n > kMaxProgressEntries || n > fits) {
        LogError("Task progress: %d entries, %d taken", n, std::min(kMaxProgressEntries, fits));
        n = std::min({n, kMaxProgressEntries, fits});
    }
    for (int k = 0; k < n; ++k) {
        const uint8_t* entry = block + 1 + k * kProgressEntry;
        // The stored task is updated before its notice is built, so the two come from the same
        // entry.
        AddTask(entry);
        const int id = bytes::LoadLeI16(entry);
        TaskGoal items[TaskEntry::kMaxGoals], monsters[TaskEntry::kMaxGoals];
        // The goals are read again from the entry, not from the list, so the notice also works for
        // a task AddTask dropped for want of a record. Logging is off because AddTask reports bad
        // counts.
        const int ni = ReadGoals(entry, 70, items, id, "item", false);
        const int nm = ReadGoals(entry, 39, monsters, id, "monster", false);
        char buf[kGeneratedBytes] = "";
        int lines = 0;
        for (int i = 0; i < ni && items[i].id != 0; ++i, ++lines) {
            SafeAppendf(buf, sizeof buf, "已获得");
            AppendGoal(buf, sizeof buf, items[i], ItemName(items[i].id), false, false);
        }
        int killed = 0;
        for (int i = 0; i < nm && monsters[i].id != 0; ++i, ++lines, ++killed) {
            SafeAppendf(buf, sizeof buf, "已杀死");
            AppendGoal(buf, sizeof buf, monsters[i], MonsterName(monsters[i].id), false, true);
        }
        if (killed > 0) SafeAppendf(buf, sizeof buf, " \n");
        if (EffectMgr* fx = EffectMgr::Instance()) fx->ShowNotice(buf, lines);
    }
}
