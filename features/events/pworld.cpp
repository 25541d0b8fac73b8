/*
 * Runs the client side of the instance fights of message 1110 and their ranking window.
 * HandlePWorldMessage is the way in: EnterDefence copies the instance's table record and starts
 * the clocks, ApplyWaveProgress sets them again from the server, and Tick moves them on between
 * messages. While inside_ is false, Tick, DrawLines and the progress messages do nothing. The
 * question flag raised on entering is lowered by EndFirstWaveCountdown, which both the leave
 * message and ResetPWorld call. Rankings stay as raw bytes in ranking_ and are decoded when a row
 * or tooltip asks for them.
 */
#include "features/events/pworld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/res_table.h"
#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/item_services.h"
#include "gameapi/ui_event_fire.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "net/requests/player_requests.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/player_team.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/player/main_player.h"
#include "world/world_sound.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"

namespace {

// Set by the constructor and cleared by the destructor, so the plain message and Lua functions can
// find the module.
PWorldMgr* g_pworld = nullptr;

constexpr int kMsgPWorld = 1110;
constexpr int kUiFight = 138, kUiEvent = 247, kUiRanking = 248, kUiInside = 249;
constexpr int kReviveTimer = 2;
constexpr const char* kDefenceTable = "ov_pworlddefend.bin";
constexpr const char* kQueryTable = "ov_pworldquery.bin";
constexpr const char* kDifficulty[] = {"普通", "困难", "难以置信"};
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;

void OnMessage(const uint8_t* body, int length) {
    if (g_pworld) g_pworld->HandlePWorldMessage(body, length);
}

int LuaSendDetailRankingReq(lua_State* L) {
    if (g_pworld) g_pworld->SendDetailRankingReq(ApiArgInt(L, 1));
    return 0;
}

constexpr ScriptName kNames[] = {{"SendDetailRankingReq", LuaSendDetailRankingReq}};

// Splits milliseconds, with negative values taken as 0. For 3725000 the hour is 1, the minutes
// (3725 - 3600) / 60 = 2 and the seconds 3725 - 3600 - 120 = 5.
void HourMinSec(int32_t t, int& h, int& m, int& s) {
    t = std::max<int32_t>(0, t);
    h = t / 3600000;
    m = (t / 1000 - h * 3600) / 60;
    s = t / 1000 - h * 3600 - m * 60;
}

// Pads a text with spaces to width bytes (longer texts stay whole).
void Pad(std::string& out, const std::string& text, size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

PWorldMgr::PWorldMgr() { g_pworld = this; }
// Undoes only its own registrations: a newer PWorldMgr keeps the pointer and the handler, and a
// handler set by someone else is left alone.
PWorldMgr::~PWorldMgr() {
    if (g_pworld != this) return;
    g_pworld = nullptr;
    if (RegisteredServerMessage(kMsgPWorld) == &OnMessage) RegisterServerMessage(kMsgPWorld, nullptr);
}

void PWorldMgr::Install(FeatureModules& hub) {
    RegisterServerMessage(kMsgPWorld, &OnMessage);
    hub.Claim(MessageGroup::PWorld, *this, Name());
    hub.ClaimEntryModule(EntryModule::InstanceMgr, *this, Name());
    hub.ClaimFeatureTimer(kReviveTimer, *this, Name());
    hub.ClaimListRows(kRankingRows, *this, Name());
    // The query tree is claimed as rows and as a tree because GetTreeChildren yields only node
    // ids; the text of each node comes from GetListRow.
    hub.ClaimListRows(kQueryTree, *this, Name());
    hub.ClaimTree(kQueryTree, *this, Name());
    hub.ClaimTooltipType(kRankingRows, *this, Name());
}

void PWorldMgr::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

void PWorldMgr::LoadEntryModule(EntryModule module, const uint8_t*, int) {
    if (module == EntryModule::InstanceMgr) ResetPWorld();
}

// The arrays are not copied, so the caller must keep them alive while the module reads them. Only
// the defence records have a size of their own; query records must be kQuerySize bytes apart.
void PWorldMgr::UseTables(const void* defence, int defenceCount, int defenceSize, const void* query, int queryCount) {
    testDefence_ = static_cast<const uint8_t*>(defence);
    testDefenceCount_ = defenceCount;
    testDefenceSize_ = defenceSize;
    testQuery_ = static_cast<const uint8_t*>(query);
    testQueryCount_ = queryCount;
    useTestTables_ = true;
}

// ---- tables ------------------------------------------------------------------------------------
const uint8_t* PWorldMgr::DefenceRecord(int index, int& count) const {
    // The count is filled in whatever the index is, so EnterDefence can ask for record 0 just to
    // learn it.
    if (useTestTables_) {
        count = testDefenceCount_;
        return index >= 0 && index < count ? testDefence_ + static_cast<size_t>(index) * testDefenceSize_ : nullptr;
    }
    CResTable* t = CResTableCache::Instance().GetTable(kDefenceTable);
    // A record holds the display kind at its last byte read.
    if (!t || !t->RequireRecordSize(kDefenceSize + 1)) {
        count = 0;
        return nullptr;
    }
    count = t->count;
    return static_cast<const uint8_t*>(t->GetAt(index));
}

int PWorldMgr::QueryCount() const {
    if (useTestTables_) return testQueryCount_;
    CResTable* t = CResTableCache::Instance().GetTable(kQueryTable);
    return t && t->RequireRecordSize(kQuerySize) ? t->count : 0;
}

const uint8_t* PWorldMgr::QueryRecord(int index) const {
    if (index < 0 || index >= QueryCount()) return nullptr;
    if (useTestTables_) return testQuery_ + static_cast<size_t>(index) * kQuerySize;
    // The index check above has already found the table through QueryCount, so it is used here
    // without a null test.
    return static_cast<const uint8_t*>(CResTableCache::Instance().GetTable(kQueryTable)->GetAt(index));
}

// ---- message 1110 ------------------------------------------------------------------------------
namespace {
namespace rk = ov_cs::PWorldRanking;
namespace re = ov_cs::PWorldRankEntry;
namespace rm = ov_cs::PWorldRankMember;
// The ranking block and its entries as the server lays them out.
static_assert(PWorldMgr::kRankingSize == rk::kSize && PWorldMgr::kRankingCountAt == rk::count &&
              PWorldMgr::kRankingEntriesAt == rk::entries && PWorldMgr::kRankingEntrySize == re::kSize &&
              PWorldMgr::kMaxRankingEntries == rk::entries_count);
// The reads below use the header's numbers, so a changed layout must stop the build here instead
// of shifting them unnoticed.
static_assert(PWorldMgr::kEntryMembers == re::members_count && PWorldMgr::kMemberAt == re::members &&
              PWorldMgr::kMemberSize == rm::kSize && PWorldMgr::kMemberName == rm::name_count &&
              PWorldMgr::kMemberFamily == rm::family_count && PWorldMgr::kEntryGradeAt == re::grade &&
              PWorldMgr::kEntryValueAt == re::value && PWorldMgr::kEntrySecondsAt == re::seconds &&
              PWorldMgr::kEntryScoreAt == re::score && PWorldMgr::kEntryYearAt == re::year &&
              PWorldMgr::kEntryMonthAt == re::month && PWorldMgr::kEntryDayAt == re::day);
// The instance entry and the member values share their member list.
static_assert(ov_cs::PWorldEntry::count == ov_cs::PWorldMembers::count && ov_cs::PWorldEntry::members == ov_cs::PWorldMembers::members &&
              PWorldMgr::kMemberEntrySize == ov_cs::PWorldMember::kSize && PWorldMgr::kMaxMembers == ov_cs::PWorldMembers::members_count);
}  // namespace

void PWorldMgr::HandlePWorldMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    constexpr int kData = ov_cs::SvrPWorld::data;
    const uint8_t* data = length > kData ? body + kData : nullptr;
    const int dataLength = std::max(0, length - kData);
    switch (b.I16(ov_cs::SvrPWorld::sub)) {
    case 2: FireGameUiEvent(kUiEvent, UiEventArgs::Of(1)); break;
    case 4:
        // Member values that come before entering or after leaving are dropped, as are the wave
        // messages of case 14.
        if (inside_) ApplyMemberValues(data, dataLength);
        break;
    case 6:
        MsgBody(data, dataLength).Copy(0, ranking_, kRankingSize);
        // The event carries the count byte as it was sent; entries are read through RankingCount,
        // which caps it.
        FireGameUiEvent(kUiRanking, UiEventArgs::Of(static_cast<int>(ranking_[kRankingCountAt])));
        break;
    case 10: EnterDefence(data, dataLength); break;
    case 12: {
        inside_ = false;
        // The player may leave while still waiting for the first wave, and without this call the
        // question flag would stay set.
        EndFirstWaveCountdown();
        FireGameUiEvent(kUiInside, UiEventArgs::Of(0));
        if (MsgBody(data, dataLength).I8(ov_cs::PWorldLeave::flag) > 0) WorldPlaySound(9037, 1, 1.0f);
        break;
    }
    case 14:
        if (inside_) ApplyWaveProgress(data, dataLength);
        break;
    default: break;
    }
}

void PWorldMgr::EnterDefence(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    // Cleared before the search, so an unknown instance leaves no record of the previous one. An
    // empty defence_ then means no waves, arrival times of 0 and no lines on screen.
    defence_.clear();
    defenceKind_ = 0;
    const int32_t id = b.I32(ov_cs::PWorldEntry::instance);
    int count = 0;
    DefenceRecord(0, count);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        const uint8_t* r = DefenceRecord(i, n);
        if (r && MsgBody(r, 4).I32(0) == id) {
            defence_.assign(r, r + kDefenceSize);
            // The display kind is the byte just after the part copied into defence_, hence the
            // size check for one byte more in DefenceRecord.
            defenceKind_ = r[kDefenceSize];
            break;
        }
    }
    // Byte 48 picks one of the three texts in kDifficulty, so a value outside 0 to 2 becomes 0.
    if (!defence_.empty() && (static_cast<int8_t>(defence_[48]) < 0 || static_cast<int8_t>(defence_[48]) > 2))
        defence_[48] = 0;
    waveCount_ = 0;
    // A wave counts when the second number of its entry is above 0. ApplyWaveProgress uses the
    // total as an index limit, so the waves in use must come first in the record.
    for (int w = 0; w < kWaves && !defence_.empty(); ++w)
        if (MsgBody(defence_.data(), kDefenceSize).I32(kWavesAt + w * kWaveSize + 4) > 0) ++waveCount_;
    total_ = 0;
    reviveLeft_ = 0;
    currentWave_ = 0;
    // Seconds are multiplied in 64 bits, since 3000000 s would already overflow 32 bits as
    // milliseconds, and the result is held between 0 and INT32_MAX.
    elapsed_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.I32(ov_cs::PWorldEntry::elapsed)} * 1000, 0, INT32_MAX));
    inside_ = true;
    ApplyMemberValues(data, length);
    FireGameUiEvent(kUiFight, UiEventArgs::Of(1));
    GetItemServices().SetQuestionActive(true);
    // Remembers that this module raised the flag, so that it is lowered once and only after having
    // been raised here.
    questionSet_ = true;
    const int32_t f = std::max<int32_t>(0, WaveArrival(0));
    nextWaveLeft_ = firstWaveLeft_ = static_cast<int32_t>(std::min<int64_t>(int64_t{f} * 1000, INT32_MAX));
    // Plays one pair of effects for each second of the wait, ten pairs at most, all within this
    // call. An arrival at 3 s gives 15 to 17 and 25 to 27; from 10 s on it ends with 24 and 34.
    // With no wait nothing is played.
    for (int k = 0; k < std::min<int32_t>(f, 10); ++k) {
        GetItemServices().PlayQuizScreenEffect(15 + k);
        GetItemServices().PlayQuizScreenEffect(25 + k);
    }
    // No countdown to run (no record, or the first wave is there at once).
    if (firstWaveLeft_ == 0) EndFirstWaveCountdown();
    const int32_t flag = defence_.empty() ? 0 : MsgBody(defence_.data(), kDefenceSize).I32(64);
    FireGameUiEvent(kUiInside, UiEventArgs::Of(flag > 0 ? 1 : 0));
}

// Waves count from 0 and the result is in seconds since the start of the fight. No record or a
// wave out of range gives 0.
int32_t PWorldMgr::WaveArrival(int wave) const {
    if (defence_.empty() || wave < 0 || wave >= kWaves) return 0;
    return MsgBody(defence_.data(), kDefenceSize).I32(kWavesAt + wave * kWaveSize);
}

void PWorldMgr::ApplyMemberValues(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    PlayerTeam* team = me ? me->GetTeam() : nullptr;
    // The values live in the team's own member records, so without a player or a team there is
    // nowhere to put them.
    if (!team) return;
    // The entries the count names that the body holds, at most ten.
    namespace f = ov_cs::PWorldMembers;
    namespace e = ov_cs::PWorldMember;
    const int n = b.Entries(b.U8(f::count), f::members, kMemberEntrySize, kMaxMembers);
    for (int i = 0; i < n; ++i) {
        const MsgBody r = b.From(f::members + i * kMemberEntrySize);
        const std::string name = r.Text(e::name, e::name_count);
        // Entries are matched by name and not by position, so the server's order may differ from
        // the team's. A name that is not in the team changes nothing.
        for (int m = 0; m < team->Count(); ++m)
            if (name == MsgBody::FieldText(team->At(m).name, sizeof team->At(m).name)) team->At(m).pworldValue = r.I8(e::value);
    }
}

void PWorldMgr::ApplyWaveProgress(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    currentWave_ = b.I32(ov_cs::PWorldWave::wave);
    elapsed_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.I32(ov_cs::PWorldWave::elapsed)} * 1000, 0, INT32_MAX));
    // The wave number is used as the index of the wave to come. If that wave arrives at 90 s and
    // 60 s have passed, 90000 - 60000 = 30000 ms remain. For wave 0, or once the last wave is
    // reached, the clock is set to 0.
    if (currentWave_ > 0 && currentWave_ < waveCount_)
        nextWaveLeft_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{WaveArrival(currentWave_)} * 1000 - elapsed_, 0, INT32_MAX));
    else
        nextWaveLeft_ = 0;
}

// Closes the fight as the leave message does, but without the sound, and also clears the clocks.
void PWorldMgr::ResetPWorld() {
    inside_ = false;
    elapsed_ = nextWaveLeft_ = 0;
    EndFirstWaveCountdown();
    FireGameUiEvent(kUiInside, UiEventArgs::Of(0));
}

// Can be called at any time and more than once: after the first call questionSet_ is false, so the
// event and the flag change happen once for each entry. It is cleared before the event fires, so a
// call that comes back here stops at the test.
void PWorldMgr::EndFirstWaveCountdown() {
    firstWaveLeft_ = 0;
    if (!questionSet_) return;
    questionSet_ = false;
    FireGameUiEvent(kUiFight, UiEventArgs::Of(0));
    GetItemServices().SetQuestionActive(false);
}

void PWorldMgr::SetFeatureTimer(int which, int32_t ms) {
    if (which == kReviveTimer) SetReviveCountdown(ms);
}

// ---- the frame ---------------------------------------------------------------------------------
void PWorldMgr::Tick(uint32_t ms) {
    if (!inside_) return;
    const int32_t step = platform::StepMs(ms);
    // Stops at INT32_MAX, about 24.8 days, instead of wrapping to a negative time.
    elapsed_ = static_cast<int32_t>(std::min<int64_t>(int64_t{elapsed_} + step, INT32_MAX));
    if (nextWaveLeft_ > 0) nextWaveLeft_ = std::max(0, nextWaveLeft_ - step);
    if (firstWaveLeft_ > 0) {
        firstWaveLeft_ = std::max(0, firstWaveLeft_ - step);
        // Reached only on the step that brings the countdown to 0, since the block is skipped from
        // then on.
        if (firstWaveLeft_ == 0) EndFirstWaveCountdown();
    }
    // Counts only while inside. The command goes out once, on the step that reaches 0.
    if (reviveLeft_ > 0) {
        reviveLeft_ = std::max(0, reviveLeft_ - step);
        if (reviveLeft_ == 0) CmdPWorldTimer(2);  // the leave countdown ran out
    }
}

std::string PWorldMgr::TimeLine() const {
    if (defence_.empty()) return {};
    int h = 0, m = 0, s = 0;
    HourMinSec(elapsed_, h, m, s);
    // The name fills at most 40 bytes from offset 8, ending right before the difficulty byte at
    // 48.
    const std::string name = MsgBody(defence_.data(), kDefenceSize).Text(8, 40);
    char text[160];
    std::snprintf(text, sizeof text, "%s(%s) %02d:%02d:%02d", name.c_str(), kDifficulty[defence_[48] <= 2 ? defence_[48] : 0], h,
                  m, s);
    return text;
}

std::string PWorldMgr::WaveLine() const {
    int h = 0, m = 0, s = 0;
    HourMinSec(nextWaveLeft_, h, m, s);
    char text[160];
    // The wave index starts at 0, so the text shows one more, except when no wave is left: with 5
    // waves, index 4 shows 5 and index 5 still shows 5.
    std::snprintf(text, sizeof text, "第%d(总%d)批怪到达: %02d:%02d:%02d", currentWave_ == waveCount_ ? currentWave_ : currentWave_ + 1,
                  waveCount_, h, m, s);
    return text;
}

void PWorldMgr::Draw(WorldDrawStage stage) {
    if (stage != WorldDrawStage::AfterTicker || !g_pGameData) return;
    if (IDisplay* d = FeatureDisplay()) DrawLines(*d, g_pGameData->services().GetConfigValue("screentype"));
}

// Takes the display and screen type as arguments, so it needs neither g_pGameData nor the
// configuration that Draw reads.
void PWorldMgr::DrawLines(IDisplay& display, int screenType) {
    IDisplay* d = &display;
    if (!inside_ || defence_.empty()) return;
    static const int kX[] = {250, 400, 600, 650};
    // kX has one column position for each of the types 0 to 3; any other type draws nothing.
    if (screenType < 0 || screenType > 3) return;
    const int x = kX[screenType];
    // The black copy, one pixel right and down, is drawn first so that the white text lies over
    // it.
    auto shadowed = [d](int px, int py, const std::string& text) {
        d->DrawText(px + 1, py + 1, text.c_str(), kBlack, 12, 0);
        d->DrawText(px, py, text.c_str(), kWhite, 12, 0);
    };
    // Kind 1 shows both lines and kind 2 only the time; the revive text below does not depend on
    // the kind.
    if (defenceKind_ == 1 || defenceKind_ == 2) shadowed(x, 70, TimeLine());
    if (defenceKind_ == 1) shadowed(x, 86, WaveLine());
    if (reviveLeft_ >= 1) {
        char text[96];
        // Whole seconds are cut, not rounded: 4900 ms reads 4, and the last second reads 0.
        std::snprintf(text, sizeof text, "请您稍稍等待, 将在%d秒后自动复活", reviveLeft_ / 1000);
        d->DrawText(x, 200, text, kRed, 16, 0);
    }
}

// ---- queries and the ranking window ------------------------------------------------------------------
void PWorldMgr::SendDetailRankingReq(int index) const {
    const uint8_t* r = QueryRecord(index);
    // Byte 41 tells parent records (1) from their children (2), and only a child can be asked for,
    // since its byte 40 adds the difficulty to the request.
    if (!r || r[41] != 2) return;
    RequestWriter(kMsgPWorld).U16(0, 5).I32(2, MsgBody(r, kQuerySize).I32(4)).U8(6, r[40]).Send();
}

// Parent -1 lists the parent records; any other parent lists the children that share its number at
// offset 4. The results are record indexes, at most capacity of them. An index that is out of
// range or belongs to a child gives 0.
int PWorldMgr::ListQueryEntries(int* out, int capacity, int parent) const {
    int n = 0;
    const int count = QueryCount();
    if (parent == -1) {
        for (int i = 0; i < count && n < capacity; ++i)
            if (QueryRecord(i)[41] == 1) out[n++] = i;
        return n;
    }
    const uint8_t* p = QueryRecord(parent);
    if (!p || p[41] != 1) return 0;
    const int32_t id = MsgBody(p, kQuerySize).I32(4);
    for (int i = 0; i < count && n < capacity; ++i) {
        const uint8_t* r = QueryRecord(i);
        if (r[41] == 2 && MsgBody(r, kQuerySize).I32(4) == id) out[n++] = i;
    }
    return n;
}

// The count is a byte from the message and may be larger than the block has room for, so the code
// that reads entries must use this capped value.
int PWorldMgr::RankingCount() const { return std::min<int>(ranking_[kRankingCountAt], kMaxRankingEntries); }

const uint8_t* PWorldMgr::RankingEntry(int index) const {
    if (index < 0 || index >= RankingCount()) return nullptr;
    return ranking_ + kRankingEntriesAt + index * kRankingEntrySize;
}

bool PWorldMgr::GetListRow(int kind, int index, ListRow& row) {
    if (kind == kQueryTree) {
        // Tree rows are named by id: the record index + 1.
        const uint8_t* r = QueryRecord(index - 1);
        if (!r) return false;
        if (r[41] == 1) {
            row.SetText(0, MsgBody(r, kQuerySize).Text(8, 32).c_str());
            row.flags = 1u << 7;
        } else {
            const int8_t dif = static_cast<int8_t>(r[40]);
            row.SetText(0, kDifficulty[dif >= 0 && dif <= 2 ? dif : 0]);
        }
        return true;
    }
    const uint8_t* e = RankingEntry(index);
    if (kind != kRankingRows || !e) return false;
    const MsgBody b(e, kRankingEntrySize);
    std::string names;
    // Capped at the member slots of an entry, so a larger count cannot read beyond them.
    const int members = std::min<int>(b.U8(re::count), kEntryMembers);
    for (int i = 0; i < members; ++i) {
        if (i) names += ' ';
        names += b.Text(kMemberAt + i * kMemberSize + rm::name, kMemberName);
    }
    row.SetText(0, names.c_str());
    char date[32];
    std::snprintf(date, sizeof date, "%d/%d/%d", b.U16(kEntryYearAt), b.U8(kEntryMonthAt), b.U8(kEntryDayAt));
    row.SetText(1, date);
    row.number[0] = b.U8(kEntryGradeAt);
    row.number[1] = b.U8(kEntryValueAt);
    row.number[2] = b.I32(kEntrySecondsAt);
    row.number[3] = b.U16(kEntryScoreAt);
    return true;
}

bool PWorldMgr::GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children) {
    if (kind != kQueryTree) return false;
    int ids[256];
    // Node 0 is the root and other nodes are a record index + 1, so node 5 means record 4. The
    // lower bound of -2 keeps a negative node from turning into -1, which would list the root. At
    // most 256 children are returned.
    const int n = ListQueryEntries(ids, 256, node == 0 ? -1 : static_cast<int>(std::clamp<int64_t>(node - 1, -2, INT32_MAX)));
    children.clear();
    for (int i = 0; i < n; ++i) children.push_back(ids[i] + 1);
    return true;
}

bool PWorldMgr::GetTypeText(int type, int index, std::string& out) {
    const uint8_t* e = type == kRankingRows ? RankingEntry(index) : nullptr;
    if (!e) return false;
    const MsgBody b(e, kRankingEntrySize);
    out.clear();
    // The widths 12, 6 and 7 must match those used for the members below, or the columns no longer
    // line up. The family comes last and needs no padding.
    Pad(out, "姓名", 12);
    Pad(out, "等级", 6);
    Pad(out, "职业", 7);
    out += "家族\n";
    const int members = std::min<int>(b.U8(re::count), kEntryMembers);
    for (int i = 0; i < members; ++i) {
        const int at = kMemberAt + i * kMemberSize;
        if (i) out += '\n';
        Pad(out, b.Text(at + rm::name, kMemberName), 12);
        char level[16];
        std::snprintf(level, sizeof level, "%d级", b.I16(at + rm::level));
        Pad(out, level, 6);
        Pad(out, GetProfessionName(b.U8(at + rm::profession), 0), 7);
        out += b.Text(at + rm::family, kMemberFamily);
    }
    return true;
}
