#pragma once
// A player's team as the server lists it, the covenant a team (or a single
// player) carries with its bargain countdown, and the player's own team
// settings: the filter that decides whom the player may invite or accept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class AvatarSprite;
struct Rect;

struct PlayerTeamMember {
    char name[32] = {};
    int32_t level = 0;
    int32_t id = 0;  // the member's actor id
    int32_t profession = 0;
    int32_t hp = 0;
    int32_t maxHp = 0;
    int32_t flag = 0;  // bit 0: off line, bit 1: the leader
    char familyName[16] = {};
    int32_t covenantMemberId = 0;
    int32_t tjLevel = 0;
    int32_t gender = 0;     // 0 or 1
    int32_t headStyle = 1;  // 1..8, the head picture's second index
    int32_t figure = 1;     // 1..8, its first index
    int32_t statusA = 0, statusB = 0, statusC = 0;
    int32_t value = 0;        // the member's voice number (the voice talk sets it)
    int32_t pworldValue = 0;  // set by the instance messages; the list leaves it alone
};

// The team window's order: the leader, then those on line, then the player's
// own entry (`ownName`, may be null), then by name. True when `a` goes first.
bool CompareTeamMembers(const PlayerTeamMember* a, const PlayerTeamMember* b, const char* ownName);

// One record of ov_teamcovdesc.bin: the covenant's name, its effect and the
// two texts the bargain page shows.
struct TeamCovenantRecord {
    static constexpr int kSize = 560;
    int32_t id = 0;
    int32_t effectId = 0;  // 0: no effect
    std::string name, text1, text2;
};

// Loads ov_teamcovdesc.bin once (records shorter than a covenant record count
// as a missing table, logged); later calls keep the loaded table.
void LoadTeamCovenantTable();
// The record of that covenant id; null when there is none.
const TeamCovenantRecord* FindTeamCovenantRecord(int32_t id);

class TeamCovenant {
public:
    // The server's three forms of a covenant's state.
    static constexpr int kStateSize = 11;       // {id, running, bargain, time over, seconds}
    static constexpr int kLongStateSize = 12;   // {-, id, time over, seconds, bargain, running}
    static constexpr int kShortStateSize = 10;  // {id, time over, seconds, bargain}

    TeamCovenant();
    TeamCovenant(const TeamCovenant&) = delete;
    TeamCovenant& operator=(const TeamCovenant&) = delete;
    virtual ~TeamCovenant();

    void InitById(int32_t covenantId);
    // Short states read as zeros past their end.
    void InitFromState(std::span<const uint8_t> state);
    void InitFromShortState(std::span<const uint8_t> state);
    void Copy(std::span<const uint8_t> state);
    void Copy(const TeamCovenant& other);
    // Finds the record, starts the countdown now and drops the effect.
    void Bind();

    // The covenant's effect, made on the first request; null without a
    // record or an effect id.
    AvatarSprite* GetEffect();
    void ReleaseEffect();

    int32_t GetId() const { return id; }
    bool IsRunning() const { return running != 0; }
    bool IsBargainEnabled() const { return bargainEnabled != 0; }
    void SetBargainEnabled(uint8_t v) { bargainEnabled = v; }
    const TeamCovenantRecord* GetRecord() const { return record_; }
    // The bargain time left, "hh:mm:ss".
    std::string FormatRemainingTime() const;
    uint32_t RemainingSeconds() const;
    // "res/effect/<effect id>.gsa", "" without a record.
    std::string GetEffectPath() const;

    int32_t id = 0;
    uint8_t running = 0;
    uint8_t bargainEnabled = 0;
    uint8_t timeOver = 0;
    uint32_t seconds = 0;
    uint32_t arrivalTick = 0;

private:
    const TeamCovenantRecord* record_ = nullptr;
    std::unique_ptr<AvatarSprite> effect_;
};

class PlayerTeam {
public:
    static constexpr int32_t kOfflineFlag = 1;
    static constexpr int32_t kLeaderFlag = 2;
    static constexpr int kCapacity = 5;
    static constexpr int kCovenantBlockSize = TeamCovenant::kStateSize;
    // The server's records: a member of a team list, a member's status, a
    // member of a battle list, and the team block {name, owner value at 32,
    // covenant at 33, count at 44, members from 45, settings filter at 490}.
    static constexpr int kMemberRecordSize = 89;
    static constexpr int kStatusRecordSize = 62;
    static constexpr int kBattleRecordSize = 78;
    static constexpr int kBlockCovenantAt = 33;
    static constexpr int kBlockCountAt = 44;
    static constexpr int kBlockMembersAt = 45;
    static constexpr int kBlockFilterAt = 490;

    PlayerTeam() = default;
    PlayerTeam(const PlayerTeam&) = delete;
    PlayerTeam& operator=(const PlayerTeam&) = delete;
    ~PlayerTeam();

    char name[32] = {};
    bool valid = false;    // the server's list has arrived
    bool changed = false;  // the team window redraws it
    int32_t expMode = 0;   // the block's owner value: 1 experience shared by cooperation, else by strength
    // The member count a viewed leader's appearance declares (only the leader
    // is listed for another player's team); 0: count the listed members.
    int32_t declaredCount = 0;
    uint8_t covenantBlock[kCovenantBlockSize] = {};

    // A member by name and role; false when the name is already listed, the
    // team is full or the name is empty.
    bool AddMember(const char* memberName, int32_t role);
    // A member from a team-list record (89 bytes). A listed name is refused
    // with a system line; a full team drops the record.
    bool AddMember(std::span<const uint8_t> record);
    // A member from a battle-list record (78 bytes), without a duplicate test
    // (within the capacity).
    bool AppendMember(std::span<const uint8_t> record);
    // A ready-made entry, without a duplicate test (within the capacity).
    void AppendMember(const PlayerTeamMember& member);
    // Closes the gap; false when the name is not a member.
    bool RemoveMember(const char* memberName);
    // The member name a status record (62 bytes) carries ("" when short).
    static std::string StatusRecordName(std::span<const uint8_t> status);
    // The status values go to member `index`; the member's actor in view
    // shows its life, and the main player's target raises game event 1314.
    // False for a bad index or a short record.
    bool UpdateMemberStatus(int index, std::span<const uint8_t> status);
    // The team block's name and members: listed names are updated, the others
    // added. The count is clamped to the records present and the capacity.
    // Returns how many member records were read.
    int UpdateFromServer(std::span<const uint8_t> block);
    void SortMembers(const char* ownName = nullptr);
    int FindMember(const char* memberName) const;
    bool HasMember(const char* memberName) const { return FindMember(memberName) >= 0; }
    bool IsLeader(const char* memberName) const;
    int GetLeaderIndex() const;
    void Clear() { members_.clear(); }
    // The member of that name takes the voice number; false when there is none.
    bool SetMemberValue(const char* memberName, int32_t value);
    int Count() const { return static_cast<int>(members_.size()); }
    // The listed members, or the declared count when one was given.
    int MemberCount() const { return declaredCount > 0 ? declaredCount : Count(); }
    const PlayerTeamMember& At(int i) const { return members_[static_cast<size_t>(i)]; }
    PlayerTeamMember& At(int i) { return members_[static_cast<size_t>(i)]; }

    // The team's covenant from an 11-byte state (id 0 clears it), with the
    // covenant pages' events.
    void SetCovenant(std::span<const uint8_t> state);
    void ReleaseCovenant();
    TeamCovenant* GetCovenant() const { return covenant_.get(); }
    int32_t GetCovenantId() const { return covenant_ ? covenant_->GetId() : 0; }

    // One member's frame of the head-up display: background, life bar
    // filling upwards, head (grey off line). Nothing for a bad index.
    void DrawMemberStatus(int index, const Rect& rect) const;
    void DrawMemberHead(int index, int x, int y) const;

private:
    std::vector<PlayerTeamMember> members_;
    std::unique_ptr<TeamCovenant> covenant_;
};

// The team-list record's values a member takes (its level, life and status
// stay as the status records left them).
void CopyTeamListRecord(std::span<const uint8_t> record, PlayerTeamMember& m);

// The player's team settings: 6 bytes {flags, gender, profession mask (u32,
// unaligned)}, the same bytes the team-setting request and the team block carry.
struct TeamSearchFilter {
    static constexpr int kSize = 6;
    static constexpr uint8_t kFirstSwitch = 0x40;
    static constexpr uint8_t kProfessionOn = 0x20;
    static constexpr uint8_t kSameFamily = 0x10;
    static constexpr uint8_t kGenderOn = 0x08;
    static constexpr int kProfessions = 11;
    uint8_t bytes[kSize] = {};

    uint8_t Flags() const { return bytes[0]; }
    int8_t Gender() const { return static_cast<int8_t>(bytes[1]); }
    uint32_t ProfessionMask() const;
};

// What ReadTeamSearchFilter gives back.
struct TeamSearchSettings {
    int32_t firstSwitch = 0;
    int32_t professionOn = 0;
    int32_t allowed[TeamSearchFilter::kProfessions] = {};
    int32_t sameFamily = 0;
    int32_t genderCode = 0;  // the gender + 1, 0 when the gender filter is off
};

void ClearTeamSearchFilter();
// `allowed` holds `count` flags, one per profession (0..10 used); a count of 0
// switches the profession filter off. A gender code c != 0 requires gender c - 1.
void BuildTeamSearchFilter(int32_t firstSwitch, const int32_t* allowed, int count, int32_t sameFamily,
                           int32_t genderCode);
TeamSearchSettings ReadTeamSearchFilter();
// Copies the whole filter in (short input reads zeros) or out.
void SetTeamSearchFilter(std::span<const uint8_t> bytes);
const TeamSearchFilter& GetTeamSearchFilter();
// Whether the player of that name, in view, passes the filter's conditions.
bool PassesTeamSearchFilter(const char* playerName);

// The texts the player typed when creating a team (31 and 255 bytes kept).
// (The invitation list of a new team is the request side's, SetTeamCreateInfo.)
void SetTeamCreateTexts(const char* teamName, const char* note);
const char* GetTeamCreateName();
const char* GetTeamCreateNote();
