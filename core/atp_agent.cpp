/*
 * Connects the client to a test controller and carries out the messages it sends. LoadConfig
 * builds the address, Connect opens a link from the installed factory, and Poll then passes each
 * received message to HandleMessage. Input messages go to host_ as events, while script messages
 * run there and send a number back over the same link.
 */
#include "core/atp_agent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/byte_reader.h"
#include "core/file_util.h"
#include "core/log.h"
#include "core/text_util.h"
#include "core/update_config.h"

namespace {


std::unique_ptr<AtpLink> NoLink() {
    LogError("Test controller link: not available");
    return nullptr;
}

// Shared by all agents and never null, so Connect can call it without a check.
AtpLinkFactory g_linkFactory = NoLink;


}  // namespace

void SetAtpLinkFactory(AtpLinkFactory factory) { g_linkFactory = factory ? factory : NoLink; }

// Drops the fraction and keeps the low 32 bits: 4294967301.0 gives 5 and 3000000000.0 gives
// -1294967296. The range test comes first because converting a double outside the int64_t range is
// undefined; NaN and infinities give 0 too.
int32_t AtpResultFromNumber(double value) {
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

AtpAgent::AtpAgent() = default;
AtpAgent::~AtpAgent() { Close(); }

// Returns the mode, or 0 if the file is missing or its settings are incomplete. When a key is
// repeated the last line wins.
int AtpAgent::LoadConfig(const char* path) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return 0;
    int valid = 0;
    int port = 0;
    std::string host;
    char line[kConfigLineMax + 1];
    while (ReadConfigLine(f, line)) {
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        char* key = line;
        char* value = eq + 1;
        TrimWhitespace(key);
        TrimWhitespace(value);
        if (!*key || !*value) continue;
        if (std::strcmp(key, "valid") == 0)
            valid = std::atoi(value);
        else if (std::strcmp(key, "host") == 0)
            host = value;
        else if (std::strcmp(key, "port") == 0)
            port = std::atoi(value);
    }
    std::fclose(f);
    // Mode 2 needs no host or port and leaves address_ as it was.
    if (valid == 2) return 2;
    if ((valid == 1 || valid == 3) && !host.empty() && port != 0) {
        SafeSprintf(address_, sizeof address_, "%s:%d", host.c_str(), port);
        return valid;
    }
    return 0;
}

bool AtpAgent::Connect(int timeoutMs, std::stop_token stop) {
    if (!address_[0]) return false;
    std::unique_ptr<AtpLink> link = g_linkFactory();
    if (!link || !link->Connect(address_, timeoutMs, std::move(stop))) return false;
    link->SetCodecVersion(kAtpCodecVersion);
    // Stored only after the connection succeeded, so a failed attempt leaves the agent's link and
    // buffers unchanged.
    link_ = std::move(link);
    sendBuffer_.assign(kAtpSendBufferSize, 0);
    recvBuffer_.assign(kAtpRecvBufferSize, 0);
    return true;
}

void AtpAgent::Poll() {
    // link_ is tested each round because the host code run by a message may close the agent.
    while (link_) {
        int n = link_->Receive(recvBuffer_.data(), static_cast<int>(recvBuffer_.size()));
        if (n <= 0) break;
        if (n > static_cast<int>(recvBuffer_.size())) n = static_cast<int>(recvBuffer_.size());
        HandleMessage(recvBuffer_.data(), n);
    }
}

void AtpAgent::HandleMessage(const uint8_t* msg, int length) {
    ByteReader header(msg, static_cast<size_t>(length));
    uint16_t headerLength = 0, bodyLength = 0, id = 0;
    if (!header.U16BE(headerLength) || !header.U16BE(bodyLength) || !header.U16BE(id) ||
        headerLength < kAtpHeaderSize || headerLength > length) {
        LogError("Test controller: malformed message header");
        return;
    }
    // The body is what follows the header, never more than was received.
    const uint8_t* bodyStart = msg + headerLength;
    size_t bodySize = static_cast<size_t>(length - headerLength);
    // With 100 bytes received and a header of 20, a stated body of 50 gives 50 and one of 500
    // gives 80.
    if (bodyLength < bodySize) bodySize = bodyLength;
    ByteReader body(bodyStart, bodySize);
    if (id == kAtpMsgInput) {
        int32_t code, first, second;
        if (!body.I32(code) || !body.I32(first) || !body.I32(second)) {
            LogError("Test controller: short input message");
            return;
        }
        if (host_) host_->PushInputEvent(code, first, second);
        return;
    }
    if (id == kAtpMsgScript) {
        if (!body.Skip(4)) {
            LogError("Test controller: short script message");
            return;
        }
        const uint8_t* text;
        size_t rest = body.Remaining();
        body.View(rest, text);
        size_t len = 0;
        while (len < rest && text[len]) ++len;
        // The text is copied out of the receive buffer before the host runs it, and it need not
        // end in a zero byte. The prefix makes it the right-hand side of an assignment to ret.
        std::string script = "ret = " + std::string(reinterpret_cast<const char*>(text), len);
        // Without a host the controller still gets a reply, with the value 0.
        double ret = host_ ? host_->RunScript(script.c_str()) : 0.0;
        SendResult(AtpResultFromNumber(ret));
    }
}

// The reply is the value in four little-endian bytes followed by a text area filled with zeros.
void AtpAgent::SendResult(int value) {
    if (!link_ || sendBuffer_.empty()) return;
    bytes::StoreLe32(sendBuffer_.data(), static_cast<uint32_t>(value));
    std::memset(sendBuffer_.data() + 4, 0, kAtpResultTextSize);
    link_->Send(kAtpMsgScript, sendBuffer_.data(), 4 + kAtpResultTextSize, kAtpSendTimeoutMs);
}

// May be called repeatedly; the missing link ends later calls early and also makes Poll and
// SendResult do nothing.
void AtpAgent::Close() {
    if (!link_) return;
    link_->Close();
    link_.reset();
    sendBuffer_.clear();
    sendBuffer_.shrink_to_fit();
    recvBuffer_.clear();
    recvBuffer_.shrink_to_fit();
}
