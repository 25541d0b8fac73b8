#pragma once
// Our single-sign-on component: what the sign-on layer (core/sso_session)
// loads where the maker's component is absent. It verifies an account with
// the password verifier (the name packet out, the reply's first block back,
// through the transport the log-in road installs), and reports the result
// the way the layer expects: a log-in notice carrying the 16-byte key, or a
// log-in event. A verification image is kept for the page that shows it; the
// code typed there goes back to the verifier in the request's data field.
//
// Threads: Login runs on the log-in worker; notices are posted for the main
// thread. The kept image is guarded.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "core/sso_session.h"

// The verifier's first reply block: status byte, then by status the 16-byte
// key (0) or a 16-bit little-endian length and the verification image (2).
struct SsoBlock {
    int status = -1;
    std::vector<uint8_t> key;    // status 0
    std::vector<uint8_t> image;  // status 2
};
// False for a block too short for its status or an image longer than the bytes left.
bool ParseSsoBlock(const uint8_t* data, size_t size, SsoBlock* out);
std::vector<uint8_t> WriteSsoBlock(const SsoBlock& block);

inline constexpr size_t kSsoKeySize = 16;
inline constexpr size_t kSsoMaxImage = 16 * 1024;  // verification pictures are a few KB

// Statuses of the verifier and what the log-in road sees of them.
enum SsoStatus : int {
    kSsoVerified = 0,
    kSsoWrongPassword = 1,   // log-in event 4
    kSsoNeedsCode = 2,       // log-in event 10 with the image
    kSsoFirstRefusal = 3,    // 3..8: log-in events 15..20
    kSsoLastRefusal = 8,
    // Not a status the verifier sends: its reply carried the session key
    // where anyone on the wire could read it. The log-in stops (event 22
    // with kSsoUnsafeReplyText); asking again would only send it again.
    kSsoUnsafeReply = 256,
};
inline constexpr const char* kSsoUnsafeReplyText = "密码验证服务器的回复不安全（密钥未加密），登录已停止。";

// What asking the verifier came to.
enum class SsoAsked {
    kAnswered,     // the reply's first block is read
    kUnreachable,  // no reply, or one that does not decipher: worth asking again
    kUnsafe,       // the key came under the packet key: refused, not asked again
};

// What a status posts: the log-in event (0: none; a verified account posts
// the notice instead).
int SsoLoginEventFor(int status);

class SsoComponent : public ISsoSdk {
public:
    struct Request {
        std::string account;
        uint8_t digest[16] = {};
        std::string code;  // the typed verification code, empty at first
        std::stop_token stop;  // the asking worker's: ends the exchange early
    };
    // Sends the request to the verifier and gives the reply's first block.
    using Transport = std::function<SsoAsked(const Request& request, std::vector<uint8_t>* block)>;
    // A notice for the layer's HandleNotice (posted to the main thread).
    using NoticePoster = std::function<void(uint32_t kind, std::vector<uint8_t> data)>;
    using EventPoster = std::function<void(int event, const char* text)>;

    SsoComponent(Transport transport, NoticePoster notices, EventPoster events);

    bool Initialize() override;
    bool InitApp(int processId, const char* appId, int32_t* appHandle, std::u16string* accessKey) override;
    std::unique_ptr<ISsoParams> Decode(const void* data, size_t size) override;
    bool HandBack(int32_t appHandle, const std::u16string& accessKey, const std::u16string& account) override;
    bool SubmitVerification(int32_t appHandle, const std::u16string& accessKey, int32_t accountUin,
                            const std::string& ticket, const std::string& randstr) override;
    void Shutdown(int32_t appHandle, const std::u16string& accessKey) override;

    // Verifies an account (log-in worker). The digest is wiped from the
    // component's copy once the verifier has answered or the log-in ends.
    // Returns the verifier's status, kSsoUnsafeReply for a reply refused as
    // unsafe, or -1 when it could not be asked.
    int Login(const std::string& account, const uint8_t digest[16], std::stop_token stop = {});
    // Sends the typed code of a log-in that waits for one: the verifier's
    // status, or -1 when no log-in waits or the verifier cannot be asked.
    int SubmitCode(const std::string& code, std::stop_token stop = {});
    // The verification image of the last status 2 (copied out).
    std::vector<uint8_t> VerificationImage() const;

private:
    int Ask(Request& request);
    void PostVerified(const Request& request, const std::vector<uint8_t>& key);

    Transport transport_;
    NoticePoster notices_;
    EventPoster events_;
    mutable std::mutex mutex_;
    Request pending_;  // kept while a code is awaited
    bool awaitingCode_ = false;
    std::vector<uint8_t> image_;
    int32_t appHandle_ = 0;
    std::u16string accessKey_;
};

// The notice a verified log-in posts, and its reader (the layer's Decode).
std::vector<uint8_t> MakeSsoLoginNotice(const std::string& account, const std::vector<uint8_t>& key);

// The transport to the password verifier at a socket URL: the name packet
// (command 130; name = the account text, data = the typed code) out, the
// reply's first block back, opened by OpenSsoBlock. Blocks longer than the
// verifier may send are refused.
SsoAsked AskSsoVerifier(const char* url, const SsoComponent::Request& request, std::vector<uint8_t>* block, int timeoutMs);

// How a sealed first block opened.
enum class SsoSeal {
    kOpened,        // under D, or a refusal without a key under the packet key
    kUnreadable,    // under neither key
    kKeyInTheOpen,  // a verified block under the packet key: refused
};
// Opens the verifier's first block with the keys the request was built with
// (D = MD5(password digest), then the packet key). A verified block (status
// 0, carrying the session key) counts only under D; refusals may come under
// the packet key, since a wrong password cannot open D. `block` is empty
// unless kOpened.
SsoSeal OpenSsoBlock(const uint8_t* sealed, size_t size, const uint8_t keys[32], std::vector<uint8_t>* block);
