#pragma once
// The single-sign-on session: what the client hands the log-in SDK and what
// it keeps of its answers (the tickets for the log-in request), the log-in
// result notifications and the verification page's result. The SDK does not
// exist on this platform: the default layer reports it as not available and
// log-in goes through the test accounts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kSsoNoticeLoginResult = 0x1980;
constexpr uint32_t kSsoNoticeVerify = 0x1981;
constexpr int32_t kSsoClientVersion = 0x203701;
constexpr uint8_t kSsoClientKind = 2;
constexpr uint32_t kSsoAppFlags = 0x80014;
constexpr uint8_t kSsoLoggedIn = 1;
constexpr uint8_t kSsoLoginFailed = 31;

// Two upper-case hexadecimal digits per byte.
std::string HexUpper(const uint8_t* bytes, size_t length);

// The verification page's JSON: its "ticket" and "randstr" members as texts;
// both stay empty when the text is no JSON object.
void ParseVerifyResult(const std::string& json, std::string* ticket, std::string* randstr);

// What a failed log-in result posts: the log-in event (0 for none), its text,
// and whether the session counts as failed.
struct SsoFailure {
    int event = 0;
    std::string text;
    bool failed = false;
};
SsoFailure SsoFailureForError(int errorType, const std::string& reason);

// A parameter object of the SDK, read by name.
class ISsoParams {
public:
    virtual ~ISsoParams() = default;
    virtual int32_t GetInt(const char* name) = 0;
    virtual bool GetBool(const char* name) = 0;
    virtual std::string GetText(const char* name) = 0;
    // A byte buffer of a nested object; false when it cannot be read.
    virtual bool GetBuffer(const char* object, const char* name, std::vector<uint8_t>* out) = 0;
};

// The SDK's operations, by role.
class ISsoSdk {
public:
    virtual ~ISsoSdk() = default;
    virtual bool Initialize() = 0;
    // Initialises the application; false when no result object came back.
    virtual bool InitApp(int processId, const char* appId, int32_t* appHandle, std::u16string* accessKey) = 0;
    virtual std::unique_ptr<ISsoParams> Decode(const void* data, size_t size) = 0;
    virtual bool HandBack(int32_t appHandle, const std::u16string& accessKey, const std::u16string& account) = 0;
    virtual bool SubmitVerification(int32_t appHandle, const std::u16string& accessKey, int32_t accountUin,
                                    const std::string& ticket, const std::string& randstr) = 0;
    virtual void Shutdown(int32_t appHandle, const std::u16string& accessKey) = 0;
};

// Creates the SDK object from a module path; installed by the platform layer
// when an SDK exists. Without it no SDK loads.
using SsoSdkFactory = std::unique_ptr<ISsoSdk> (*)(const std::string& modulePath);
void SetSsoSdkFactory(SsoSdkFactory factory);

class SsoSession {
public:
    // Tries the SDK module in the system, Windows and program folders.
    void LoadSdk(const std::vector<std::string>& folders);
    void Init();
    void Release();  // hands the account back
    void Restart() {
        Release();
        Init();
    }
    void Shutdown();
    // A WM_COPYDATA notice from the SDK.
    void HandleNotice(uint32_t kind, const void* data, size_t size);
    // The verification page's script result.
    void HandleVerifyResult(const std::string& json);

    void SetClientUin(const std::string& text) { account_ = text; }
    const std::string& GetClientUin() const { return account_; }
    bool HasSdk() const { return sdk_ != nullptr; }

    // Upward: log-in events (the network layer's queue) and the verification page.
    std::function<void(int event, const char* text)> pushLoginEvent;
    std::function<void()> openVerifyPage;
    std::function<void()> closeVerifyPage;
    std::function<bool()> verifyPageOpen;

    int32_t appHandle = 0;
    std::u16string accessKey;
    int32_t clientVersion = 0;
    uint8_t clientKind = 0;
    uint8_t loggedIn = 0;
    int32_t accountUin = 0;
    int32_t serviceId = 0;
    // The signed-on account's flags (bit 0: a second password is set).
    int32_t uinFlag = 0;
    std::vector<uint8_t> serviceTicket, gtKey, stOther, httpTicket;

private:
    std::unique_ptr<ISsoSdk> sdk_;
    std::string account_;
};
