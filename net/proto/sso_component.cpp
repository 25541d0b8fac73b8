/*
 * Signs an account on with the password verifier and turns the verifier's answer into a notice or
 * an event. Login and SubmitCode build a request and hand it to Ask, which runs the transport,
 * parses the reply block, updates the waiting state and posts the outcome. AskSsoVerifier can
 * serve as that transport: it builds the packet, connects, reads two length-prefixed blocks and
 * has OpenSsoBlock decipher the first. A verified key travels in a notice written by
 * MakeSsoLoginNotice and read back by Decode. The mutex guards the pending request, the waiting
 * flag and the image, and it is not held while the transport or a callback runs.
 */
#include "net/proto/sso_component.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/log.h"
#include "net/proto/login_packets.h"
#include "net/proto/proxy.h"
#include "net/proto/socket_url.h"

namespace {

constexpr uint32_t kNoticeMark = 0x4F535359;  // "YSSO"
// MakeSsoLoginNotice stores the account's length in one byte, so 255 is the longest it can state.
constexpr size_t kMaxAccount = 255;
constexpr int kEventWrongPassword = 4;
constexpr int kEventVerifyImage = 10;
constexpr int kEventFirstRefusal = 15;
constexpr int kEventText = 22;  // a box with the event's text

// The parameters of one of our notices, read by the layer's names.
class NoticeParams : public ISsoParams {
public:
    // The account is kept as text and converted here in base 10, so text that does not start with
    // a number yields 0.
    int32_t GetInt(const char* name) override {
        if (std::strcmp(name, "dwSSO_Account_dwAccountUin") == 0) return static_cast<int32_t>(std::strtol(account.c_str(), nullptr, 10));
        // The error type of a verified log-in, and anything else: the
        // account's flags too (dwSSO_Account_dwUinFlag), since the verifier
        // answers no more than a status and the session key.
        return 0;
    }
    bool GetBool(const char* name) override { return std::strcmp(name, "bSSO_Result_bSucceed") == 0 && verified; }
    std::string GetText(const char* name) override {
        return std::strcmp(name, "strSSO_In_Params_strInAccountValue") == 0 ? account : std::string();
    }
    // On false, *out is left as it was, so a caller must test the result before using the buffer.
    bool GetBuffer(const char* object, const char* name, std::vector<uint8_t>* out) override {
        if (!verified || std::strcmp(object, "SSO_Account_ServiceInfo") != 0) return false;
        // The key is the session key and the ticket both: the game server
        // checks the log-in against the verifier's key.
        if (std::strcmp(name, "buf16bytesGTKey_ST") == 0 || std::strcmp(name, "bufServiceTicket") == 0) {
            *out = key;
            return true;
        }
        return false;
    }

    bool verified = false;
    std::string account;
    std::vector<uint8_t> key;
};

// Overwrites the digest and the typed code. The characters are overwritten before clear(), which
// alone would only set the length to zero. The account and the stop token stay.
void Wipe(SsoComponent::Request& r) {
    std::memset(r.digest, 0, sizeof r.digest);
    std::fill(r.code.begin(), r.code.end(), '\0');
    r.code.clear();
}

}  // namespace

// A status other than verified or needs-code is complete after its one byte, and bytes behind the
// expected content are ignored. On false, *out may already hold the status and a partly filled
// buffer.
bool ParseSsoBlock(const uint8_t* data, size_t size, SsoBlock* out) {
    *out = SsoBlock{};
    ByteReader in(data, size);
    uint8_t status = 0;
    if (!in.U8(status)) return false;
    out->status = status;
    if (status == kSsoVerified) {
        out->key.resize(kSsoKeySize);
        if (!in.Bytes(out->key.data(), kSsoKeySize)) return false;
    } else if (status == kSsoNeedsCode) {
        uint16_t length = 0;
        // The length is checked against 16384 before the resize, so a 16-bit length of up to 65535
        // cannot size the buffer by itself.
        if (!in.U16(length) || length > kSsoMaxImage) return false;
        out->image.resize(length);
        if (!in.Bytes(out->image.data(), length)) return false;
    }
    return true;
}

// Writes the layout ParseSsoBlock reads. The key is padded with zeros or cut to 16 bytes and the
// image cut to 16384, so the result always parses.
std::vector<uint8_t> WriteSsoBlock(const SsoBlock& b) {
    ByteWriter w;
    w.U8(static_cast<uint8_t>(b.status));
    if (b.status == kSsoVerified) {
        std::vector<uint8_t> key = b.key;
        key.resize(kSsoKeySize);
        w.Bytes(key.data(), key.size());
    } else if (b.status == kSsoNeedsCode) {
        const size_t n = std::min(b.image.size(), kSsoMaxImage);
        w.U16(static_cast<uint16_t>(n));
        w.Bytes(b.image.data(), n);
    }
    return w.Take();
}

// Refusals map in order: status 5 gives 15 + (5 - 3) = 17. Verified and unknown statuses give 0,
// which Ask takes as no event to post.
int SsoLoginEventFor(int status) {
    if (status == kSsoWrongPassword) return kEventWrongPassword;
    if (status == kSsoNeedsCode) return kEventVerifyImage;
    if (status >= kSsoFirstRefusal && status <= kSsoLastRefusal) return kEventFirstRefusal + (status - kSsoFirstRefusal);
    return 0;
}

// Layout: mark, one length byte, account text, 16 key bytes. An account of 6 characters gives 4 +
// 1 + 6 + 16 = 27 bytes. Decode reads the same order, so both must change together.
std::vector<uint8_t> MakeSsoLoginNotice(const std::string& account, const std::vector<uint8_t>& key) {
    ByteWriter w;
    w.U32(kNoticeMark);
    const size_t n = std::min(account.size(), kMaxAccount);
    w.U8(static_cast<uint8_t>(n));
    w.Bytes(account.data(), n);
    std::vector<uint8_t> k = key;
    k.resize(kSsoKeySize);
    w.Bytes(k.data(), k.size());
    return w.Take();
}

SsoComponent::SsoComponent(Transport transport, NoticePoster notices, EventPoster events)
    : transport_(std::move(transport)), notices_(std::move(notices)), events_(std::move(events)) {}

bool SsoComponent::Initialize() { return true; }

// Either output pointer may be null; the values are kept in the component as well.
bool SsoComponent::InitApp(int, const char*, int32_t* appHandle, std::u16string* accessKey) {
    appHandle_ = 1;
    accessKey_ = u"yx-local-sign-on";
    if (appHandle) *appHandle = appHandle_;
    if (accessKey) *accessKey = accessKey_;
    return true;
}

std::unique_ptr<ISsoParams> SsoComponent::Decode(const void* data, size_t size) {
    ByteReader in(data, size);
    uint32_t mark = 0;
    uint8_t n = 0;
    auto p = std::make_unique<NoticeParams>();
    p->key.resize(kSsoKeySize);
    // The order matters: the length byte must be read before the account text it measures, and the
    // key comes last. Any short read rejects the whole notice.
    if (!in.U32(mark) || mark != kNoticeMark || !in.U8(n) || !in.FixedText(n, p->account) ||
        !in.Bytes(p->key.data(), kSsoKeySize)) {
        LogError("sign-on: a notice of %zu bytes is not ours", size);
        return nullptr;
    }
    p->verified = true;
    return p;
}

// Ends any log-in that waits for a code: the digest is wiped and a later SubmitCode returns -1.
// Shutdown comes through here with an empty account, which skips the log line.
bool SsoComponent::HandBack(int32_t, const std::u16string&, const std::u16string& account) {
    if (!account.empty()) {
        std::string text;
        // Characters outside ASCII are logged as '?', which keeps the log line plain single-byte
        // text.
        for (char16_t c : account) text += c < 0x80 ? static_cast<char>(c) : '?';
        LogMessage("sign-on: account %s handed back", text.c_str());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Wipe(pending_);
    awaitingCode_ = false;
    image_.clear();
    return true;
}

void SsoComponent::Shutdown(int32_t appHandle, const std::u16string& accessKey) { HandBack(appHandle, accessKey, u""); }

void SsoComponent::PostVerified(const Request& request, const std::vector<uint8_t>& key) {
    if (notices_) notices_(kSsoNoticeLoginResult, MakeSsoLoginNotice(request.account, key));
}

// Must be called without mutex_ held, since it takes that mutex itself and std::mutex is not
// recursive. Returns the verifier's status, kSsoUnsafeReply, or -1 when there is no readable
// answer.
int SsoComponent::Ask(Request& request) {
    std::vector<uint8_t> bytes;
    const SsoAsked asked = transport_ ? transport_(request, &bytes) : SsoAsked::kUnreachable;
    if (asked == SsoAsked::kUnsafe) {
        // A verifier that sends the key in the open would do so again: the
        // log-in fails here rather than asking every 15 s.
        LogMessage("sign-on: the log-in stops: the password verifier sent the session key in the open");
        // This wipes the caller's request; the component's own copy in pending_ is wiped
        // separately under the lock.
        Wipe(request);
        {
            // No code typed later goes on with this log-in's digest.
            std::lock_guard<std::mutex> lock(mutex_);
            awaitingCode_ = false;
            Wipe(pending_);
            image_.clear();
        }
        if (events_) events_(kEventText, kSsoUnsafeReplyText);
        return kSsoUnsafeReply;
    }
    if (asked != SsoAsked::kAnswered) {
        LogMessage("sign-on: the password verifier could not be reached");
        // The waiting flag is not touched here, so after SubmitCode fails to reach the verifier
        // the digest is still pending and the code can be sent again.
        return -1;
    }
    SsoBlock block;
    if (!ParseSsoBlock(bytes.data(), bytes.size(), &block)) {
        LogError("sign-on: the verifier's reply (%zu bytes) is not readable", bytes.size());
        return -1;
    }
    // The callbacks run without the lock: they may ask for the image.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        awaitingCode_ = block.status == kSsoNeedsCode;
        if (awaitingCode_) image_ = std::move(block.image);  // the password stays until the code comes back
    }
    if (block.status == kSsoVerified) {
        PostVerified(request, block.key);
        // The notice holds its own copy of the key, so this one can be zeroed once it is posted.
        std::fill(block.key.begin(), block.key.end(), 0);
        Wipe(request);
        return kSsoVerified;
    }
    if (block.status != kSsoNeedsCode) Wipe(request);
    const int event = SsoLoginEventFor(block.status);
    if (event && events_) events_(event, nullptr);
    if (!event) LogError("sign-on: the verifier answered with unknown status %d", block.status);
    return block.status;
}

int SsoComponent::Login(const std::string& account, const uint8_t digest[16], std::stop_token stop) {
    Request request;
    request.account = account.substr(0, kMaxAccount);
    if (digest) std::memcpy(request.digest, digest, sizeof request.digest);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Wipe(pending_);
        // Stored before the verifier is asked, so that a needs-code answer finds the digest ready
        // for SubmitCode. The stop token is attached to the request only afterwards, so pending_
        // does not keep this call's token.
        pending_ = request;
        image_.clear();
    }
    request.stop = std::move(stop);
    const int status = Ask(request);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!awaitingCode_) Wipe(pending_);
    return status;
}

// The ticket serves as the typed code. True means the verifier answered, not that it accepted: a
// wrong password, status 1, is also true.
bool SsoComponent::SubmitVerification(int32_t, const std::u16string&, int32_t, const std::string& ticket, const std::string&) {
    return SubmitCode(ticket) >= 0;
}

int SsoComponent::SubmitCode(const std::string& code, std::stop_token stop) {
    Request request;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!awaitingCode_) return -1;
        // Works on a copy so that the lock can be released during the network exchange, leaving
        // VerificationImage and HandBack free to run.
        request = pending_;
    }
    request.code = code;
    request.stop = std::move(stop);
    const int status = Ask(request);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!awaitingCode_) Wipe(pending_);
    // Ask leaves the request unwiped after -1 or a second needs-code answer, so this copy is wiped
    // here in every case.
    Wipe(request);
    return status;
}

std::vector<uint8_t> SsoComponent::VerificationImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return image_;
}

namespace {

// A block is a 2-byte big-endian length followed by that many bytes. The length is limited before
// the buffer is sized, to the same bound OpenSsoBlock applies. A zero length succeeds with an
// empty block.
bool ReadBlock(platform::SocketHandle s, std::vector<uint8_t>* out, int timeoutMs, const std::stop_token& stop) {
    uint8_t head[2];
    if (!RecvExact(s, head, 2, timeoutMs, stop)) return false;
    const int length = bytes::LoadBe16(head);
    if (length > kLoginReplyPlainLimit + 17) return false;
    out->resize(static_cast<size_t>(length));
    return length == 0 || RecvExact(s, out->data(), out->size(), timeoutMs, stop);
}

}  // namespace

SsoAsked AskSsoVerifier(const char* url, const SsoComponent::Request& request, std::vector<uint8_t>* block, int timeoutMs) {
    if (!url || !block) return SsoAsked::kUnreachable;
    const uint32_t account = static_cast<uint32_t>(std::strtoul(request.account.c_str(), nullptr, 10));
    std::vector<uint8_t> packet(kLoginPacketNameBase + request.account.size() + request.code.size());
    int length = 0;
    uint8_t keys[kLoginKeysSize];
    BuildLoginPacketWithName(packet.data(), &length, request.account.c_str(),
                             reinterpret_cast<const uint8_t*>(request.code.data()), static_cast<int>(request.code.size()),
                             account, request.digest, keys);
    platform::SocketHandle s = ConnectUrl(url, timeoutMs, request.stop);
    if (s < 0) {
        std::memset(keys, 0, sizeof keys);
        return SsoAsked::kUnreachable;
    }
    std::vector<uint8_t> first, second;
    // Both blocks must arrive for the exchange to count, although only the first is opened.
    const bool exchanged = SendExact(s, packet.data(), static_cast<size_t>(length), timeoutMs, request.stop) &&
                           ReadBlock(s, &first, timeoutMs, request.stop) && ReadBlock(s, &second, timeoutMs, request.stop);
    OsCloseSocket(s);
    std::fill(packet.begin(), packet.end(), 0);
    // The keys are needed until the block is opened, so they are zeroed only after this step.
    const SsoSeal seal = exchanged ? OpenSsoBlock(first.data(), first.size(), keys, block) : SsoSeal::kUnreadable;
    std::memset(keys, 0, sizeof keys);
    if (!exchanged) LogMessage("sign-on: no reply from the password verifier at %s", url);
    else if (seal == SsoSeal::kUnreadable) LogError("sign-on: the password verifier's reply does not decipher");
    else if (seal == SsoSeal::kKeyInTheOpen) LogError("sign-on: a key under the packet key refused: anyone on the wire could read it");
    if (seal == SsoSeal::kKeyInTheOpen) return SsoAsked::kUnsafe;
    return seal == SsoSeal::kOpened ? SsoAsked::kAnswered : SsoAsked::kUnreachable;
}

SsoSeal OpenSsoBlock(const uint8_t* sealed, size_t size, const uint8_t keys[kLoginKeysSize], std::vector<uint8_t>* block) {
    block->clear();
    if (size > static_cast<size_t>(kLoginReplyPlainLimit) + 17) return SsoSeal::kUnreadable;
    auto open = [&](const uint8_t* key) {
        block->resize(kLoginReplyPlainLimit);
        // Passed in as the room in the buffer and read back as the number of plain bytes; the
        // block is then shrunk to that, or emptied when deciphering fails.
        int room = kLoginReplyPlainLimit;
        const bool ok = TeaDecrypt(sealed, static_cast<int>(size), key, block->data(), &room) == 1;
        block->resize(ok ? static_cast<size_t>(room) : 0);
        return ok;
    };
    // Under D = MD5(digest), which never leaves the client: the key in it is
    // the session's, so only the password's holder may read it.
    if (open(keys)) return SsoSeal::kOpened;
    // Under the packet key, which travels with the request: a wrong password
    // must still hear that it was wrong, but a key there would be public.
    if (!open(keys + 16) || block->empty()) {
        block->clear();
        return SsoSeal::kUnreadable;
    }
    // A refusal carries no key, so it is accepted under the packet key. A verified status is not,
    // and its content is zeroed before it is dropped.
    if ((*block)[0] != kSsoVerified) return SsoSeal::kOpened;
    std::fill(block->begin(), block->end(), 0);
    block->clear();
    return SsoSeal::kKeyInTheOpen;
}
