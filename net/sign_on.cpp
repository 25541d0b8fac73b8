/*
 * Lets a worker log in while the session's data stays with the main thread. The component's
 * notices are queued under mutex_; Drain feeds them to session_, publishes the result and the key,
 * and wakes the worker waiting in AwaitResult. Drain therefore has to keep running during Login
 * and SubmitCode, or a verified log-in ends in a timeout. mutex_ also covers the verifier address,
 * which may change between asks.
 */
#include "net/sign_on.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/web_pages.h"
#include "platform/clock.h"
#include "net/proto/sso_component.h"

namespace {

// The bridge the factory hands its component to (one per process).
SignOnBridge* g_bridge = nullptr;
constexpr int kVerifierTimeoutMs = 10000;
// Waits that a stop request must end look at it this often.
constexpr int kSignOnSliceMs = 100;

// Writing through a volatile pointer keeps the compiler from dropping the stores, which it may do
// for memory that is not read again.
void Wipe(uint8_t* p, size_t n) {
    volatile uint8_t* v = p;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

}  // namespace

std::unique_ptr<ISsoSdk> MakeSignOnComponent(const std::string&) {
    SignOnBridge* b = g_bridge;
    if (!b) return nullptr;
    auto c = std::make_unique<SsoComponent>(
        // Each ask goes to the log-in server address of the moment.
        [b](const SsoComponent::Request& r, std::vector<uint8_t>* block) {
            return AskSsoVerifier(b->VerifierUrl().c_str(), r, block, kVerifierTimeoutMs);
        },
        [b](uint32_t kind, std::vector<uint8_t> data) {
            // This may run on the worker, so the notice is only queued; handling it here would
            // touch session_ outside the main thread.
            std::lock_guard<std::mutex> lock(b->mutex_);
            b->notices_.emplace_back(kind, std::move(data));
        },
        [](int event, const char* text) { PushLoginEvent(event, text); });
    // A borrowed pointer: ownership of the component goes to the factory's caller.
    b->component_ = c.get();
    return c;
}

SignOnBridge::SignOnBridge(std::string verifierUrl) : url_(std::move(verifierUrl)) {
    // Set before the factory is registered, since MakeSignOnComponent returns null without a
    // bridge.
    g_bridge = this;
    SetSsoSdkFactory(MakeSignOnComponent);
    session_.pushLoginEvent = [](int event, const char* text) { PushLoginEvent(event, text); };
    // The verification page is the game device's third page.
    session_.openVerifyPage = [] { GetWebPages().OpenWebPage3(); };
    session_.closeVerifyPage = [] { GetWebPages().CloseWebPage3(); };
    session_.verifyPageOpen = [] { return GetWebPages().IsOpen(3); };
    session_.LoadSdk({"."});
    session_.Init();
    SetSignOn(this);
}

SignOnBridge::~SignOnBridge() {
    SetSignOn(nullptr);
    session_.Shutdown();
    SetSsoSdkFactory(nullptr);
    if (g_bridge == this) g_bridge = nullptr;
    Wipe(key_, sizeof key_);
}

void SignOnBridge::SetVerifierUrl(std::string url) {
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = std::move(url);
}

std::string SignOnBridge::VerifierUrl() {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
}

void SignOnBridge::Drain() {
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> notices;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notices.swap(notices_);
    }
    // Without this return, a drain with no notices would copy the loggedIn of an earlier log-in
    // over the result_ that Login has just reset to 0, and the worker would take it for the new
    // answer.
    if (notices.empty()) return;
    for (auto& [kind, data] : notices) {
        session_.HandleNotice(kind, data.data(), data.size());
        Wipe(data.data(), data.size());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = session_.loggedIn;
    if (result_ == kSsoLoggedIn && session_.gtKey.size() >= 16) std::memcpy(key_, session_.gtKey.data(), 16);
    done_.notify_all();
}

// A status other than kSsoVerified passes straight through. -3 means stopped, -2 timed out or not
// logged in, and key is written only when kSsoVerified is returned.
int SignOnBridge::AwaitResult(int status, uint8_t key[16], const std::stop_token& stop) {
    if (status != kSsoVerified) return status;
    const uint32_t start = platform::NowMs();
    std::unique_lock<std::mutex> lock(mutex_);
    while (result_ == 0) {
        // The main thread may be the one stopping this worker: it drains
        // nothing while it waits for the join.
        if (stop.stop_requested()) {
            LogMessage("sign-on: stopped while the verified log-in waited for its result");
            return -3;
        }
        if (platform::NowMs() - start >= kSignOnWaitMs) {
            LogMessage("sign-on: the verified log-in was not taken within %u ms", kSignOnWaitMs);
            return -2;
        }
        // Waiting lets go of mutex_ so that Drain can store the result. A stop request does not
        // signal done_, so the slice bounds how long it goes unseen.
        done_.wait_for(lock, std::chrono::milliseconds(kSignOnSliceMs));
    }
    if (result_ != kSsoLoggedIn) return -2;
    std::memcpy(key, key_, 16);
    Wipe(key_, sizeof key_);
    return kSsoVerified;
}

int SignOnBridge::Login(const std::string& account, const uint8_t digest[16], uint8_t key[16], std::stop_token stop) {
    if (!component_) return -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reset before the component is called: a notice may be drained before AwaitResult starts,
        // and a later reset would erase that result. The lock is released first, because the
        // component's callbacks take mutex_ themselves.
        result_ = 0;
    }
    return AwaitResult(component_->Login(account, digest, stop), key, stop);
}

bool SignOnBridge::ContinueVerification(int32_t appHandle, const std::u16string& accessKey, const std::string& code) {
    if (appHandle != session_.appHandle || accessKey != session_.accessKey) {
        LogError("sign-on: the code continues no log-in of this session");
        return false;
    }
    SubmitSignOnCode(code);
    return true;
}

int SignOnBridge::SubmitCode(const std::string& code, uint8_t key[16], std::stop_token stop) {
    if (!component_) return -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        result_ = 0;
    }
    return AwaitResult(component_->SubmitCode(code, stop), key, stop);
}

std::vector<uint8_t> SignOnBridge::VerificationImage() { return component_ ? component_->VerificationImage() : std::vector<uint8_t>(); }

void SignOnBridge::Release() {
    // Ends the previous log-in's session with the component (main thread data
    // is not touched: the component forgets what it kept).
    if (component_) component_->HandBack(session_.appHandle, session_.accessKey, std::u16string());
}

void SignOnBridge::EndSession(const std::string& account) {
    session_.SetClientUin(account);
    session_.Release();
}
