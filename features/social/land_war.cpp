/*
 * Runs the client's side of the land war. Sub-types 31 to 47 of message 45 arrive in OnLandMsg,
 * which stores their records as raw byte blocks or shows a result text, and several of them then
 * fire a UI event. The windows fetch rows afterwards, and the accessors decode the stored blocks
 * on each call, so a block must be copied before its event goes out. The wage book has its own
 * cycle: it is rebuilt from the member list and the wage file, edited through SetWage, packed by
 * SalaryBlock, and saved once the server reports the payout done.
 */
#include "features/social/land_war.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/social/family_mgr.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/family_requests.h"
#include "ov_cs_layout.h"
#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/map/map_state.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

FmLandWar* g_landWar = nullptr;

namespace L = ov_cs;

constexpr int kFirstSub = 31, kLastSub = 47;
// Message 45: the sub-type byte, then the sub-type's record.
constexpr int kData = L::SvrMessage45::data;
// Lands the list message may carry (the scripts address four).
constexpr int kLandRecordsMax = L::LandList::lands_count;
// LandInfo offsets.
constexpr int kLandLordName = L::LandInfo::lord, kLandLandId = L::LandInfo::landId;
// LandWarInfo offsets.
constexpr int kWarLandId = L::LandWarInfo::landId, kWarLordCount = L::LandWarInfo::lordCount, kWarLord = L::LandWarInfo::lords,
              kWarAllianceCount = L::LandWarInfo::allianceCount, kWarAlliances = L::LandWarInfo::alliances;
// The alliance block starts at an odd offset, 773, right after a one-byte count, so its fields are
// read byte by byte through Le16 and Le32 and not by casting a pointer.
static_assert(kWarAllianceCount == 772 && kWarAlliances == 773);
// LandHistoryDetail offsets.
namespace D = L::LandHistoryDetail;
constexpr int kDetTime = D::time, kDetLand = D::land, kDetWinner = D::winner, kDetLord = D::lord, kDetLordLeader = D::lordLeader,
              kDetAttackerCount = D::attackerCount, kDetAttackers = D::attackers, kDetJoined = D::joined, kDetDeaths = D::deaths;
// Pins the attacker table: 3184 - 112 = 3072 bytes, which is 64 records of 48.
static_assert(kDetAttackers == 112 && kDetJoined == 3184 && L::LandAttacker::kSize == 48);
// The blocks kept whole are the message's own records.
static_assert(L::LandInfo::kSize == FmLandWar::kLandInfoSize && L::LandWarInfo::kSize == FmLandWar::kWarInfoSize &&
              L::LandFamilyCard::kSize == FmLandWar::kCardSize && L::LandFamilyEntry::kSize == FmLandWar::kEntrySize &&
              L::LandWarInfo::lords_count == FmLandWar::kLordMax && L::LandWarInfo::alliances_count == FmLandWar::kAllianceMax &&
              L::LandAlliance::families_count == FmLandWar::kAllianceFamilies && L::LandAlliance::kSize == FmLandWar::kAllianceSize &&
              L::LandHistoryEntry::kSize == FmLandWar::kHistoryEntrySize && L::LandHistory::entries_count == FmLandWar::kHistoryMax &&
              D::kSize == FmLandWar::kDetailSize && D::attackers_count == FmLandWar::kDetailAttackers);
static_assert(L::LandHistoryEntry::time == FmLandWar::kHistTime && L::LandHistoryEntry::land == FmLandWar::kHistLand &&
              L::LandHistoryEntry::lord == FmLandWar::kHistLord && L::LandHistoryEntry::challenger == FmLandWar::kHistChallenger);

void ServerMsg45(const uint8_t* body, int length) {
    if (g_landWar) g_landWar->OnLandMsg(body, length);
}

int32_t Le32(const uint8_t* p) { return static_cast<int32_t>(bytes::LoadLe32(p)); }
// Sign-extended: a stored 0xFFFF reads as -1, and the count accessors then clamp it to 0.
int Le16(const uint8_t* p) { return static_cast<int16_t>(bytes::LoadLe16(p)); }
std::string Field(const uint8_t* p, int width) { return MsgBody::FieldText(p, width); }

// Writes text into a fixed field: at most width - 1 bytes, the rest zero.
void PutField(uint8_t* p, int width, const std::string& text) {
    // Zeroing first leaves a terminator and no stale bytes: a 40-byte name in a 32-byte field
    // keeps 31 bytes and a 0.
    std::memset(p, 0, static_cast<size_t>(width));
    std::memcpy(p, text.data(), std::min(text.size(), static_cast<size_t>(width - 1)));
}

// The year as the history shows it: the library's year field counts from
// 1900, except that 50 or less is read as counting from 2000.
int ShownYear(const std::tm& t) { return t.tm_year + (t.tm_year <= 50 ? 2000 : 1900); }

std::tm LocalTime(int32_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

// Codes count from 1 while the table counts from 0. A null entry or a code outside 1..count shows
// nothing.
void CodeText(int code, const char* const* texts, int count) {
    if (code >= 1 && code <= count && texts[code - 1]) ShowSysMsgText(texts[code - 1]);
}

}  // namespace

// ---- the wage file ------------------------------------------------------------------

std::vector<uint8_t> memrate::Encode(const LandWageBook& book) {
    // Layout: version at 0, family name at 4, default wage at 36, record count at 40, then records
    // of name and wage. The count written is the capped one, so it agrees with the records that
    // follow.
    const int n = std::min(static_cast<int>(book.wages.size()), kMaxRecords);
    std::vector<uint8_t> out(static_cast<size_t>(kHeader + n * kRecord), 0);
    bytes::StoreLe32(out.data(), static_cast<uint32_t>(book.version));
    PutField(out.data() + 4, kNameWidth, book.family);
    bytes::StoreLe32(out.data() + 36, static_cast<uint32_t>(book.defaultWage));
    bytes::StoreLe32(out.data() + 40, static_cast<uint32_t>(n));
    int i = 0;
    for (const auto& [name, wage] : book.wages) {
        if (i == n) break;
        uint8_t* r = out.data() + kHeader + i * kRecord;
        PutField(r, kNameWidth, name);
        bytes::StoreLe32(r + kNameWidth, static_cast<uint32_t>(wage));
        ++i;
    }
    return out;
}

// Merges a saved file into a book that already lists the current members. Returns false, with the
// book untouched, when the file is shorter than its header or was written for another version or
// family.
bool memrate::Apply(const uint8_t* bytes, size_t size, LandWageBook& book) {
    if (!bytes || size < static_cast<size_t>(kHeader)) return false;
    if (Le32(bytes) != book.version || Field(bytes + 4, kNameWidth) != book.family) return false;
    auto wage = [](int32_t w) { return std::clamp(w, 0, FmLandWar::kMaxWageGold); };
    book.defaultWage = wage(Le32(bytes + 36));
    const int32_t announced = Le32(bytes + 40);
    // Whole records only: the division drops a partial one at the end. The announced count is then
    // limited by this and by kMaxRecords, so the loop stays within the buffer.
    const int present = static_cast<int>((size - kHeader) / kRecord);
    const int n = std::clamp(announced, 0, std::min(kMaxRecords, present));
    if (n != announced) LogError("memrate.dat: %d wage records announced, %d read", announced, n);
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = bytes + kHeader + i * kRecord;
        auto it = book.wages.find(Field(r, kNameWidth));
        // Names that are not in the book are skipped, so a member who left is not brought back by
        // the file.
        if (it != book.wages.end()) it->second = wage(Le32(r + kNameWidth));
    }
    return true;
}

// ---- life -------------------------------------------------------------------------------

FmLandWar::FmLandWar() : warInfo_(kWarInfoSize, 0), detail_(kDetailSize, 0) { g_landWar = this; }

// Does nothing when a newer instance has taken over. Otherwise it clears only the sub-types that
// still point at this handler.
FmLandWar::~FmLandWar() {
    if (g_landWar != this) return;
    g_landWar = nullptr;
    for (int sub = kFirstSub; sub <= kLastSub; ++sub)
        if (RegisteredServerSubMessage(45, sub) == &ServerMsg45) RegisterServerSubMessage(45, sub, nullptr);
}

FmLandWar* FmLandWar::Instance() { return g_landWar; }

void FmLandWar::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::LandWar, *this, Name());
    hub.ClaimQuestion(kQuestionEnter, *this);
    for (int kind : {kRowAttackers, kRowLordAlliance, kRowHistory, kRowLands, kRowWages})
        hub.ClaimListRows(kind, *this, Name());
    for (int sub = kFirstSub; sub <= kLastSub; ++sub) RegisterServerSubMessage(45, sub, &ServerMsg45);
}

void FmLandWar::AnswerQuestion(const QueuedMsg& current, bool yes) {
    if (current.eventId == kQuestionEnter) CmdLandWarAnswer(static_cast<int32_t>(current.data), yes);
}

// ---- the war ------------------------------------------------------------------------------

bool FmLandWar::IsWarActiveHere() { return warActive_ && Features().GetPkZoneType() == kWarZone; }

// Gives the pair last stored by sub-type 33 or 43, and returns true whether or not a war is on.
bool FmLandWar::GetLandWarAttacker(int32_t& key0, int32_t& key1) {
    key0 = sidePair_[0];
    key1 = sidePair_[1];
    return true;
}

// ---- lands and the war info ------------------------------------------------------------------

const uint8_t* FmLandWar::GetLandInfoByLand(int landId) const {
    // The pointer leads into lands_ and holds only until the next land list replaces it.
    for (const auto& l : lands_)
        if (Le16(l.data() + kLandLandId) == landId) return l.data();
    return nullptr;
}

std::string FmLandWar::LandLord(const uint8_t* land) { return MsgBody::FieldText(land + kLandLordName, L::LandInfo::lord_count); }

void FmLandWar::LandCities(const uint8_t* land, std::string& first, std::string& second) {
    const char* a = ListedMapName(Le32(land + L::LandInfo::city1));
    const char* b = ListedMapName(Le32(land + L::LandInfo::city2));
    first = a ? a : "";
    // When the first city is 龙城 the second is shown as 新手村, whatever the record says. Otherwise an
    // id without a listed name gives an empty text.
    second = first == "龙城" ? "新手村" : b ? b : "";
}

int FmLandWar::LandWarLandId() const { return Le16(warInfo_.data() + kWarLandId); }
// Counts come from the server's block, so they are clamped to the room the block has before
// anything is indexed with them. Until the first war info arrives the block is all zero and every
// count is 0.
int FmLandWar::LordCount() const { return std::clamp(Le16(warInfo_.data() + kWarLordCount), 0, kLordMax); }
int FmLandWar::AllianceCount() const {
    // The count is a single signed byte: 200 would read as -56 and become 0.
    return std::clamp(static_cast<int>(static_cast<int8_t>(warInfo_[kWarAllianceCount])), 0, kAllianceMax);
}

int FmLandWar::AllianceFamilies(int alliance) const {
    if (alliance < 0 || alliance >= AllianceCount()) return 0;
    return std::clamp(Le16(warInfo_.data() + kWarAlliances + alliance * kAllianceSize), 0, kAllianceFamilies);
}

int FmLandWar::AttackerFamilyTotal() const {
    int n = 0;
    for (int a = 0; a < AllianceCount(); ++a) n += AllianceFamilies(a);
    return n;
}

const uint8_t* FmLandWar::LordEntry(int index) const {
    if (index < 0 || index >= LordCount()) return nullptr;
    return warInfo_.data() + kWarLord + index * kEntrySize;
}

// Turns a position in the joined list of attacker families into an alliance and a place in it.
// With alliances of 3 and 2 families, flat 4 is past the first, becomes 1, and lands on alliance
// 1, place 1. The two outputs may be null and are written only on a hit.
const uint8_t* FmLandWar::AttackerEntry(int flat, int* alliance, int* inAlliance) const {
    if (flat < 0) return nullptr;
    for (int a = 0; a < AllianceCount(); ++a) {
        const int n = AllianceFamilies(a);
        if (flat < n) {
            if (alliance) *alliance = a;
            if (inAlliance) *inAlliance = flat;
            return warInfo_.data() + kWarAlliances + a * kAllianceSize + 2 + flat * kEntrySize;
        }
        flat -= n;
    }
    return nullptr;
}

// A nonzero kind searches the lord's side, 0 the attackers. first receives the leading entry of
// the same group, either entry 0 of the lord list or the first family of the alliance that was
// hit; it is left as it was when the index finds nothing.
const uint8_t* FmLandWar::ChooseEntry(int kind, int index, const uint8_t** first) const {
    if (kind != 0) {
        const uint8_t* e = LordEntry(index);
        if (e && first) *first = LordEntry(0);
        return e;
    }
    int alliance = 0;
    const uint8_t* e = AttackerEntry(index, &alliance);
    if (e && first) *first = warInfo_.data() + kWarAlliances + alliance * kAllianceSize + 2;
    return e;
}

std::string FmLandWar::GetAttackerFamilyName(int flat, bool& notFirst) const {
    int inAlliance = 0;
    const uint8_t* e = AttackerEntry(flat, nullptr, &inAlliance);
    notFirst = e && inAlliance != 0;
    return e ? Field(e + L::LandFamilyEntry::family, L::LandFamilyEntry::family_count) : std::string();
}

std::string FmLandWar::GetLordAllyFamilyName(int index, bool& notFirst) const {
    const uint8_t* e = LordEntry(index);
    notFirst = e && index != 0;
    return e ? Field(e + L::LandFamilyEntry::family, L::LandFamilyEntry::family_count) : std::string();
}

void FmLandWar::SetChosenAlliance(const uint8_t* entry) {
    chosenAlliance_[0] = entry ? Le32(entry + L::LandFamilyEntry::first) : 0;
    chosenAlliance_[1] = entry ? Le32(entry + L::LandFamilyEntry::second) : 0;
}

// ---- history ---------------------------------------------------------------------------------

const uint8_t* FmLandWar::GetHistoryEntry(int index) const {
    return index >= 0 && index < HistoryCount() ? history_[static_cast<size_t>(index)].data() : nullptr;
}

// With no challenger the lord is named as the winner. Otherwise the row names the challenger and
// compares it with the lord field: lord A and challenger B reads as B losing, while the same name
// in both reads as a win.
std::string FmLandWar::HistoryRowText(const uint8_t* e) {
    if (!e) return std::string();
    const std::tm t = LocalTime(Le32(e + kHistTime));
    char line[256];
    std::snprintf(line, sizeof line, "%d年%d月%d日%d时 %s领地战 ", ShownYear(t), t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  Field(e + kHistLand, 24).c_str());
    std::string out = line;
    const std::string lord = Field(e + kHistLord, 16), challenger = Field(e + kHistChallenger, 16);
    if (challenger.empty()) return out + lord + "领主 战胜";
    return out + challenger + "领主 " + (challenger == lord ? "战胜" : "战败");
}

std::string FmLandWar::HistoryText() const {
    const uint8_t* d = detail_.data();
    char line[256];
    std::string out;
    auto add = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        out += line;
    };
    const std::tm t = LocalTime(Le32(d + kDetTime));
    add("%d年%d月%d日\n", ShownYear(t), t.tm_mon + 1, t.tm_mday);
    const std::string land = Field(d + kDetLand, 32), winner = Field(d + kDetWinner, 16),
                      lord = Field(d + kDetLord, 16), lordLeader = Field(d + kDetLordLeader, 32);
    add("%s领地战暴发\n\n", land.c_str());
    // The defender and attacker lists are both printed only if the land had a lord.
    if (!lord.empty()) {
        out += "领地领主家族\n";
        add("%s, 族长%s\n", lord.c_str(), lordLeader.c_str());
        out += "领主联盟家族\n";
        add("%s家族, 族长%s\n", lord.c_str(), lordLeader.c_str());
        out += "攻方联盟家族\n";
        const int n = std::clamp(Le32(d + kDetAttackerCount), 0, kDetailAttackers);
        for (int i = 0; i < n; ++i) {
            const uint8_t* a = d + kDetAttackers + i * L::LandAttacker::kSize;
            add("%s家族, 族长%s\n", Field(a + L::LandAttacker::family, L::LandAttacker::family_count).c_str(),
                Field(a + L::LandAttacker::leader, L::LandAttacker::leader_count).c_str());
        }
    }
    add("参战人次: %d\n", Le32(d + kDetJoined));
    add("死亡人次: %d\n\n", Le32(d + kDetDeaths));
    // The attackers lost if the winner is the lord who held the land. With lord A and winner B two
    // lines follow, the lord's defeat and B as new lord; with no lord and winner B, only the
    // second.
    if (winner == lord) {
        out += "攻方联盟战败\n";
    } else {
        if (!lord.empty()) out += "领主联盟战败\n";
        add("%s家族成为%s城新领主\n", winner.c_str(), land.c_str());
    }
    return out;
}

// ---- the wage book ----------------------------------------------------------------------------

void FmLandWar::ResetWageBook() {
    FamilyMgr* f = FamilyMgr::Instance();
    if (!f || !f->HasFamily()) return;
    // The order of the rebuild matters: family name, then a 0 for each member, then the file over
    // it. Apply compares the family name and fills only names already in the book, so running it
    // earlier would load no wages.
    book_.defaultWage = 0;
    book_.wages.clear();
    // Cut to 31 bytes because the file's name field stores no more; an uncut longer name would not
    // match the one read back.
    book_.family = f->FamilyName().substr(0, 31);
    // This sorts the family's own member list, and the wage rows and SetWage index into that same
    // list.
    f->SortMembersByContribution();
    for (const FamilyMember& m : f->members()) book_.wages.emplace(m.name, 0);
    std::vector<uint8_t> file;
    if (ReadGameFileBytes(kWageFile, file) && !memrate::Apply(file.data(), file.size(), book_))
        LogMessage("%s: written for another family or version; wages start at 0", kWageFile);
}

// Looking up an unknown name adds it with wage 0, so the call can grow the book, and later totals
// and files include the entry.
int32_t FmLandWar::WageOf(const std::string& name) { return book_.wages.emplace(name, 0).first->second; }

// A negative index sets the default wage and leaves the members' own wages alone; from 0 up it is
// a position in the family's member list. The range is checked first, so a refused wage changes
// nothing.
bool FmLandWar::SetWage(int index, int32_t wage) {
    if (wage < 0 || wage > kMaxWageGold) {
        ShowSysMsg("对不起, 工资只能在0到%d金之间!", kMaxWageGold);
        return false;
    }
    if (index < 0) {
        book_.defaultWage = wage;
        return true;
    }
    FamilyMgr* f = FamilyMgr::Instance();
    if (!f || index >= static_cast<int>(f->members().size())) return false;
    book_.wages[f->members()[static_cast<size_t>(index)].name] = wage;
    return true;
}

int64_t FmLandWar::TotalWages() const {
    int64_t sum = 0;
    for (const auto& [name, wage] : book_.wages) sum += wage;
    return sum;
}

// Builds a fixed-size block: a 16-bit count, then from byte 2 entries of 36 bytes, each the wage
// in copper and 32 bytes of name. A wage of 5 gold is stored as 5,000,000. Entries past
// kWageEntries are left out, and unused ones stay zero.
std::vector<uint8_t> FmLandWar::SalaryBlock() const {
    std::vector<uint8_t> block(kSalaryBlockSize, 0);
    int n = 0;
    for (const auto& [name, wage] : book_.wages) {
        if (n == kWageEntries) break;
        uint8_t* e = block.data() + 2 + n * 36;
        // Wages are kept within 0..2,147 gold, so the copper fits 32 bits.
        bytes::StoreLe32(e, static_cast<uint32_t>(static_cast<int64_t>(wage) * 1000000));
        PutField(e + 4, 32, name);
        ++n;
    }
    bytes::StoreLe16(block.data(), static_cast<uint16_t>(n));
    return block;
}

bool FmLandWar::SaveWageBook() const {
    const std::vector<uint8_t> bytes = memrate::Encode(book_);
    if (SaveDiskFile(kWageFile, bytes.data(), bytes.size())) return true;
    LogError("%s: could not be saved", kWageFile);
    return false;
}

// ---- message 45, sub-types 31 to 47 --------------------------------------------------------------

void FmLandWar::OnLandList(const MsgBody& b) {
    constexpr int kLands = kData + L::LandList::lands;
    const int n = b.Entries(b.I16(kData + L::LandList::count), kLands, kLandInfoSize, kLandRecordsMax);
    lands_.assign(static_cast<size_t>(n), {});
    for (int i = 0; i < n; ++i) b.Copy(kLands + i * kLandInfoSize, lands_[static_cast<size_t>(i)].data(), kLandInfoSize);
    FireGameUiEvent(kUiOnLandList, UiEventArgs());
}

void FmLandWar::OnEnterResult(const MsgBody& b) {
    namespace f = L::LandEnterResult;
    const MsgBody r = b.From(kData);
    const int code = r.I8(f::code);
    // Code 0 is the only one that changes state; codes 1 to 6 show a text and the rest nothing.
    if (code == 0) {
        sidePair_[0] = r.I32(f::first);
        sidePair_[1] = r.I32(f::second);
        warActive_ = r.U8(f::active) != 0;
        // The player takes the family key the server sends for this war, not one worked out here.
        if (CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr) me->SetFamilyKey(r.I32(f::ownFirst), r.I32(f::ownSecond));
        LogMessage("land war: entered, attackers (%d, %d), own side (%d, %d), %s", sidePair_[0], sidePair_[1], r.I32(f::ownFirst),
                   r.I32(f::ownSecond), warActive_ ? "fighting" : "waiting");
        return;
    }
    static const char* const kTexts[] = {"对不起,进入战场失败，内部错误!", "对不起,战场地图人数已满!",
                                         "对不起,不在战争期间!", "对不起,首轮战争已是领主不能再参与别的领地战!",
                                         "对不起,后续战争已是领主该领地不是自己的领地!",
                                         "对不起, 后续战争，该领地不是宣战的领地!"};
    CodeText(code, kTexts, 6);
}

void FmLandWar::OnHistory(const MsgBody& b) {
    constexpr int kEntries = kData + L::LandHistory::entries;
    const int n = b.Entries(b.I32(kData + L::LandHistory::count), kEntries, kHistoryEntrySize, kHistoryMax);
    history_.assign(static_cast<size_t>(n), {});
    for (int i = 0; i < n; ++i) b.Copy(kEntries + i * kHistoryEntrySize, history_[static_cast<size_t>(i)].data(), kHistoryEntrySize);
    FireGameUiEvent(kUiOnLandHistory, UiEventArgs::Of(n));
}

void FmLandWar::OnWageBook(const MsgBody& b) {
    FamilyMgr* f = FamilyMgr::Instance();
    if (!f || !f->HasFamily()) return;
    // The book is rebuilt before the event, since the event carries the default wage that the file
    // may have set.
    ResetWageBook();
    const MoneySplit m = SplitMoney(b.I64(kData + L::LandWageReset::amount));
    // The first argument is 1 here and 0 once wages are paid, which lets the window tell the two
    // apart.
    FireGameUiEvent(kUiOnWageBook, UiEventArgs::Of(1, static_cast<int>(f->members().size()), m.gold, m.silver,
                                                   m.copper, book_.defaultWage));
}

void FmLandWar::OnLandMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int sub = b.U8(L::SvrMessage45::sub);
    switch (sub) {
    case 31: OnLandList(b); break;
    case 32:
    case 34: {
        static const char* const kTexts[] = {
            "对不起,您当前没有家族!", "对不起,您不是族长!", "对不起,您的家族已经是领主家族,不能宣战!",
            "对不起,您的家族已经向此领地宣战，不需重复宣战!", "对不起,您的家族已向其他领地宣战，不变更宣战",
            "对不起, 独立攻方联盟已达到上限", "对不起, 总参战家族已达到上限", nullptr, nullptr, nullptr, nullptr,
            "对不起, 领主家族被打败后7天内不能参加任何领地的领地战"};
        static const char* const kAllianceOnly[] = {"对不起, 联盟首领家族拒绝您加入", "对不起, 该家族不是首领家族",
                                                    "该联盟家家族已达到上限", "对不起, 您的家族已参加其它领地战争"};
        const int code = b.I8(kData + L::FmCode::code);
        // Codes 8 to 11 depend on the sub-type: for 34 code 9 picks kAllianceOnly[1], while for 32
        // only 9 has a text. The same four places in kTexts are null, which keeps code 12 at its
        // last entry.
        if (code >= 8 && code <= 11) {
            if (sub == 34) ShowSysMsgText(kAllianceOnly[code - 8]);
            else if (code == 9) ShowSysMsgText("对不起, 数据错误");
        } else {
            CodeText(code, kTexts, 12);
        }
        break;
    }
    case 33: OnEnterResult(b); break;
    case 35: {
        // Sub-types 35 and 37 overwrite the same card; 35 posts it as a question from the sending
        // family, 37 only fires the window's event.
        b.Copy(kData, card_.data(), kCardSize);
        const std::string sender = Field(card_.data() + L::LandFamilyCard::family, L::LandFamilyCard::family_count);
        if (g_pGameData)
            g_pGameData->PostChatMsg(kQuestionCard, sender.c_str(), "", 0, 0,
                                     std::make_unique<RecordPayload>(card_.data(), kCardSize));
        break;
    }
    case 36:
        b.Copy(kData, warInfo_.data(), kWarInfoSize);
        LogMessage("land war: war info of land %d, %d lord families, %d attacker alliances (%d families)",
                   LandWarLandId(), LordCount(), AllianceCount(), AttackerFamilyTotal());
        FireGameUiEvent(kUiOnLandWarInfo, UiEventArgs());
        break;
    case 37:
        b.Copy(kData, card_.data(), kCardSize);
        FireGameUiEvent(kUiOnLandFamilyCard, UiEventArgs());
        break;
    case 40: OnHistory(b); break;
    case 41:
        b.Copy(kData, detail_.data(), kDetailSize);
        FireGameUiEvent(kUiOnLandHistoryDetail, UiEventArgs());
        break;
    case 42:
        if (g_pGameData) g_pGameData->PostChatMsg(kQuestionEnter, "", "", b.I16(kData + L::LandEnterAsk::land), 0);
        break;
    case 43:
        // Updates the state without a UI event; IsWarActiveHere and GetLandWarAttacker read it
        // when asked.
        warLand_ = b.I16(kData + L::LandWarState::land);
        warActive_ = b.U8(kData + L::LandWarState::active) != 0;
        sidePair_[0] = b.I32(kData + L::LandWarState::first);
        sidePair_[1] = b.I32(kData + L::LandWarState::second);
        LogMessage("land war: land %d %s, attackers (%d, %d)", warLand_, warActive_ ? "at war" : "at peace", sidePair_[0],
                   sidePair_[1]);
        break;
    case 44: {
        namespace f = L::LandSideChange;
        const int32_t from[2] = {b.I32(kData + f::fromFirst), b.I32(kData + f::fromSecond)},
                      to[2] = {b.I32(kData + f::toFirst), b.I32(kData + f::toSecond)};
        if (g_pActorMgr) g_pActorMgr->ReplaceFamilyKey(from, to);
        break;
    }
    case 45: OnWageBook(b); break;
    case 46: {
        static const char* const kTexts[] = {"对不起, 您不属于领主家族!", "对不起, 您不是族长!", "对不起, 总额超银!",
                                             "对不起, 参数错误!", nullptr,
                                             "对不起, 提现和发放工资当日总额超过5000金的上限!"};
        const int code = b.I8(kData + L::FmCode::code);
        if (code == 0) {
            // The file is written only after the server has accepted the payout, and a failed save
            // does not change the success shown, since the wages are already paid.
            if (SaveWageBook())
                LogMessage("land war: wages paid to %d members, %s saved", static_cast<int>(book_.wages.size()), kWageFile);
            FireGameUiEvent(kUiOnWageBook, UiEventArgs::Of(0));
            ShowSysMsgText("工资发放成功!");
        } else if (code >= 1 && code <= 6 && kTexts[code - 1]) {
            ShowSysMsgText(kTexts[code - 1]);
        } else {
            ShowSysMsgText("工资发放错误!");
        }
        break;
    }
    case 47: {
        static const char* const kTexts[] = {"豁免红色玩家成功!", "您不是家族族长!", "您的家族不是领主家族!",
                                             "您的领地红名豁免名额已经用完!", "对方不是家族成员!", "对方不在线!",
                                             "对方不是红名!"};
        const int code = b.I8(kData + L::FmCode::code);
        // Here 0 is success and failures are negative: -3 picks kTexts[3], the used-up quota.
        // Positive codes and those below -6 get the general text.
        ShowSysMsgText(code <= 0 && code >= -6 ? kTexts[-code] : "豁免红名是不知名错误!");
        break;
    }
    default:
        // 38 and 39 carry nothing the client shows.
        break;
    }
}

// ---- rows -----------------------------------------------------------------------------------------

bool FmLandWar::GetListRow(int kind, int index, ListRow& row) {
    row = ListRow();
    bool notFirst = false;
    std::string name;
    switch (kind) {
    case kRowAttackers: name = GetAttackerFamilyName(index, notFirst); break;
    case kRowLordAlliance: name = GetLordAllyFamilyName(index, notFirst); break;
    case kRowHistory: {
        const uint8_t* e = GetHistoryEntry(index);
        if (!e) return false;
        row.SetText(0, HistoryRowText(e).c_str());
        row.number[0] = Le32(e);
        return true;
    }
    case kRowLands: {
        // Rows count from 0 and land ids from 1: row 2 shows land 3. An id the last list did not
        // carry gives no row.
        const uint8_t* e = index >= 0 && index < kLandCount ? GetLandInfoByLand(index + 1) : nullptr;
        if (!e) return false;
        std::string first, second;
        LandCities(e, first, second);
        const std::string lord = LandLord(e);
        row.SetText(0, first.c_str());
        row.SetText(1, lord.empty() ? "暂无领主" : lord.c_str());
        row.number[0] = Le32(e + L::LandInfo::totalTax);                  // the tax
        row.number[1] = Le16(e + L::LandInfo::online);                    // members on line
        row.number[2] = Le16(e + L::LandInfo::total);                     // members
        return true;
    }
    case kRowWages: {
        FamilyMgr* f = FamilyMgr::Instance();
        if (!f || index < 0 || index >= static_cast<int>(f->members().size())) return false;
        const FamilyMember& m = f->members()[static_cast<size_t>(index)];
        row.SetText(0, m.name.c_str());
        row.SetText(1, m.posName.c_str());
        row.number[0] = WageOf(m.name);
        return true;
    }
    default: return false;
    }
    // An empty name can mean a missing entry or an entry without a name; only the missing one is
    // refused.
    if (name.empty() && !(kind == kRowAttackers ? AttackerEntry(index) : LordEntry(index))) return false;
    row.SetText(0, name.c_str());
    // With alliances of 3 and 2 families the attacker rows carry flags 0, 1, 1, 0, 1, so each 0
    // starts a new alliance.
    row.flags = notFirst ? 1u : 0u;
    return true;
}
