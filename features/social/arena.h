#pragma once
// The arena: the list of open rooms with the arena map table (ArenaList) and
// the room the player is in or watches (ArenaRoom), with the handlers of
// server messages 63 to 84. A room has a home team (slots 0-4, the owner in
// 0) and an away team (5-9, the captain in 5) and any number of spectators.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "world/world_features.h"

class CResTable;
class MsgBody;

// The host name of a match room: exactly "GM".
bool IsGmName(const char* name);

// A room as the server sends it (118 bytes): the list's entries and the
// room's header.
struct ArenaEntry {
    static constexpr int kSize = 118;
    int16_t arena = 0;
    int16_t created = 0;  // copied at creation, not read
    int16_t athletes = 0;
    int16_t second = 0;   // the room dialog's second count
    int16_t spectators = 0;
    int8_t fighting = 0;  // 1 waiting, 2 and 3 fighting
    int8_t audienceChat = 0;
    int16_t minLevel = 0, maxLevel = 0;
    int32_t mapId = 0;
    std::string name, host;
    int16_t sortCount = 0;  // added to the athletes when sorting
    std::string guest;      // the match's second team (the arena-list tip)

    static ArenaEntry Read(const MsgBody& b, int at);
};

struct ArenaSlot {
    enum State : int32_t { kOpen = 0, kTaken = 2, kClosed = 4 };
    int32_t state = kOpen;
    char name[32] = {};
    int16_t level = 0;
    int8_t profession = 0;
    int8_t gender = 0;
};

// A record of ov_arena.bin (40 bytes): map id, name, fighters per team.
struct ArenaMap {
    int32_t id = 0;
    std::string name;
    int32_t fighters = 0;
};

class ArenaList final : public FeatureModule, public TooltipSources, public WorldFeatures {
public:
    static constexpr int kMapRecordSize = 40, kMaxEntries = 100, kMaxListed = 1000, kUpdateRecordSize = 119;
    static constexpr int kTipType = 144, kRowKind = 144;
    // The list row's flags: the room's fight runs (states 2 and 3); a match
    // room (hosted by "GM").
    static constexpr uint32_t kRowFighting = 1u << 0, kRowMatch = 1u << 1;
    // The members' limit of a room whose map is not in the table.
    static constexpr int kUnknownMapLimit = 10;
    enum SortKey : int { kByName, kByMinLevel, kByMap, kByAthletes, kByHost };

    ArenaList();
    ~ArenaList() override;
    static ArenaList* Instance();

    const char* Name() const override { return "ArenaList"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // the arena map table

    // Messages 64 and 72.
    void OnArenaList(const uint8_t* body, int length);
    void OnArenaListUpdate(const uint8_t* body, int length);

    int GetCount() const { return static_cast<int>(entries_.size()); }
    // Entry i; the first entry for an index outside the list (null when empty).
    const ArenaEntry* GetArena(int i) const;
    // Entry i, null outside the list.
    const ArenaEntry* At(int i) const;
    void SetSortType(int key);
    void Sort();
    int sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }
    int listOpen = 0;

    // The arena map table (empty when it did not load or its records are short).
    void LoadMaps(const char* file = "ov_arena.bin");
    const ArenaMap* FindMapById(int32_t id) const;
    const ArenaMap* GetMapAt(int i) const;
    int GetMapCount() const { return static_cast<int>(maps_.size()); }
    const ArenaMap* FindMapByName(const std::string& name) const;

    void Clear();

    // Query type 144: "%s vs %s" for a match room.
    bool GetTypeText(int type, int index, std::string& out) override;
    // List row 144, rows below the count: texts name, map name, host;
    // numbers minimum and maximum level, members (the athletes and the count
    // at 84), the members' limit (both teams of the map); the flags above.
    bool GetListRow(int kind, int index, ListRow& row) override;

private:
    std::vector<ArenaEntry> entries_;
    std::vector<ArenaMap> maps_;
    int sortKey_ = kByName;
    bool ascending_ = false;
};

class ArenaRoom final : public FeatureModule, public WorldFeatures {
public:
    static constexpr int kSlots = 10, kTeamSize = 5, kMemberSize = 38, kTeamRecordSize = 78;
    static constexpr int kDigitEffects = 10, kFirstDigitEffect = 15, kSecondDigitEffect = 25;
    static constexpr int kQueryRoomShown = 23, kQueryListShown = 24;
    static constexpr int kActionList = 27, kActionFight = 28, kActionWatch = 29;

    ArenaRoom();
    ~ArenaRoom() override;
    static ArenaRoom* Instance();

    const char* Name() const override { return "ArenaRoom"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // the 33 arena script names
    void OnLeaveWorld() override { Reset(); }
    void OnReturnToLogin() override { Reset(); }

    // ---- messages ----
    void OnArenaCreated(const uint8_t* body, int length);  // 63
    void OnRoomInfo(const uint8_t* body, int length);      // 65
    void OnSlotChanged(const uint8_t* body, int length, bool closed);  // 67, 68
    void OnMemberChange(const uint8_t* body, int length);  // 69
    void OnArenaChat(const uint8_t* body, int length);     // 71
    void OnArenaStart(const uint8_t* body, int length);    // 73
    void OnArenaResult(const uint8_t* body, int length);   // 74
    void OnWatchStart();                                   // 77
    void OnRoomEvent(const uint8_t* body, int length);     // 78
    void OnRoomClosed(const uint8_t* body, int length);    // 79
    void OnPlayerUpdate(const uint8_t* body, int length);  // 82
    void OnArenaStop();                                    // 83
    void OnDamageReport(const uint8_t* body, int length);  // 84

    // ---- operations ----
    int GetMySlot() const;
    int FindSlotByName(const char* name) const;
    // Slot index of the home (team 0) or away team; an index outside 0..4
    // gives the team's first slot.
    static int GetSlot(int team, int index);
    const ArenaSlot& SlotAt(int slot) const { return slots_[static_cast<size_t>(slot)]; }
    int CountTeamMembers(int team) const;
    bool IsOwner() const;
    bool IsWatching() const { return watching_; }
    bool IsAudienceChatOn() const { return header_.audienceChat != 0; }
    bool IsOpen() const { return open_; }
    const ArenaEntry& header() const { return header_; }
    int countdown() const { return countdown_; }
    bool inFight() const { return inFight_; }
    bool fightRunning() const { return fightRunning_; }
    int directEntry() const { return directEntry_; }
    void Reset();
    // The room check: direct entry, or this room while its page is shown or
    // in a fight. A refused message is answered with code 6.
    bool Accepts(int arena);
    // UI event 131 with the room's counts and my side.
    void Refresh();

    // ---- seams ----
    bool IsInArenaRoom() override { return open_; }
    bool IsArenaWatching() override { return watching_; }
    int ArenaSlotByName(const char* name) override { return FindSlotByName(name); }
    std::string GetArenaOwnerName() override;
    // Nothing may be used, and a spectator's view stays put, while the start
    // countdown runs (at most kMaxLockSeconds).
    bool IsArenaLocked() override { return lockMs_ > 0; }
    void Tick(uint32_t ms) override;
    int lockMs() const { return lockMs_; }
    static constexpr int kMaxLockSeconds = 10;

private:
    void LeaveRoom();
    void FillSlot(const MsgBody& b, int at);
    void OpenSlot(int slot);
    static void SystemLine(const std::string& text);

    ArenaEntry header_;
    std::array<ArenaSlot, kSlots> slots_{};
    int32_t countdown_ = 0;
    bool inFight_ = false;
    int32_t spectatorSide_ = 0;
    bool watching_ = false;
    bool fightRunning_ = false;
    int32_t directEntry_ = 0;
    bool open_ = false;
    int32_t lockMs_ = 0;
};

// The creation page's choices (kind 0 map names, 1 minimum, 2 maximum
// levels) for a player of that level with the page's limits.
std::vector<std::string> ArenaCreateChoices(int kind, int level, int minLevel, int maxLevel);
