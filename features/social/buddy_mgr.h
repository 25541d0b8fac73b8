#pragma once
// The player's buddies: game buddies as the game server lists them (message
// 32: name, sex, level, online and reject flags) and messenger contacts in
// their messenger groups with a small profile. The module also answers the
// buddy questions of the world messages and of the chat lines, and keeps the
// pending requests' display (buddy_funcs.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class YxAddQueue;

// One game buddy: the 37-byte record of message 32.
struct GameBuddy {
    static constexpr int kSize = 37, kNameBytes = 32;
    static constexpr uint8_t kOnline = 0x01, kRejected = 0x80;
    std::array<uint8_t, kSize> bytes{};

    std::string name() const;
    bool male() const { return bytes[32] == 1; }
    int level() const { return bytes[33]; }
    uint8_t flags() const { return bytes[34]; }
    void setFlags(uint8_t f) { bytes[34] = f; }
    bool online() const { return (bytes[34] & kOnline) != 0; }
    bool rejected() const { return (bytes[34] & kRejected) != 0; }
};

// One messenger contact with its profile texts (each kept within its field).
struct YxBuddy {
    std::string nickname, second;
    int32_t number = 0, valueA = 0, status = 0;
    int16_t valueB = 0;
    uint8_t valueC = 0;
    std::string group, age, sex, country, province, city;
};

// A messenger group: list 0's groups point into the contact array, list 1's
// (id above 0) own their members.
struct BuddyGroup {
    std::string name;
    int32_t id = 0;
    std::vector<YxBuddy*> members;
    std::vector<std::unique_ptr<YxBuddy>> owned;
};

class BuddyMgr final : public FeatureModule, public WorldMessageFeatures, public WorldFeatures {
public:
    // The messenger's blocks: 564-byte entries, 520 in a contact or group
    // block, 200 in a member block, each count after the entries.
    static constexpr int kEntrySize = 564, kBlockEntries = 520, kBlockCountAt = 293280, kMemberEntries = 200,
                         kMemberCountAt = 112800, kMemberGroupAt = 112804;
    static constexpr int32_t kStatusOnline = 10, kStatusOffline = 20;
    static constexpr const char* kDefaultGroup = "我的好友";
    // The messenger trees: list 0's groups by index, list 1's by id.
    static constexpr int kContactTree = 108, kGroupTree = 126;

    BuddyMgr();
    ~BuddyMgr() override;
    static BuddyMgr* Instance();

    const char* Name() const override { return "BuddyMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void Tick(uint32_t ms) override;
    void OnLeaveWorld() override { Reset(); }
    void OnReturnToLogin() override { Reset(); }

    // ---- game buddies ----
    int GetGameBuddyCount() const { return static_cast<int>(game_.size()); }
    // Null outside the list.
    const GameBuddy* GetGameBuddyAt(int index) const;
    const GameBuddy* FindGameBuddy(const char* name) const;
    int IndexOfGameBuddy(const char* name) const;
    // Overwrites the record of that name whole, or appends it; a name on the
    // mail reject list keeps its reject mark.
    void SetGameBuddy(const uint8_t* record);
    void RemoveGameBuddy(const char* name);
    // The player's master first, then online before offline; stable.
    void SortGameBuddies();
    bool IsGameBuddyRejected(int index) const;
    void ToggleGameBuddyReject(int index);
    void SetGameBuddyReject(int index, bool on);
    void ClearAllRejects();
    int32_t flags() const { return flags_; }
    void setFlags(int32_t f) { flags_ = f; }

    // ---- messenger contacts ----
    int GetYxBuddyCount() const { return static_cast<int>(yx_.size()); }
    const YxBuddy* GetYxBuddyAt(int index) const;
    YxBuddy* FindYxBuddy(int32_t number);
    const YxBuddy* FindYxBuddyByName(const char* name) const;
    int GetYxGroupCount(bool list1) const { return static_cast<int>(groups_[list1 ? 1 : 0].size()); }
    // "" outside the list.
    const char* GetYxGroupName(int index, bool list1) const;
    BuddyGroup* FindYxGroupByName(bool list1, const char* name);
    BuddyGroup* FindYxGroup(int32_t id);
    YxBuddy* FindYxGroupMember(int32_t number);
    // 20 (offline) first empties both group lists and the contacts.
    void SetYxStatus(int32_t status);
    int32_t yxStatus() const { return status_; }
    // Messenger data: a contact (list 0) or group (list 1) block, a member
    // block, a profile text, a contact by number, a member leaving a group.
    void SetGroups(const uint8_t* block, int length, bool list1);
    void AddGroupMembers(const uint8_t* block, int length);
    void SetProfile(int32_t number, const char* text);
    void EnsureBuddy(int32_t number);
    void RemoveFromGroup(BuddyGroup& group, int32_t number);
    int32_t requestedProfile() const { return requested_; }
    void setRequestedProfile(int32_t number);

    // The master-request mark (message 31 sub 7 sets it, sub 8 clears it).
    bool masterFlag() const { return masterFlag_ != 0; }
    void SetMasterFlag(bool on) { masterFlag_ = on ? 1 : 0; }

    // Empties the lists; the settings flags and the messenger status stay.
    void Reset();

    // ---- WorldMessageFeatures: the buddy group ----
    void BuddySet(const uint8_t* record) override { SetGameBuddy(record); }
    void BuddyRemove(const uint8_t* record) override;
    void BuddySort() override { SortGameBuddies(); }
    int BuddyCount() override { return GetGameBuddyCount(); }
    int BuddyFlags() override { return flags_; }
    bool IsGameBuddy(const char* name) override { return FindGameBuddy(name) != nullptr; }
    // "//getmyfriends": a line a game buddy (name, sex, level, on line).
    bool DescribeGameBuddies(std::string& out) override;
    void BuddySetListValue(int value) override { flags_ = value; }
    // The messenger additions waiting for the messenger to connect; every
    // map entry empties them.
    void YxAddQueueReset() override;
    static YxAddQueue& AddQueue();

    // ---- WorldFeatures: the messenger trees ----
    // Root (-1): the groups; a group: its members' numbers.
    bool GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children) override;

private:
    void InstallPendingRequests();
    void UninstallPendingRequests();
    void ClearGroups(int list);
    static void CopyEntry(const uint8_t* entry, YxBuddy& out);

    std::vector<std::unique_ptr<YxBuddy>> yx_;
    YxBuddy profile_;
    std::array<std::vector<std::unique_ptr<BuddyGroup>>, 2> groups_;
    std::vector<GameBuddy> game_;
    int32_t flags_ = 0;
    int32_t requested_ = 0;
    int32_t status_ = 0;
    uint8_t masterFlag_ = 0;
};

// The profile text's pairs "key:value" as the messenger sends them: at most
// 16 colons; a key runs back to the nearest CR, LF or space, a value up to
// the separator before the next key. Keys and values are cut to 255 bytes.
std::vector<std::pair<std::string, std::string>> ParseProfilePairs(const char* text);
