/*
 * Turns the server's fixed-layout byte records into a team's member list, its covenant with a
 * countdown, and the player's search filter, and draws members on the head-up display. Team blocks
 * and list records create or refresh entries found by name, status records then fill in life and
 * level by index, and the drawing reads what was stored. A covenant looks its id up in a table
 * shared by the whole program, so that table has to be loaded before a covenant is set up. The
 * filter and the team creation texts are file-wide state, separate from any team object.
 */
#include "world/actor/player_team.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/text_util.h"
#include "display/include/display.h"
#include "gfx/avatar_sprite.h"
#include "gfx/rect.h"
#include "gfx/sprite_image.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/effect/effect_mgr.h"
#include "world/game_event.h"
#include "world/res_tables.h"
#include "world/world_context.h"

namespace {
// Stored names are zero-terminated within 32 bytes, so the bounded compare covers the whole name.
// It is case-sensitive.
bool SameName(const char* a, const char* b) { return strncmp(a, b, sizeof PlayerTeamMember::name) == 0; }

// A fixed text field: at most N - 1 bytes, up to its first zero.
template <size_t N>
void ReadField(ByteReader& r, int width, char (&out)[N]) {
    // Copying at most N - 1 bytes leaves room for the terminator, and zeroing the tail removes
    // what a longer earlier text left behind when an existing member is refreshed in place.
    std::string s;
    r.FixedText(static_cast<size_t>(width), s);
    const size_t n = std::min(s.size(), N - 1);
    std::memcpy(out, s.data(), n);
    std::memset(out + n, 0, N - n);
}

// Anything outside 1..8 becomes 1, so 0, -3 and 9 all give 1 and the head picture lookup gets an
// index in range.
int32_t LookIndex(int32_t v) { return v >= 1 && v <= 8 ? v : 1; }
int32_t GenderIndex(int32_t v) { return v == 0 || v == 1 ? v : 0; }

// The covenant table: id, name at 4, effect id at 36, texts at 48 and 304.
constexpr int kCovNameAt = 4, kCovNameBytes = 32, kCovEffectAt = 36, kCovText1At = 48, kCovText2At = 304,
              kCovTextBytes = 256;

std::vector<TeamCovenantRecord>& CovenantTable() {
    static std::vector<TeamCovenantRecord> table;
    return table;
}
bool g_covenantTableLoaded = false;

// The length search stops at the field width, because a text that fills its field has no
// terminator and would otherwise run into the next field.
std::string RecordText(const uint8_t* record, int at, int width) {
    const char* s = reinterpret_cast<const char*>(record + at);
    return std::string(s, strnlen(s, static_cast<size_t>(width)));
}

TeamSearchFilter g_filter;
char g_createName[32];
char g_createNote[256];

PlayerActor* MainPlayerActor() { return World().mainPlayer; }

// The first bytes of a record that may be short (or empty); the rest stays as it is.
void CopyPrefix(uint8_t* out, size_t size, std::span<const uint8_t> in) {
    // The empty test matters: an empty span may hold a null pointer, which memcpy must not be
    // given even for zero bytes.
    if (!in.empty()) std::memcpy(out, in.data(), std::min(in.size(), size));
}
}  // namespace

// ---- member order ----

bool CompareTeamMembers(const PlayerTeamMember* a, const PlayerTeamMember* b, const char* ownName) {
    // A null entry goes before a real one and two nulls count as equal, which keeps the order
    // strict.
    if (!a || !b) return !a && b;
    const bool aLead = a->flag & PlayerTeam::kLeaderFlag, bLead = b->flag & PlayerTeam::kLeaderFlag;
    // Two leaders (never sent, but possible in a record) go on to the later
    // rules, so the order stays a strict one for the sort.
    if (aLead != bLead) return aLead;
    const bool aOn = !(a->flag & PlayerTeam::kOfflineFlag), bOn = !(b->flag & PlayerTeam::kOfflineFlag);
    if (aOn != bOn) return aOn;
    if (ownName) {
        const bool aOwn = SameName(a->name, ownName), bOwn = SameName(b->name, ownName);
        if (aOwn != bOwn) return aOwn;
    }
    // Equal names give false both ways, as std::sort requires of its comparison.
    return strncmp(a->name, b->name, sizeof a->name) < 0;
}

// ---- covenant table and covenant ----

void LoadTeamCovenantTable() {
    // The table is filled at most once. Covenants keep raw pointers to its records, and growing
    // the vector later could move them.
    if (g_covenantTableLoaded) return;
    std::unique_ptr<CResTable> t = LoadCheckedTable("ov_teamcovdesc.bin", TeamCovenantRecord::kSize);
    // The loaded flag stays false here, so a later call tries again.
    if (!t) return;
    auto& table = CovenantTable();
    for (int i = 0; i < t->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(t->GetAt(i));
        if (!r) continue;
        TeamCovenantRecord rec;
        rec.id = static_cast<int32_t>(bytes::LoadLe32(r));
        rec.name = RecordText(r, kCovNameAt, kCovNameBytes);
        rec.effectId = static_cast<int32_t>(bytes::LoadLe32(r + kCovEffectAt));
        rec.text1 = RecordText(r, kCovText1At, kCovTextBytes);
        rec.text2 = RecordText(r, kCovText2At, kCovTextBytes);
        table.push_back(std::move(rec));
    }
    g_covenantTableLoaded = true;
}

const TeamCovenantRecord* FindTeamCovenantRecord(int32_t id) {
    for (const TeamCovenantRecord& r : CovenantTable())
        if (r.id == id) return &r;
    return nullptr;
}

// Defined here because the header only forward-declares AvatarSprite, and destroying the owning
// pointer needs the complete type.
TeamCovenant::TeamCovenant() = default;
TeamCovenant::~TeamCovenant() = default;

void TeamCovenant::InitById(int32_t covenantId) {
    id = covenantId;
    running = bargainEnabled = timeOver = 0;
    seconds = 0;
    Bind();
}

// Fields sit at 1 (id), 5 (time over), 6 (seconds), 10 (bargain) and 11 (running); byte 0 is
// skipped. The seconds are not aligned, hence the bytewise loads.
void TeamCovenant::InitFromState(std::span<const uint8_t> state) {
    uint8_t s[kLongStateSize] = {};
    CopyPrefix(s, sizeof s, state);
    id = static_cast<int32_t>(bytes::LoadLe32(s + 1));
    timeOver = s[5];
    seconds = bytes::LoadLe32(s + 6);
    bargainEnabled = s[10];
    running = s[11];
    Bind();
}

void TeamCovenant::InitFromShortState(std::span<const uint8_t> state) {
    uint8_t s[kShortStateSize] = {};
    CopyPrefix(s, sizeof s, state);
    id = static_cast<int32_t>(bytes::LoadLe32(s));
    timeOver = s[4];
    seconds = bytes::LoadLe32(s + 5);
    bargainEnabled = s[9];
    // This form carries no running flag, so RemainingSeconds returns the received seconds without
    // counting down.
    running = 0;
    Bind();
}

void TeamCovenant::Copy(std::span<const uint8_t> state) {
    uint8_t s[kStateSize] = {};
    CopyPrefix(s, sizeof s, state);
    id = static_cast<int32_t>(bytes::LoadLe32(s));
    running = s[4];
    bargainEnabled = s[5];
    timeOver = s[6];
    seconds = bytes::LoadLe32(s + 7);
    Bind();
}

void TeamCovenant::Copy(const TeamCovenant& other) {
    id = other.id;
    running = other.running;
    bargainEnabled = other.bargainEnabled;
    timeOver = other.timeOver;
    seconds = other.seconds;
    Bind();
}

// Must follow every change of id or seconds: the record is looked up by id, and the countdown is
// measured from the tick taken here. If the table is not loaded yet, the record stays null until
// the next call.
void TeamCovenant::Bind() {
    record_ = FindTeamCovenantRecord(id);
    arrivalTick = World().Now();
    effect_.reset();
}

// The covenant owns the sprite. The returned pointer ends with ReleaseEffect, the next Bind or the
// covenant itself, so fetch it again rather than keep it.
AvatarSprite* TeamCovenant::GetEffect() {
    if (!effect_ && record_ && record_->effectId != 0) {
        effect_ = std::make_unique<AvatarSprite>();
        effect_->SetAvatar(MakeAvatarId(202, static_cast<unsigned>(record_->effectId)));
    }
    return effect_.get();
}

void TeamCovenant::ReleaseEffect() { effect_.reset(); }

// A stopped countdown shows its full stored time, even when time over is set. While running, whole
// elapsed seconds are subtracted: with 90 seconds received and 30500 ms gone, elapsed is 30 and 60
// remain.
uint32_t TeamCovenant::RemainingSeconds() const {
    if (!running) return seconds;
    if (timeOver) return 0;
    const uint32_t elapsed = (World().Now() - arrivalTick) / 1000;
    // The values are unsigned, so the comparison comes first; subtracting past zero would wrap to
    // a huge time.
    return elapsed > seconds ? 0 : seconds - elapsed;
}

std::string TeamCovenant::FormatRemainingTime() const {
    const uint32_t s = RemainingSeconds();
    char text[32];
    // 3725 seconds give 01:02:05. Hours are not limited to two digits.
    SafeSprintf(text, sizeof text, "%02u:%02u:%02u", s / 3600, s % 3600 / 60, s % 60);
    return text;
}

std::string TeamCovenant::GetEffectPath() const {
    if (!record_) return "";
    char path[260];
    SafeSprintf(path, sizeof path, "res/effect/%d.gsa", record_->effectId);
    return path;
}

// ---- team list ----

PlayerTeam::~PlayerTeam() = default;

// A short record leaves the member untouched. The reads cover the name at 0, then 48 to 88, where
// the last two bytes hold tjLevel; the skips step over bytes that are not used.
void CopyTeamListRecord(std::span<const uint8_t> record, PlayerTeamMember& m) {
    if (record.size() < static_cast<size_t>(PlayerTeam::kMemberRecordSize)) return;
    ByteReader r(record.first(static_cast<size_t>(PlayerTeam::kMemberRecordSize)));
    ReadField(r, 32, m.name);
    uint16_t flags = 0;
    int8_t gender = 0;
    int32_t head = 0, figure = 0;
    int16_t tj = 0;
    r.Seek(48);
    r.U16(flags);
    r.I8(gender);
    r.Skip(1);
    r.I32(head);
    r.I32(figure);
    r.I32(m.id);
    r.I32(m.covenantMemberId);
    ReadField(r, 16, m.familyName);
    r.Skip(3);
    r.I16(tj);
    m.flag = flags;
    m.gender = GenderIndex(gender);
    m.headStyle = LookIndex(head);
    m.figure = LookIndex(figure);
    // Refreshing a listed member also resets its voice number, so SetMemberValue has to be called
    // again afterwards.
    m.value = 0;
    m.tjLevel = tj;
}

bool PlayerTeam::AddMember(const char* memberName, int32_t role) {
    if (!memberName || !*memberName || HasMember(memberName) || Count() >= kCapacity) return false;
    PlayerTeamMember m;
    // The new member's name starts zeroed, so copying at most 31 bytes leaves it terminated.
    std::memcpy(m.name, memberName, std::min(std::strlen(memberName), sizeof m.name - 1));
    m.flag = role;
    members_.push_back(m);
    return true;
}

bool PlayerTeam::AddMember(std::span<const uint8_t> record) {
    if (record.size() < static_cast<size_t>(kMemberRecordSize)) return false;
    PlayerTeamMember m;
    CopyTeamListRecord(record, m);
    if (!m.name[0]) return false;
    // Tested before the capacity, so a repeated name in a full team gets the system line instead
    // of the log entry. UpdateFromServer looks names up first and refreshes them without coming
    // here.
    if (HasMember(m.name)) {
        ShowSysMsg("%s已经在队伍中！", m.name);
        return false;
    }
    if (Count() >= kCapacity) {
        LogError("team: a sixth member (%s) is dropped", m.name);
        return false;
    }
    members_.push_back(m);
    return true;
}

// The 78 bytes are read without gaps. They hold no flags, so the member counts as on line and not
// as leader.
bool PlayerTeam::AppendMember(std::span<const uint8_t> record) {
    if (record.size() < static_cast<size_t>(kBattleRecordSize) || Count() >= kCapacity) return false;
    ByteReader r(record.first(static_cast<size_t>(kBattleRecordSize)));
    PlayerTeamMember m;
    int8_t head = 0, figure = 0, profession = 0, gender = 0;
    int16_t level = 0;
    r.I32(m.id);
    r.I32(m.maxHp);
    r.I32(m.hp);
    r.I8(head);
    r.I8(figure);
    r.I8(profession);
    r.I8(gender);
    ReadField(r, 32, m.name);
    r.I32(m.statusA);
    r.I32(m.statusB);
    r.I32(m.statusC);
    r.I16(level);
    ReadField(r, 16, m.familyName);
    m.headStyle = LookIndex(head);
    m.figure = LookIndex(figure);
    m.profession = profession;
    m.gender = GenderIndex(gender);
    m.level = level;
    members_.push_back(m);
    return true;
}

void PlayerTeam::AppendMember(const PlayerTeamMember& member) {
    if (Count() < kCapacity) members_.push_back(member);
}

bool PlayerTeam::RemoveMember(const char* memberName) {
    const int i = FindMember(memberName);
    if (i < 0) return false;
    // Later members move down by one, so indices taken before the removal no longer fit.
    members_.erase(members_.begin() + i);
    return true;
}

std::string PlayerTeam::StatusRecordName(std::span<const uint8_t> status) {
    if (status.size() < static_cast<size_t>(kStatusRecordSize)) return "";
    ByteReader r(status.first(static_cast<size_t>(kStatusRecordSize)));
    char memberName[32];
    // The name lies between the actor id and the values, at 5 to 36; UpdateMemberStatus jumps over
    // it to 37.
    r.Seek(5);
    ReadField(r, 32, memberName);
    return memberName;
}

// The name in the record is not compared with the member, so the caller has to pick the matching
// index, for example with StatusRecordName and FindMember.
bool PlayerTeam::UpdateMemberStatus(int index, std::span<const uint8_t> status) {
    if (index < 0 || index >= Count() || status.size() < static_cast<size_t>(kStatusRecordSize)) return false;
    ByteReader r(status.first(static_cast<size_t>(kStatusRecordSize)));
    PlayerTeamMember& m = At(index);
    int32_t actorId = 0;
    int16_t level = 0;
    int8_t profession = 0;
    r.I32(actorId);
    r.Seek(37);
    r.I32(m.statusA);
    r.I32(m.statusB);
    r.I32(m.statusC);
    r.I32(m.maxHp);
    r.I32(m.hp);
    r.I16(level);
    r.I8(profession);
    m.level = level;
    m.profession = profession;
    // The member in view shows the life the status names.
    if (Actor* a = actorId != 0 && g_pActorMgr ? g_pActorMgr->FindActor(actorId) : nullptr) {
        a->Attrib().SetValue(34, m.maxHp);
        a->Attrib().SetValue(33, m.hp);
        const PlayerActor* me = MainPlayerActor();
        // Raised after both life values are set, so a handler reading the actor finds the new
        // ones.
        if (me && actorId == me->GetTargetId()) DispatchGameEvent(1314, GameEventArgs::Actor(static_cast<uint32_t>(actorId)));
    }
    return true;
}

// Members missing from the block stay listed; call Clear first when the block should replace the
// list.
int PlayerTeam::UpdateFromServer(std::span<const uint8_t> block) {
    ByteReader r(block);
    ReadField(r, 32, name);
    uint8_t announced = 0;
    r.Seek(kBlockCountAt);
    r.U8(announced);
    const size_t present =
        block.size() > static_cast<size_t>(kBlockMembersAt) ? (block.size() - kBlockMembersAt) / kMemberRecordSize : 0;
    // The count is a signed byte, so 200 reads as -56 and no record is taken. A block of 223 bytes
    // holds (223 - 45) / 89 = 2 records, so an announced 5 becomes 2.
    const int n = std::min({static_cast<int>(static_cast<int8_t>(announced)), kCapacity, static_cast<int>(present)});
    for (int i = 0; i < n; ++i) {
        const auto record = block.subspan(static_cast<size_t>(kBlockMembersAt + i * kMemberRecordSize),
                                          static_cast<size_t>(kMemberRecordSize));
        char memberName[32];
        ByteReader nr(record);
        ReadField(nr, 32, memberName);
        const int at = FindMember(memberName);
        // Refreshing in place keeps the level, life and status values, which list records do not
        // carry.
        if (at >= 0) CopyTeamListRecord(record, At(at));
        else AddMember(record);
    }
    return std::max(n, 0);
}

// Reorders the stored list itself, so member indices taken earlier must be looked up again.
void PlayerTeam::SortMembers(const char* ownName) {
    std::sort(members_.begin(), members_.end(), [ownName](const PlayerTeamMember& a, const PlayerTeamMember& b) {
        return CompareTeamMembers(&a, &b, ownName);
    });
}

int PlayerTeam::FindMember(const char* memberName) const {
    if (!memberName) return -1;
    for (size_t i = 0; i < members_.size(); ++i)
        if (SameName(members_[i].name, memberName)) return static_cast<int>(i);
    return -1;
}

bool PlayerTeam::IsLeader(const char* memberName) const {
    const int i = FindMember(memberName);
    return i >= 0 && (members_[static_cast<size_t>(i)].flag & kLeaderFlag);
}

int PlayerTeam::GetLeaderIndex() const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].flag & kLeaderFlag) return static_cast<int>(i);
    return -1;
}

bool PlayerTeam::SetMemberValue(const char* memberName, int32_t value) {
    const int i = FindMember(memberName);
    if (i < 0) return false;
    members_[static_cast<size_t>(i)].value = value;
    return true;
}

// Pointers obtained from GetCovenant are invalid after this.
void PlayerTeam::ReleaseCovenant() {
    if (covenant_) covenant_->ReleaseEffect();
    covenant_.reset();
}

void PlayerTeam::SetCovenant(std::span<const uint8_t> state) {
    uint8_t s[kCovenantBlockSize] = {};
    CopyPrefix(s, sizeof s, state);
    // The raw block is kept for id 0 too, so it reflects the last state received even when no
    // covenant object exists.
    std::memcpy(covenantBlock, s, sizeof s);
    if (bytes::LoadLe32(s) != 0) {
        // A state with an id replaces the covenant even if the id is unchanged, which restarts the
        // countdown from the new seconds.
        ReleaseCovenant();
        covenant_ = std::make_unique<TeamCovenant>();
        covenant_->Copy(std::span<const uint8_t>(s, sizeof s));
        FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(1));
        FireUiEvent(kUiOnTeamCovenantMembers, UiEventArgs::Of(""));
        return;
    }
    // Clearing when there was no covenant raises no events.
    if (!covenant_) return;
    ReleaseCovenant();
    const PlayerActor* me = MainPlayerActor();
    // Without a team covenant the main player's own one takes over the pages; they are switched
    // off only when there is none either.
    if (me && me->GetCovenant()) {
        FireUiEvent(kUiOnTeamCovenantMembers, UiEventArgs::Of(""));
        FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(1));
    } else {
        FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(0));
        FireUiEvent(kUiOnTeamCovenantFlag, UiEventArgs::Of(0));
    }
}

// ---- head-up display ----

void PlayerTeam::DrawMemberStatus(int index, const Rect& rect) const {
    if (index < 0 || index >= Count()) return;
    EffectMgr* fx = EffectMgr::Instance();
    if (!fx) return;
    const PlayerTeamMember& m = At(index);
    if (SpriteImage* frame = fx->GetCachedImage("res/effect/duiyouzhuangtai_di_new.gsa")) frame->Draw(rect.x, rect.y, 0);
    // Members without a status yet have a maximum of 0; using 100 avoids dividing by zero.
    const int64_t maxHp = m.maxHp != 0 ? m.maxHp : 100;
    // The product is 64-bit because life times height can exceed 32 bits. With 30 of 120 life and
    // height 60 the fill is 15, so the clip below starts 45 under the top. The inner max keeps the
    // clamp's bounds in order for a negative height.
    const int fill = static_cast<int>(std::clamp<int64_t>(int64_t{m.hp} * rect.h / maxHp, 0, std::max(rect.h, 0)));
    if (IDisplay* d = fx->Display(); d && fill > 0) {
        if (SpriteImage* bar = fx->GetCachedImage("res/effect/duiyou_hp_new.gsa")) {
            d->PushClipRect(rect.x, rect.y + rect.h - fill, rect.w, fill);
            // The bar is drawn at its full position and the clip shows just its lower part. The
            // image is checked before the clip is pushed, so push and pop stay paired.
            bar->Draw(rect.x + 16, rect.y, 0);
            d->PopClipState();
        }
    }
    DrawMemberHead(index, rect.x + 5, rect.y + 5);
}

void PlayerTeam::DrawMemberHead(int index, int x, int y) const {
    if (index < 0 || index >= Count()) return;
    EffectMgr* fx = EffectMgr::Instance();
    const PlayerTeamMember& m = At(index);
    SpriteImage* head = fx ? fx->GetHeadImage(m.figure, m.headStyle, m.gender) : nullptr;
    // White leaves the picture's colours unchanged.
    if (head) head->DrawFrame(x, y, m.flag & kOfflineFlag ? 0xFF808080u : 0xFFFFFFFFu, 0);
}

// ---- team settings ----

uint32_t TeamSearchFilter::ProfessionMask() const { return bytes::LoadLe32(bytes + 2); }

void ClearTeamSearchFilter() { g_filter = TeamSearchFilter(); }

void BuildTeamSearchFilter(int32_t firstSwitch, const int32_t* allowed, int count, int32_t sameFamily,
                           int32_t genderCode) {
    ClearTeamSearchFilter();
    uint8_t flags = 0;
    // Flags {1, 0, 1} with count 3 give mask 5. With a positive count but a null array the mask
    // stays 0, and every profession is then refused.
    if (count > 0) {
        flags |= TeamSearchFilter::kProfessionOn;
        uint32_t mask = 0;
        for (int i = 0; allowed && i < std::min(count, TeamSearchFilter::kProfessions); ++i)
            if (allowed[i]) mask |= 1u << i;
        bytes::StoreLe32(g_filter.bytes + 2, mask);
    }
    if (firstSwitch) flags |= TeamSearchFilter::kFirstSwitch;
    if (sameFamily) flags |= TeamSearchFilter::kSameFamily;
    if (genderCode) {
        flags |= TeamSearchFilter::kGenderOn;
        // Code 2 stores gender 1. ReadTeamSearchFilter adds the 1 back, leaving 0 free to mean
        // off.
        g_filter.bytes[1] = static_cast<uint8_t>(genderCode - 1);
    }
    g_filter.bytes[0] = flags;
}

TeamSearchSettings ReadTeamSearchFilter() {
    TeamSearchSettings s;
    const uint8_t f = g_filter.Flags();
    s.firstSwitch = (f & TeamSearchFilter::kFirstSwitch) ? 1 : 0;
    s.genderCode = (f & TeamSearchFilter::kGenderOn) ? g_filter.Gender() + 1 : 0;
    s.sameFamily = (f & TeamSearchFilter::kSameFamily) ? 1 : 0;
    // With the profession filter off, the allowed flags all stay 0 and do not mean that
    // professions are refused.
    if (f & TeamSearchFilter::kProfessionOn) {
        s.professionOn = 1;
        const uint32_t mask = g_filter.ProfessionMask();
        for (int i = 0; i < TeamSearchFilter::kProfessions; ++i) s.allowed[i] = (mask >> i) & 1;
    }
    return s;
}

void SetTeamSearchFilter(std::span<const uint8_t> in) {
    // Clearing first makes a short input read as zeros. The input must therefore not point into
    // the current filter.
    ClearTeamSearchFilter();
    CopyPrefix(g_filter.bytes, sizeof g_filter.bytes, in);
}

const TeamSearchFilter& GetTeamSearchFilter() { return g_filter; }

bool PassesTeamSearchFilter(const char* playerName) {
    if (!playerName || !*playerName || !g_pActorMgr) return false;
    // A player who is not in view fails even when no condition is switched on.
    const Actor* a = g_pActorMgr->FindActorByName(playerName, kActorPlayer);
    if (!a || !a->IsPlayer()) return false;
    // The kFirstSwitch bit is not tested here, so it has no influence on the result.
    const uint8_t f = g_filter.Flags();
    if ((f & TeamSearchFilter::kGenderOn) && a->GetGender() != g_filter.Gender()) return false;
    const PlayerActor* me = MainPlayerActor();
    // The family condition is dropped when the main player has no clan name to compare with.
    if ((f & TeamSearchFilter::kSameFamily) && me && me->GetClanName()[0] &&
        std::strcmp(static_cast<const PlayerActor*>(a)->GetClanName(), me->GetClanName()) != 0)
        return false;
    if (f & TeamSearchFilter::kProfessionOn) {
        // Only the eleven professions have a bit; any other fails.
        const int32_t p = a->GetProfession();
        // The range test has to come before the shift, which is undefined for a negative or too
        // large count.
        if (p < 0 || p >= TeamSearchFilter::kProfessions || !(g_filter.ProfessionMask() & (1u << p))) return false;
    }
    return true;
}

namespace {
// Copies within the field, cut at a character boundary.
template <size_t N>
void CopyField(char (&dest)[N], const char* src) {
    const int n = src ? static_cast<int>(strnlen(src, N - 1)) : 0;
    // A failed copy leaves an empty text rather than a partial one.
    if (SafeStrCopyCount(dest, static_cast<int>(N), src, n) != 0) dest[0] = 0;
}
}  // namespace

void SetTeamCreateTexts(const char* teamName, const char* note) {
    CopyField(g_createName, teamName);
    CopyField(g_createNote, note);
}

// Both getters return the file's own buffers: the pointers stay valid, but the text changes with
// the next SetTeamCreateTexts.
const char* GetTeamCreateName() { return g_createName; }
const char* GetTeamCreateNote() { return g_createNote; }
