#pragma once
// Gift codes of in-game activities (server message 57): the activities with
// their titles and, per activity, the codes this player was given. The
// activity window lists them and copies a chosen code to the clipboard.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "world/world_features.h"

class GiftCodes final : public FeatureModule, public WorldFeatures {
public:
    static constexpr int kMaxActivities = 20, kRecordSize = 36, kTextSize = 32, kCodeCountAt = 724, kCodesAt = 728;
    static constexpr uint32_t kEventGiftCodes = 1437;
    // The activity window's lists: the activity titles, and the codes of the
    // selected activity.
    static constexpr int kTitleRows = 137, kCodeRows = 138;

    GiftCodes();
    ~GiftCodes() override;

    const char* Name() const override { return "GiftCodes"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterGiftCodeFuncs
    bool GetListRow(int kind, int index, ListRow& row) override;

    void OnGiftCodeList(const uint8_t* body, int length);
    int32_t GetSelActId() const { return selected_; }
    void SetSelActId(int32_t id) { selected_ = id; }
    int ActivityCount() const { return static_cast<int>(activities_.size()); }
    // 0 or "" outside the list.
    int32_t GetActivityId(int index) const;
    std::string GetActivityTitle(int index) const;
    int GetCdKeyCount(int32_t activityId) const;
    std::string GetCdKeyText(int32_t activityId, int index) const;
    // Puts the code on the clipboard (an empty text for an activity without codes).
    bool CopyCdKey(int32_t activityId, int index) const;

private:
    struct Activity {
        int32_t id = 0;
        std::string title;
    };
    struct Group {
        int32_t id = 0;
        std::vector<std::string> codes;
    };
    const Group* FindGroup(int32_t id) const;
    std::vector<Activity> activities_;
    std::vector<Group> groups_;
    int32_t selected_ = 0;
};
