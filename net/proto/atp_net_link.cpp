#include "net/proto/atp_net_link.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"

bool AtpNetLink::Connect(const std::string& address, int timeoutMs) {
    Close();
    if (address.empty()) return false;
    const std::string url = "tcp://" + address;
    if (vnet_connect(&link_, url.c_str(), timeoutMs) != 0) return false;
    link_->codecVersion = kLoginCodecVersion;
    send_.assign(kAtpSendBufferSize, 0);
    receive_.assign(kAtpReceiveBufferSize, 0);
    return true;
}

int AtpNetLink::Receive(AtpMessage* out) {
    if (!link_) return 0;
    const int r = RecvServerMessage(link_.get(), receive_.data(), static_cast<int>(receive_.size()), 0, false);
    if (r < 0) {
        LogMessage("test controller link lost");
        Close();
        return -1;
    }
    if (r == 0) return 0;
    const MessageHeader h = MessageHeader::ReadHost(receive_.data());
    ByteReader body(receive_.data() + h.headerLength, static_cast<size_t>(r - h.headerLength));
    *out = AtpMessage{};
    out->id = h.id;
    if (h.id == kAtpInputMessageId && body.I32(out->code) && body.I32(out->value1) && body.I32(out->value2)) {
        out->kind = AtpMessage::kInput;
    } else if (h.id == kAtpScriptMessageId && body.Skip(4)) {
        std::string text;
        body.FixedText(body.Remaining(), text);
        out->kind = AtpMessage::kScript;
        out->script = std::move(text);
    }
    return 1;
}

bool AtpNetLink::SendResult(int32_t value) {
    if (!link_ || send_.empty()) return false;
    bytes::StoreLe32(send_.data(), static_cast<uint32_t>(value));
    std::memset(send_.data() + 4, 0, 128);
    return SendClientMessage(link_.get(), kAtpScriptMessageId, send_.data(), static_cast<int>(send_.size()), 500, 0, 0) > 0;
}

void AtpNetLink::Close() {
    vnet_close(&link_);
    send_.clear();
    send_.shrink_to_fit();
    receive_.clear();
    receive_.shrink_to_fit();
}
