#pragma once
// Sign-on for accounts that are not test accounts: the sign-on layer
// (core/sso_session) loads our component (net/proto/sso_component) through
// its SDK factory; the component asks the password verifier at the log-in
// server address. The log-in worker calls Login; a verified log-in's notice
// is handled by the layer on the main thread (Drain, once per frame), and
// the worker waits on a condition for that result, at most 15 s a time, in
// slices that look at its stop request.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/sso_session.h"
#include "net/login_flow.h"

class SsoComponent;

class SignOnBridge : public ISignOn {
public:
    // verifierUrl: "tcp://host:port" of the password verifier.
    explicit SignOnBridge(std::string verifierUrl);
    ~SignOnBridge() override;
    SignOnBridge(const SignOnBridge&) = delete;
    SignOnBridge& operator=(const SignOnBridge&) = delete;

    // The password verifier the next ask goes to ("tcp://host:port"); the
    // log-in workers read it while the main thread may change it.
    void SetVerifierUrl(std::string url);
    std::string VerifierUrl();

    // Main thread, once per frame: the component's notices reach the layer.
    void Drain();
    SsoSession& session() { return session_; }

    // The continue step of a log-in that waits for a picture's code (main
    // thread, from the log-in page): the application value and access key
    // name the log-in; the code goes to its waiting worker, which asks the
    // verifier. False (logged) when they name another log-in.
    bool ContinueVerification(int32_t appHandle, const std::u16string& accessKey, const std::string& code);

    int Login(const std::string& account, const uint8_t digest[16], uint8_t key[16], std::stop_token stop) override;
    int SubmitCode(const std::string& code, uint8_t key[16], std::stop_token stop) override;
    std::vector<uint8_t> VerificationImage() override;
    void Release() override;
    std::vector<uint8_t> ServiceTicket() override { return session_.serviceTicket; }
    void EndSession(const std::string& account) override;

private:
    friend std::unique_ptr<ISsoSdk> MakeSignOnComponent(const std::string& modulePath);
    // Waits for the layer's result of a verified log-in (on the platform
    // clock, in slices of at most 100 ms); 0 with the key, -2 when it did
    // not come in time, -3 when asked to stop.
    int AwaitResult(int status, uint8_t key[16], const std::stop_token& stop);

    std::string url_;  // guarded by mutex_
    SsoSession session_;
    SsoComponent* component_ = nullptr;  // owned by the layer
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> notices_;
    uint8_t result_ = 0;  // the layer's log-in result byte after a notice
    uint8_t key_[16] = {};
};

// The factory the layer loads the component through.
std::unique_ptr<ISsoSdk> MakeSignOnComponent(const std::string& modulePath);
