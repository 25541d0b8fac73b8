#pragma once
// The automated-test agent's real link to its controller: the game's own
// protocol (server table in, client table out) at the codec version the agent
// sets (614). Installed as the agent's link factory by InstallAtpNetLink.
#include <cstdint>

#include "core/atp_agent.h"
#include "net/proto/net_link.h"

class AtpNetLink : public AtpLink {
public:
    AtpNetLink() = default;
    ~AtpNetLink() override { Close(); }
    AtpNetLink(const AtpNetLink&) = delete;
    AtpNetLink& operator=(const AtpNetLink&) = delete;

    // address: "host:port".
    bool Connect(const char* address, int timeoutMs, std::stop_token stop = {}) override;
    void SetCodecVersion(int version) override;
    // One message: the header in network order with the decoded record's
    // length as its body length, then the record. 0 when none is waiting;
    // -1 when the link was lost (it is closed then, and the loss logged).
    int Receive(uint8_t* buffer, int size) override;
    bool Send(int messageId, const uint8_t* body, int size, int timeoutMs) override;
    void Close() override;
    bool IsOpen() const { return link_ != nullptr; }

private:
    NetLinkPtr link_;
};

// Makes AtpNetLink the agent's link (the agent's default has none).
void InstallAtpNetLink();
