#pragma once
// The player's mailbox on the client: the server's mail headers (message
// 35), the bodies fetched one by one, the mails the player keeps on this
// computer (in the role's record of the account file), local notices, the
// mail settings with their reject list, and the box limits.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

struct RoleRecord;

struct MailHeader {
    static constexpr int kSize = 181, kBodySize = 2503, kTextAt = 1987, kTextBytes = 512;
    std::array<uint8_t, kSize> head{};
    std::unique_ptr<std::array<uint8_t, kBodySize>> body;
    uint8_t local = 0;   // kept on this computer, not on the server
    uint8_t pinned = 0;  // sorted first

    int32_t id() const;
    uint8_t flags() const { return head[4]; }
    int attachedItems() const { return head[5]; }
    int32_t sendTime() const;
    std::string sender() const;
    std::string title() const;
    int32_t amount(int which) const;  // 0 or 1: the two carried amounts
    bool carriesGoods() const { return attachedItems() > 0 || amount(0) > 0 || amount(1) > 0; }
};

class MailMgr final : public FeatureModule, public WorldMessageFeatures {
public:
    static constexpr int kSettingsSize = 324, kRejectMax = 10, kRejectNameBytes = 32, kNoticeIdBase = 100;
    static constexpr int kFullLimit = 30, kAlertLimit = 25;
    static constexpr int32_t kOldMailSeconds = 2160000;
    // The role's mail options: settings bits 0, 1 and 2.
    static constexpr int kRoleFullNote = 36, kRoleRejectMail = 28, kRoleKeepMail = 32;
    static constexpr uint32_t kEventOldMail = 1307, kEventMailChanged = 1285, kEventMailOpened = 1286;
    static constexpr int kBoxOpenCode = 1, kBoxOpenSub = 14, kBoxDeleteCode = 116, kBoxMoneyLimitCode = 113;

    MailMgr();
    ~MailMgr() override;
    static MailMgr* Instance();

    const char* Name() const override { return "MailMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void OnEnterWorld() override;
    void OnLeaveWorld() override { SaveLocalMails(); }

    int GetMailCount() const { return static_cast<int>(mails_.size()); }
    int GetServerMailCount() const;
    int CountUnflagged() const;
    int CountFlagged() const;
    int FindMail(int32_t id) const;
    const MailHeader* MailAt(int index) const;
    void Clear();
    void OnMailList(const uint8_t* list, int length);
    int SetMailBody(const uint8_t* body, int length);
    void DeleteMail(int32_t id, bool keep);
    void DropLocalMails();
    int AddSystemMail(const char* text);
    void Sort();
    void CheckOldMails();
    void SetMailOptions(const uint8_t* settings, int length);
    // False when nothing changed (present and adding, absent and removing, list full).
    bool SetRejectName(const char* name, bool add);
    int RejectCount() const;
    std::string RejectName(int index) const;
    bool IsRejectedName(const std::string& name) const;
    bool rejectChanged() const { return rejectChanged_ != 0; }
    void setRejectChanged(bool on) { rejectChanged_ = on ? 1 : 0; }
    int fullLimit() const { return fullLimit_; }
    int alertLimit() const { return alertLimit_; }
    void LoadSavedMails();
    void SaveLocalMails();
    // The seconds of "now" (tests fix the clock).
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    // The bits of the role's three mail options.
    static int32_t RoleOptionBits(const RoleRecord* role);

    // ---- WorldMessageFeatures: the mail group ----
    void MailSetOptions(const uint8_t* body, int length) override { SetMailOptions(body, length); }
    bool MailOnList(const uint8_t* body, int length, bool whole) override;
    void MailDeleteMail(int32_t id, int flag) override { DeleteMail(id, flag != 0); }
    int MailSetBody(const uint8_t* body, int length) override { return SetMailBody(body, length); }
    void MailSort() override { Sort(); }
    void MailCheckOldMails() override { CheckOldMails(); }
    int MailCountUnflagged() override { return CountUnflagged(); }
    bool MailHasServerMails() override { return GetServerMailCount() > 0; }
    void MailAddSystemMail(const char* text) override { AddSystemMail(text); }
    void MailAddLocalNotice(const char* text) override {
        AddSystemMail(text);
        Sort();
    }
    void MailSaveLocal() override { SaveLocalMails(); }
    void MailDropLocalMails() override { DropLocalMails(); }

private:
    void ApplyRejectsToBuddies() const;
    int64_t Now() const { return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr)); }

    uint8_t rejectChanged_ = 0;
    std::array<uint8_t, kSettingsSize> settings_{};
    std::vector<MailHeader> mails_;
    int32_t fullLimit_ = kFullLimit, alertLimit_ = kAlertLimit;
    std::function<int64_t()> clock_;
};
