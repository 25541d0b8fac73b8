#pragma once
// The automated-test agent's link to its controller: the game's own protocol
// at codec version 614. The controller sends input events (message 102) and
// script snippets (103); the client answers a snippet with its result (103).
#include <cstdint>
#include <string>
#include <vector>

#include "net/proto/net_link.h"

inline constexpr int kAtpInputMessageId = 102;
inline constexpr int kAtpScriptMessageId = 103;
inline constexpr int kAtpSendBufferSize = 32773;
inline constexpr int kAtpReceiveBufferSize = 150016;

struct AtpMessage {
    enum Kind { kInput, kScript, kOther };
    Kind kind = kOther;
    int id = 0;
    // kInput: {event code, first value, second value} for the input manager.
    int32_t code = 0, value1 = 0, value2 = 0;
    // kScript: the snippet (the integer in front of it is not read).
    std::string script;
};

class AtpNetLink {
public:
    AtpNetLink() = default;
    ~AtpNetLink() { Close(); }
    AtpNetLink(const AtpNetLink&) = delete;
    AtpNetLink& operator=(const AtpNetLink&) = delete;

    // address: "host:port". False at once for an empty address.
    bool Connect(const std::string& address, int timeoutMs);
    bool IsOpen() const { return link_ != nullptr; }
    // The next waiting message: 1 and *out, 0 when none is waiting, -1 when
    // the link was lost (it is closed then, and the loss logged).
    int Receive(AtpMessage* out);
    // Answers a snippet: the value and an empty text, 500 ms time-out.
    bool SendResult(int32_t value);
    void Close();

private:
    NetLinkPtr link_;
    std::vector<uint8_t> send_, receive_;
};
