/*
 * Runs a log-in through a loadable SDK, from finding it to handing the account back. LoadSdk gets
 * the SDK from the registered factory, and Init obtains the appHandle and accessKey that later
 * calls pass along. HandleNotice turns incoming notices into tickets, flags and events, and
 * HandleVerifyResult submits the answer from a verification page. Calls to the SDK are skipped
 * while sdk_ is null, so LoadSdk has to succeed before the others have an effect.
 */
#include "core/sso_session.h"

#include <json/json.h>

#include <cstdio>

#include "core/log.h"
#include "platform/process.h"

namespace {

std::unique_ptr<ISsoSdk> NoSdk(const std::string&) { return nullptr; }
// Holds NoSdk rather than an empty function, so LoadSdk can call it without a test;
// SetSsoSdkFactory keeps that rule. A factory must be set before LoadSdk to be used.
SsoSdkFactory g_factory = NoSdk;

// Copies char by char without decoding, so it suits ASCII text.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

void SetSsoSdkFactory(SsoSdkFactory factory) { g_factory = factory ? factory : NoSdk; }

std::string HexUpper(const uint8_t* bytes, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High half first: the byte 0x4F becomes "4F".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

void ParseVerifyResult(const std::string& json, std::string* ticket, std::string* randstr) {
    ticket->clear();
    randstr->clear();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // Both outputs were cleared above, so bad JSON leaves them empty. The object test comes before
    // the lookups because JsonCpp rejects looking up a member by name in an array or a plain
    // value.
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors) || !root.isObject()) return;
    auto text = [&](const char* name) {
        const Json::Value& v = root[name];
        if (v.isString()) return v.asString();
        // Numbers and booleans are accepted as text, so 12 becomes "12". A missing member, null,
        // array or object gives an empty string.
        if (v.isNumeric() || v.isBool()) return v.asString();
        return std::string();
    };
    *ticket = text("ticket");
    *randstr = text("randstr");
}

// Starts from failed and clears that for types 1 and 2, which therefore do not end the log-in in
// HandleNotice. The listed types that share event 22 carry the SDK's reason; an unlisted type, say
// 99, gets a message with its number and the reason is dropped.
SsoFailure SsoFailureForError(int type, const std::string& reason) {
    SsoFailure f;
    f.failed = true;
    switch (type) {
        case 1:
            f.event = 14;
            f.failed = false;
            return f;
        case 2:
            f.failed = false;
            return f;
        case 3: case 4: case 5: case 6: case 11: case 31: case 32: case 33: case 34: case 41: case 55:
            f.event = 22;
            f.text = reason;
            return f;
        case 12: f.event = 15; return f;
        case 51: f.event = 17; return f;
        case 52: f.event = 18; return f;
        case 53: f.event = 19; return f;
        case 54: f.event = 20; return f;
        case 71: f.event = 16; return f;
        default: {
            char text[1024];
            std::snprintf(text, sizeof text, "遇到内部错误,错误代码为/C20%d/C00", type);
            f.event = 22;
            f.text = text;
            return f;
        }
    }
}

void SsoSession::LoadSdk(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::string path = folder;
        // A separator is added only where the folder lacks one; an empty folder leaves the bare
        // file name. The first folder that yields an SDK wins.
        if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
        sdk_ = g_factory(path + "Passkeep.dll");
        if (sdk_) {
            LogMessage("Load SSODLL succeeded");
            return;
        }
    }
    LogMessage("load ssodll failed...");
}

void SsoSession::Init() {
    if (!sdk_) return;  // nothing loaded: log-in uses the test accounts
    if (!sdk_->Initialize()) {
        LogMessage("Init failed...");
        return;
    }
    if (sdk_->InitApp(platform::ProcessId(), "YxKwq", &appHandle, &accessKey)) {
        LogMessage("Init Passkeep SDK Succeed...");
        clientVersion = kSsoClientVersion;
        clientKind = kSsoClientKind;
        // Tickets of an earlier log-in are dropped only once InitApp has succeeded.
        serviceTicket.clear();
        gtKey.clear();
        stOther.clear();
        httpTicket.clear();
        LogMessage("uniform connection succ");
    } else {
        LogMessage("Init Passkeep SDK failed...");
    }
}

void SsoSession::Release() {
    if (sdk_) sdk_->HandBack(appHandle, accessKey, Widen(account_));
    // The handed-back account's flags go with it.
    uinFlag = 0;
}

void SsoSession::Shutdown() {
    if (!sdk_) return;
    // Release has to come first, as it still needs the SDK and the handle. Once sdk_ is reset, a
    // second Shutdown returns at once.
    Release();
    sdk_->Shutdown(appHandle, accessKey);
    sdk_.reset();
}

void SsoSession::HandleNotice(uint32_t kind, const void* data, size_t size) {
    if (!sdk_) return;
    std::unique_ptr<ISsoParams> p = sdk_->Decode(data, size);
    if (!p) return;
    p->GetText("strSSO_In_Params_strInAccountValue");
    // Stored for any notice that decodes, since HandleVerifyResult sends this account number back.
    accountUin = p->GetInt("dwSSO_Account_dwAccountUin");
    serviceId = p->GetInt("dwSSO_In_Params_dwInServiceID");
    if (kind == kSsoNoticeLoginResult) {
        if (p->GetBool("bSSO_Result_bSucceed")) {
            const char* info = "SSO_Account_ServiceInfo";
            std::vector<uint8_t> key, buf;
            p->GetBuffer(info, "buf16bytesGTKey_ST", &key);
            // Forces 16 bytes: a shorter key is padded with zeros, a longer one cut.
            key.resize(16);
            if (p->GetBuffer(info, "bufSTOther", &buf)) stOther = buf;
            if (p->GetBuffer(info, "bufServiceTicketHttp", &buf)) httpTicket = buf;
            // The service ticket is what marks the session as logged in, and the key is stored
            // together with it. A success notice without it leaves loggedIn unchanged.
            if (p->GetBuffer(info, "bufServiceTicket", &buf)) {
                serviceTicket = buf;
                gtKey = key;
                loggedIn = kSsoLoggedIn;
                uinFlag = p->GetInt("dwSSO_Account_dwUinFlag");
            }
        } else {
            SsoFailure f = SsoFailureForError(p->GetInt("nSSO_Result_nErrorType"),
                                              p->GetText("strSSO_Result_Failed_strReason"));
            // An event without text passes null, not an empty string. The text pointer belongs to
            // the local f, so a receiver must copy it to keep it.
            if (f.event && pushLoginEvent) pushLoginEvent(f.event, f.text.empty() ? nullptr : f.text.c_str());
            if (f.failed) loggedIn = kSsoLoginFailed;
        }
    } else if (kind == kSsoNoticeVerify) {
        if (loggedIn != kSsoLoggedIn && openVerifyPage) openVerifyPage();
    }
}

void SsoSession::HandleVerifyResult(const std::string& json) {
    if (!sdk_) return;
    std::string ticket, randstr;
    ParseVerifyResult(json, &ticket, &randstr);
    // The page is closed only after the SDK accepts the answer and while it is still open. The
    // callbacks are optional, so they are tested before being called.
    if (sdk_->SubmitVerification(appHandle, accessKey, accountUin, ticket, randstr) && verifyPageOpen &&
        verifyPageOpen() && closeVerifyPage)
        closeVerifyPage();
}
