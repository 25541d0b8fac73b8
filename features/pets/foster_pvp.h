#pragma once
// Foster PVP: fourteen PVP attributes in three groups, cultivated step by
// step behind a password of their own. The server keeps the points; the
// client mirrors its 61-byte state (message 90 sub 12), sends the player's
// commands as request 90 sub 12 and prices the next step from
// ov_NewPVPGrow.bin.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"

class CResTable;
struct lua_State;

namespace foster {
inline constexpr int kMessage = 90, kSub = 12;
inline constexpr int kStateSize = 61, kAttrs = 14;
inline constexpr int kUnlocked = 0, kHasPwd = 1, kGrowPeriod = 2, kMaxAttr = 3, kPoints = 5, kChanges = 33;
inline constexpr int kOpModifyPwd = 1, kOpCheckPwd = 2, kOpStat = 3, kOpStart = 4, kOpSave = 5, kOpCancel = 6,
                     kOpLock = 7, kOpOpen = 8, kOpForget = 9;
inline constexpr int kPasswordField = 8, kPasswordRead = 16;
// Request layouts: {12, op, i32 echo, passwords}.
inline constexpr int kEchoAt = 2, kFirstPwdAt = 6, kSecondPwdAt = 14, kModifyRecord = 22, kCheckRecord = 14;
// ov_NewPVPGrow.bin, 150-byte records.
inline constexpr int kGroup = 5, kItem = 6, kItemCount = 10, kLowPercent = 14, kHighPercent = 15, kMoney = 16,
                     kExp = 38, kJjd = 51, kYixing = 64, kRecordSize = 150;
inline constexpr const char* kPage = "UI.children.gameui.UpdateFosterDlg()";
inline constexpr const char* kOpenPage = "UI.children.gameui.OpenFosterdlg()";
inline constexpr const char* kMismatch = "两次密码输入不一致，请重新输入！";
inline constexpr const char* kDefaultItem = "山河图";
extern const char* const kAttrKeys[kAttrs];
extern const int kAttrGroup[kAttrs];
}  // namespace foster

// A typed password: the text as typed (at most 16 characters, for the
// confirmation) and as it leaves (at most 8 characters, one byte each).
struct FosterPassword {
    char typed[foster::kPasswordRead + 1] = {};
    uint8_t bytes[foster::kPasswordField] = {};
    ~FosterPassword();
};
uint8_t EncodeFosterChar(char c);
// Encodes up to 8 characters of text (a longer one is cut, alike when it is
// set and when it is checked).
void EncodeFosterPassword(const char* text, FosterPassword& out);
// "%d金 %d银 %d铜" of copper.
std::string FormatFosterMoney(int64_t copper);

struct FosterCosts {
    int64_t money[3] = {};
    int32_t itemCount[3] = {}, exp[3] = {}, jjd[3] = {}, yixing[3] = {};
    int32_t color[foster::kAttrs] = {};
    std::string itemName;
};

class FosterPvp final : public FeatureModule {
public:
    FosterPvp();
    ~FosterPvp() override;
    static FosterPvp* Instance();
    const char* Name() const override { return "FosterPvp"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // the names, then the table

    void HandleFosterMessage(const uint8_t* body, int length);
    void ResetFosterState() { state_.fill(0); }
    const std::array<uint8_t, foster::kStateSize>& state() const { return state_; }
    int16_t Point(int i) const;
    int16_t Change(int i) const;
    int16_t MaxAttr() const;

    void CheckFosterPwd(const char* path);
    bool ModifyFosterPwd(const char* oldPath, const char* newPath, const char* confirmPath);
    void SendOp(int op, int a = 0, int b = -1);
    // The next step's costs; false without the table.
    bool Costs(FosterCosts& out) const;
    void PushAttr(lua_State* L) const;
    void PushAttrDesc(lua_State* L) const;
    void LoadTable();

private:
    std::unique_ptr<CResTable> table_;
    std::array<uint8_t, foster::kStateSize> state_{};
};
