/*
 * Tests a log-in session against a fake SDK instead of a real one. A test fills a Notice and
 * passes its address to HandleNotice; the fake's Decode casts it back and gives the session a
 * parameter reader over a copy. Calls made to the SDK are recorded in the log behind g_sdk, while
 * requests to the host program land in Events through the callbacks that Wire installs. The log
 * and the factory must be set before LoadSdk, because the factory writes to the log as soon as it
 * is called.
 */
#include "core/sso_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/core_test_util.h"

namespace {

// An SDK whose notices carry their parameters as the test wrote them.
struct Notice {
    std::map<std::string, int> ints;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<uint8_t>> buffers;
};

// Reads parameters from its own copy of the notice, so the caller's object may change or go away.
// A name that was not set reads as 0, false or empty text, which lets a test fill in only the
// values it needs.
class FakeParams final : public ISsoParams {
public:
    explicit FakeParams(const Notice& n) : n_(n) {}
    int32_t GetInt(const char* name) override { return n_.ints.count(name) ? n_.ints.at(name) : 0; }
    bool GetBool(const char* name) override { return n_.bools.count(name) && n_.bools.at(name); }
    std::string GetText(const char* name) override { return n_.texts.count(name) ? n_.texts.at(name) : ""; }
    // The first name is ignored and the lookup uses the second alone. A missing buffer returns
    // false and leaves *out untouched.
    bool GetBuffer(const char*, const char* name, std::vector<uint8_t>* out) override {
        if (!n_.buffers.count(name)) return false;
        *out = n_.buffers.at(name);
        return true;
    }

private:
    Notice n_;
};

struct SdkLog {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> submits;
    int handBacks = 0;
};
// The factory is a plain function and gives its SDK away, so both reach the test's log through
// this pointer. Neither checks it for null, so it must point at a live log whenever one of them
// runs.
SdkLog* g_sdk = nullptr;

class FakeSdk final : public ISsoSdk {
public:
    bool Initialize() override { return true; }
    bool InitApp(int, const char* appId, int32_t* handle, std::u16string* key) override {
        EXPECT_STREQ(appId, "YxKwq");
        *handle = 77;
        *key = u"key";
        return true;
    }
    // The data arrives untyped, so the cast holds only when the test passed a real Notice. The
    // size check catches a length that was changed on the way.
    std::unique_ptr<ISsoParams> Decode(const void* data, size_t size) override {
        EXPECT_EQ(size, sizeof(Notice));
        return std::make_unique<FakeParams>(*static_cast<const Notice*>(data));
    }
    bool HandBack(int32_t, const std::u16string&, const std::u16string&) override {
        ++g_sdk->handBacks;
        return true;
    }
    bool SubmitVerification(int32_t handle, const std::u16string&, int32_t, const std::string& t,
                            const std::string& r) override {
        EXPECT_EQ(handle, 77);
        g_sdk->submits.emplace_back(t, r);
        return true;
    }
    void Shutdown(int32_t, const std::u16string&) override {}
};

std::unique_ptr<ISsoSdk> MakeSdkInProgramFolder(const std::string& path) {
    g_sdk->paths.push_back(path);
    // A search from position 0 can match only at the start, so this is a prefix test:
    // "prog\\Passkeep.dll" gets an SDK, "win/Passkeep.dll" gets null.
    if (path.rfind("prog", 0) != 0) return nullptr;
    return std::make_unique<FakeSdk>();
}

struct Events {
    std::vector<std::pair<int, std::string>> posted;
    int pageOpens = 0;
    int pageCloses = 0;
};

// The callbacks hold e by reference, so e must be alive whenever the session calls one of them.
void Wire(SsoSession& s, Events& e) {
    // A null text is recorded as "(none)", because a std::string must not be built from a null
    // pointer.
    s.pushLoginEvent = [&e](int ev, const char* text) { e.posted.emplace_back(ev, text ? text : "(none)"); };
    s.openVerifyPage = [&e] { ++e.pageOpens; };
    s.closeVerifyPage = [&e] { ++e.pageCloses; };
    // The page counts as open while opens exceed closes: after one open 1 > 0 is true, and after
    // its close 1 > 1 is false.
    s.verifyPageOpen = [&e] { return e.pageOpens > e.pageCloses; };
}

}  // namespace

TEST(SsoSession, HexAndVerifyResult) {
    const uint8_t b[] = {0x00, 0x1F, 0xA0, 0xFF};
    EXPECT_EQ(HexUpper(b, 4), "001FA0FF");
    EXPECT_EQ(HexUpper(b, 0), "");
    struct Case {
        const char* json;
        const char* ticket;
        const char* randstr;
    };
    // Input that is not a JSON object gives two empty texts, and so does a missing key for its own
    // field. A number is turned into text, so 5 becomes "5", but a nested object gives empty text.
    const Case cases[] = {
        {"{\"ticket\":\"t1\",\"randstr\":\"r1\"}", "t1", "r1"},
        {"{\"ticket\":\"t1\"}", "t1", ""},
        {"not json", "", ""},
        {"[1,2]", "", ""},
        {"{\"ticket\":{\"x\":1},\"randstr\":5}", "", "5"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start as "old", so a case that expects empty text also proves that the
        // parser overwrites them.
        std::string t = "old", r = "old";
        ParseVerifyResult(c.json, &t, &r);
        EXPECT_EQ(t, c.ticket) << c.json;
        EXPECT_EQ(r, c.randstr) << c.json;
    }
}

TEST(SsoSession, FailureTable) {
    struct Case {
        int type;
        int event;
        std::string text;
        bool failed;
    };
    // Types 1 and 2 are not failures. Types 3, 11, 34 and 55 share event 22 and pass the SDK's
    // description on, types 12, 51, 54 and 71 have their own events without text, and type 35
    // replaces "why" with a fixed message.
    const Case cases[] = {
        {1, 14, "", false},   {2, 0, "", false},    {3, 22, "why", true},  {11, 22, "why", true},
        {34, 22, "why", true}, {55, 22, "why", true}, {12, 15, "", true},   {51, 17, "", true},
        {54, 20, "", true},   {71, 16, "", true},   {35, 22, "遇到内部错误,错误代码为/C2035/C00", true},
    };
    for (const Case& c : cases) {
        SsoFailure f = SsoFailureForError(c.type, "why");
        EXPECT_EQ(f.event, c.event) << c.type;
        EXPECT_EQ(f.text, c.text) << c.type;
        EXPECT_EQ(f.failed, c.failed) << c.type;
    }
}

TEST(SsoSession, WithoutSdkNothingFaults) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    SsoSession s;
    Events e;
    Wire(s, e);
    // No fake factory is set in this test, so no folder yields an SDK. The calls that follow must
    // then do nothing visible: no page opens and no event is posted.
    s.LoadSdk({"sys", "win", "prog"});
    EXPECT_FALSE(s.HasSdk());
    EXPECT_NE(in.Log().find("load ssodll failed..."), std::string::npos);
    s.Init();
    Notice n;
    s.HandleNotice(kSsoNoticeVerify, &n, sizeof n);
    s.HandleVerifyResult("{}");
    s.Restart();
    s.Shutdown();
    EXPECT_EQ(e.pageOpens, 0);
    EXPECT_TRUE(e.posted.empty());
}

TEST(SsoSession, NoticesAndVerification) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    SdkLog log;
    g_sdk = &log;
    SetSsoSdkFactory(MakeSdkInProgramFolder);
    SsoSession s;
    Events e;
    Wire(s, e);
    s.LoadSdk({"sys", "win/", "prog"});
    ASSERT_TRUE(s.HasSdk());
    // The folders are tried in order until one yields an SDK. A backslash is added only where the
    // folder does not already end in a separator, so "win/" keeps its slash.
    EXPECT_EQ(log.paths, (std::vector<std::string>{"sys\\Passkeep.dll", "win/Passkeep.dll", "prog\\Passkeep.dll"}));
    s.Init();
    EXPECT_EQ(s.appHandle, 77);
    EXPECT_EQ(s.clientVersion, 0x203701);
    EXPECT_EQ(s.clientKind, 2);
    EXPECT_NE(in.Log().find("Init Passkeep SDK Succeed..."), std::string::npos);

    // Error 2 posts nothing and leaves the state; error 35 posts the internal-error text.
    Notice fail;
    // Type 2 maps to event 0 in the failure table, and here that means no event at all.
    fail.ints["nSSO_Result_nErrorType"] = 2;
    s.HandleNotice(kSsoNoticeLoginResult, &fail, sizeof fail);
    EXPECT_TRUE(e.posted.empty());
    EXPECT_EQ(s.loggedIn, 0);
    fail.ints["nSSO_Result_nErrorType"] = 35;
    s.HandleNotice(kSsoNoticeLoginResult, &fail, sizeof fail);
    ASSERT_EQ(e.posted.size(), 1u);
    EXPECT_EQ(e.posted[0], std::make_pair(22, std::string("遇到内部错误,错误代码为/C2035/C00")));
    EXPECT_EQ(s.loggedIn, 31);
    // A verification notice before a successful log-in opens page 3.
    Notice verify;
    s.HandleNotice(kSsoNoticeVerify, &verify, sizeof verify);
    EXPECT_EQ(e.pageOpens, 1);
    // Its result is submitted, and the open page closed; a non-JSON result submits empty texts.
    s.HandleVerifyResult("{\"ticket\":\"abc\",\"randstr\":\"xyz\"}");
    // The first result already closed the page, so verifyPageOpen now returns false. This one is
    // still submitted, but the close count stays at 1.
    s.HandleVerifyResult("garbage");
    ASSERT_EQ(log.submits.size(), 2u);
    EXPECT_EQ(log.submits[0], std::make_pair(std::string("abc"), std::string("xyz")));
    EXPECT_EQ(log.submits[1], std::make_pair(std::string(), std::string()));
    EXPECT_EQ(e.pageCloses, 1);

    Notice ok;
    ok.bools["bSSO_Result_bSucceed"] = true;
    ok.ints["dwSSO_Account_dwAccountUin"] = 10001;
    ok.ints["dwSSO_Account_dwUinFlag"] = 5;
    ok.buffers["bufServiceTicket"] = {1, 2, 3};
    ok.buffers["buf16bytesGTKey_ST"] = std::vector<uint8_t>(16, 9);
    ok.buffers["bufServiceTicketHttp"] = {4};
    s.HandleNotice(kSsoNoticeLoginResult, &ok, sizeof ok);
    EXPECT_EQ(s.loggedIn, 1);
    EXPECT_EQ(s.accountUin, 10001);
    EXPECT_EQ(s.uinFlag, 5) << "the account's flags, read from the SDK's account object";
    EXPECT_EQ(s.serviceTicket, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(s.gtKey, std::vector<uint8_t>(16, 9));
    EXPECT_EQ(s.httpTicket, (std::vector<uint8_t>{4}));
    // None of the three buffers set above feeds this field.
    EXPECT_TRUE(s.stOther.empty());
    // After a successful log-in the verification notice opens nothing.
    s.HandleNotice(kSsoNoticeVerify, &verify, sizeof verify);
    EXPECT_EQ(e.pageOpens, 1);
    // Must run before g_sdk is cleared, because HandBack counts through that pointer.
    s.Shutdown();
    EXPECT_EQ(log.handBacks, 1);
    EXPECT_EQ(s.uinFlag, 0) << "handed back with the account";
    // The factory is set for the whole program, not for one session, so it is reset to keep this
    // fake out of later tests.
    SetSsoSdkFactory(nullptr);
    g_sdk = nullptr;
}
