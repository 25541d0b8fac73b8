#pragma once
// The automated-test agent: when atptest.cfg switches it on, the client links
// to a test controller, takes input events (message 102) and script snippets
// (message 103) from it and answers each snippet with its numeric result.
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

constexpr int kAtpCodecVersion = 614;
constexpr int kAtpConnectTimeoutMs = 10000;
constexpr int kAtpSendTimeoutMs = 500;
constexpr int kAtpSendBufferSize = 32773;
constexpr int kAtpRecvBufferSize = 150016;
constexpr int kAtpMsgInput = 102;
constexpr int kAtpMsgScript = 103;
constexpr int kAtpHeaderSize = 16;
constexpr int kAtpResultTextSize = 128;

// One protocol connection to the controller (the network layer's link).
class AtpLink {
public:
    virtual ~AtpLink() = default;
    // "host:port" within the time-out; gives up soon after stop is requested.
    virtual bool Connect(const char* address, int timeoutMs, std::stop_token stop) = 0;
    virtual void SetCodecVersion(int version) = 0;
    // One whole message (16-byte header, decoded body) into the buffer: its
    // length, 0 when none is waiting, below 0 on an error.
    virtual int Receive(uint8_t* buffer, int size) = 0;
    // Encodes, enciphers and sends the body as message id.
    virtual bool Send(int messageId, const uint8_t* body, int size, int timeoutMs) = 0;
    virtual void Close() = 0;
};

// Makes the links; installed by the network layer. Without it Connect logs
// "not available" and fails.
using AtpLinkFactory = std::unique_ptr<AtpLink> (*)();
void SetAtpLinkFactory(AtpLinkFactory factory);

// What the agent hands upward: input events and snippets to run.
class IAtpHost {
public:
    virtual ~IAtpHost() = default;
    virtual void PushInputEvent(int code, int first, int second) = 0;
    // Runs the script text in the game's script host and gives the global
    // "ret" as a number (0 when the run failed or ret is no number).
    virtual double RunScript(const char* text) = 0;
};

// A snippet's answer: truncated toward zero; NaN, infinities and values
// beyond 64 bits give 0; the low 32 bits are kept.
int32_t AtpResultFromNumber(double value);

class AtpAgent {
public:
    AtpAgent();
    ~AtpAgent();
    AtpAgent(const AtpAgent&) = delete;
    AtpAgent& operator=(const AtpAgent&) = delete;

    // Reads atptest.cfg; the mode 0..3 (see the class comment). Modes 1 and 3
    // also set the address "host:port".
    int LoadConfig(const char* path);
    bool Connect(int timeoutMs, std::stop_token stop = {});
    void Poll();
    void SendResult(int value);
    void Close();

    void SetHost(IAtpHost* host) { host_ = host; }
    const char* Address() const { return address_; }
    bool HasLink() const { return link_ != nullptr; }

private:
    void HandleMessage(const uint8_t* msg, int length);

    std::unique_ptr<AtpLink> link_;
    std::vector<uint8_t> sendBuffer_;
    std::vector<uint8_t> recvBuffer_;
    char address_[256] = {};
    IAtpHost* host_ = nullptr;
};
