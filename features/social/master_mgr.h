#pragma once
// Masters and apprentices: the group of the player's own master (message 44),
// the player's own apprentices, and the registered masters (message 47 in
// pages) that the master panel sorts and searches; the 20 script functions
// of the master panel and the master tips.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

struct QueuedMsg;

struct MasterMember {
    static constexpr int kSize = 48;
    int32_t value1 = 0, value2 = 0;
    std::string name;
    uint8_t sex = 0, profession = 0;
    int16_t level = 0;
    int32_t online = 0;
    static MasterMember Read(const uint8_t* p);
};

struct MasterGroup {
    static constexpr int kSize = 2456, kMaxApprentices = 50;
    int32_t kind = 0, count = 0;
    MasterMember master;
    std::vector<MasterMember> apprentices;  // at most 50
};

struct RegMaster {
    static constexpr int kSize = 204;
    std::string name;
    uint8_t profession = 0, apprentices = 0;
    int16_t level = 0;
    int32_t regTime = 0, online = 0;
    std::string title, introduction;
    static RegMaster Read(const uint8_t* p);
};

class MasterMgr final : public FeatureModule,
                        public WorldFeatures,
                        public WorldMessageFeatures,
                        public TooltipSources {
public:
    static constexpr int kPlaces = 251;
    static constexpr uint32_t kEventMasterPanel = 1332, kEventMasterRequest = 1244;
    static constexpr int kMenuLevel = 30;

    MasterMgr();
    ~MasterMgr() override;
    static MasterMgr* Instance();

    const char* Name() const override { return "MasterMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterMasterFuncs
    void OnCharacterChosen() override { Reset(); }
    void AnswerQuestion(const QueuedMsg& current, bool yes) override;

    void OnMasterInfo(const uint8_t* body, int length);
    int GetMasterGroupCount() const { return group_.count; }
    int GetPrenticeCount() const { return mine_.count; }
    // List 0: 0 my master, 1 .. count - 1 the fellow apprentices; other
    // lists: my apprentices. Null outside.
    const MasterMember* GetMember(int list, int index) const;
    int GetRegMasterCount() const { return static_cast<int>(view_.size()); }
    const RegMaster* GetRegMaster(int index) const;
    int registeredTotal() const { return total_; }
    // 0 my apprentice, 1 a fellow apprentice, 2 my master, -1 none.
    int MemberKind(const std::string& name, int32_t* online) const;
    int RegMasterOnline(const std::string& name) const;
    void SortRegMasters(int key, bool ascending);
    // Empty result: the box naming the search (false).
    bool SearchRegMasters(int key, int32_t value, const std::string& text);
    // 3 my apprentice, -1 fellow, 2/4 my master online/offline, else by level.
    int MenuType(const std::string& name) const;
    void Reset();

    // ---- seams ----
    bool HasMasterOrApprentices() override { return group_.count > 0 || mine_.count > 0; }
    void SetMasterRequestPending() override { requestPending_ = 1; }
    void SetMasterRegistered(bool on) override;
    // "//getmyoverman": the master ("师"), the fellow apprentices ("同") and
    // the player's own apprentices ("徒"), a line each.
    bool DescribeMasters(std::string& out) override;
    void OnRegMasterList(const uint8_t* body, int length) override;
    bool GetTypeText(int type, int index, std::string& out) override;

    // The direction toggle of SortRegMList.
    bool sortToggle = false;

private:
    MasterGroup group_, mine_;
    int32_t total_ = 0;
    uint8_t pageFlag_ = 0, requestPending_ = 0, wholeList_ = 1;
    std::vector<RegMaster> places_;  // filled by index, at most 251
    std::vector<RegMaster> view_;
    int sortKey_ = 5;
    bool sortAscending_ = true;
    int32_t searchValue_ = 0;
    std::string searchText_;
};
