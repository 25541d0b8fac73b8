/*
 * Carries the test agent's messages over a tcp link of its own, using the client's codec and
 * handing frames up with their header in network order.
 */
#include "net/proto/atp_net_link.h"

#include <algorithm>
#include <string>

#include "core/byte_reader.h"
#include "core/log.h"

bool AtpNetLink::Connect(const char* address, int timeoutMs, std::stop_token stop) {
    // The old link goes first, so a failed connect leaves none behind.
    Close();
    if (!address || !*address) return false;
    const std::string url = std::string("tcp://") + address;
    return vnet_connect(&link_, url.c_str(), timeoutMs, std::move(stop)) == 0;
}

void AtpNetLink::SetCodecVersion(int version) {
    if (link_) link_->codecVersion = version;
}

int AtpNetLink::Receive(uint8_t* buffer, int size) {
    if (!link_ || !buffer) return 0;
    const int r = RecvServerMessage(link_.get(), buffer, size, 0, false);
    if (r < 0) {
        LogMessage("test controller link lost");
        Close();
        return -1;
    }
    if (r == 0) return 0;
    // The agent reads the header as it travels, and the record as its body.
    const int headerLength = bytes::LoadLe16(buffer);
    // The size field is rewritten to the record's length, capped at 65535: 40 bytes with a header
    // of 8 store 32. It must precede MessageHeaderToNet, which changes the byte order.
    bytes::StoreLe16(buffer + 2, static_cast<uint16_t>(std::min(r - headerLength, 0xFFFF)));
    MessageHeaderToNet(buffer);
    return r;
}

bool AtpNetLink::Send(int messageId, const uint8_t* body, int size, int timeoutMs) {
    return link_ && SendClientMessage(link_.get(), messageId, body, size, timeoutMs, 0, 0) > 0;
}

void AtpNetLink::Close() { vnet_close(&link_); }

namespace {
std::unique_ptr<AtpLink> MakeAtpNetLink() { return std::make_unique<AtpNetLink>(); }
}  // namespace

void InstallAtpNetLink() { SetAtpLinkFactory(MakeAtpNetLink); }
