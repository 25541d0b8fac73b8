/*
 * Asks version servers for a reply and converts it between wire bytes, a host-order struct and a
 * little-endian byte area. VersionServerCheck writes the user file, loads the shuffled addresses,
 * then calls OneAttempt on one after another until a reply is read, in up to five passes.
 * OneAttempt holds one connection from opening to closing and passes the received bytes to
 * ParseVersionReplyHead, then to ParseVersionEntries when a list follows. The kept reply stands
 * apart from this path: a global copied in and out under its own mutex.
 */
#include "net/version_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/update_config.h"
#include "net/proto/proxy.h"
#include "net/proto/socket_url.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    // Blank text leaves here, so the second search below is sure to find a character: " 80\r\n"
    // gives a = 1, last = 2 and a length of 2.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Needs 80 readable bytes at src and 81 writable ones at out. A negative length, or one of 80 and
// more, counts as 80; a zero byte ends the text sooner.
void CutText(const uint8_t* src, int32_t length, char* out) {
    int n = kVersionTextMax;
    if (length >= 0 && length < kVersionTextMax) n = length;
    int k = 0;
    while (k < n && src[k]) {
        out[k] = static_cast<char>(src[k]);
        ++k;
    }
    out[k] = 0;
}

// Reads exactly size bytes within the limit; a peer that sends less is a failure.
bool ReceiveWhole(platform::SocketHandle s, uint8_t* out, size_t size, const VersionCheckHooks& hooks) {
    const uint32_t start = platform::NowMs();
    size_t got = 0;
    while (got < size) {
        if (hooks.stopped && hooks.stopped()) return false;
        // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps
        // past zero.
        const uint32_t spent = platform::NowMs() - start;
        if (spent >= static_cast<uint32_t>(kVersionReceiveLimitMs)) return false;
        // The limit covers the whole read, not one slice: after 9950 ms the slice is 50 ms. The
        // test above keeps it at 1 ms or more.
        const int slice = std::min<int>(100, kVersionReceiveLimitMs - static_cast<int>(spent));
        const int n = ::RecvOnce(s, out + got, size - got, slice);
        // A result of 0 adds nothing and the loop waits on until the limit; a negative one fails
        // the read at once.
        if (n < 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Gives 1 once the needed parts of a reply are read, else -1. noSocket is set just when no socket
// could be opened, which the caller takes as a reason to stop trying addresses.
int OneAttempt(const VersionConfig& cfg, const std::string& address, uint32_t account, uint32_t worldId,
               const VersionCheckHooks& hooks, VersionReply* reply, bool* noSocket) {
    platform::SocketHandle s = platform::OpenTcpSocket();
    if (s < 0) {
        *noSocket = true;
        return -1;
    }
    SocketAddress to;
    int rc = -1;
    // A loop that runs once, so that each break still reaches the close below.
    do {
        if (ResolveAddress(address.c_str(), &to, hooks.stop) != 0) break;
        // The configured port unless the address names its own.
        if (address.find(':') == std::string::npos) to.portNet = static_cast<uint16_t>((cfg.port >> 8) | (cfg.port << 8));
        // Takes the handle by address, so the sends, the reads and the close below must go on
        // using s itself and not an earlier copy.
        if (ConnectViaProxyConfig(&s, to, 10000, hooks.stop) != 0) break;
        uint8_t request[kVersionRequestSize];
        // Five words at offsets 0 to 16 fill the 20 bytes. The world goes before the account here,
        // while WriteUserDat puts the account first.
        bytes::StoreBe32(request, cfg.version);
        bytes::StoreBe32(request + 4, worldId);
        bytes::StoreBe32(request + 8, account);
        bytes::StoreBe32(request + 12, 1);
        bytes::StoreBe32(request + 16, hooks.updaterVersion);
        // In slices that look at the stop request, as the connect and the receive do.
        if (!SendExact(s, request, sizeof request, 10000, hooks.stop)) break;
        uint8_t head[kVersionReplyHead];
        if (!ReceiveWhole(s, head, sizeof head, hooks)) break;
        *reply = VersionReply();
        // The result needs no test: head is exactly the size the parser asks for.
        ParseVersionReplyHead(head, sizeof head, reply);
        // Code 101 alone is followed by an entry list; for other codes the head is the whole
        // reply.
        if (reply->code == 101) {
            uint8_t countBytes[4];
            if (!ReceiveWhole(s, countBytes, 4, hooks)) break;
            // The count is a byte count, at most the entry area.
            const uint32_t bytes = std::min<uint32_t>(bytes::LoadBe32(countBytes), kVersionEntryArea) / 8 * 8;
            // Already rounded down to whole 8-byte entries, so a count of 20 gives 16 bytes, and
            // at most 1024 bytes are allocated whatever the peer sends.
            std::vector<uint8_t> entries(bytes);
            if (bytes && !ReceiveWhole(s, entries.data(), bytes, hooks)) break;
            ParseVersionEntries(entries.data(), bytes, reply);
            for (int i = 0; i < reply->entryCount; ++i) {
                // Each entry of type 1001 has one 264-byte endpoint record after the list, taken
                // in the order of the entries.
                if (reply->entryType[i] != 1001) continue;
                uint8_t rec[kVersionEndpointSize];
                // A record that does not arrive leaves the endpoints as they are and does not fail
                // the attempt, as the head and the list are already read.
                if (!ReceiveWhole(s, rec, sizeof rec, hooks)) continue;
                static const int kSlot[3] = {0, 1, 2};
                for (int b = 0; b < 3 && !hooks.stop.stop_requested(); ++b) {
                    // Three blocks of 88 bytes make the record: a word that is zero for an unused
                    // block, 80 bytes of host text, then the value at 84. Block 1 starts at 88,
                    // with its host at 92 and its value at 172.
                    const uint8_t* blk = rec + b * 88;
                    if (!bytes::LoadBe32(blk)) continue;
                    char host[81];
                    std::memcpy(host, blk + 4, 80);
                    // The host may fill all 80 bytes without a terminator, hence the 81st.
                    host[80] = 0;
                    SocketAddress a;
                    if (ResolveAddress(host, &a, hooks.stop) != 0) continue;
                    // Kept in network order, like the addresses ParseVersionReplyHead copies; a
                    // host that does not resolve leaves the slot's earlier pair in place.
                    reply->endpointAddress[kSlot[b]] = a.addressNet;
                    reply->endpointValue[kSlot[b]] = bytes::LoadBe32(blk + 84);
                }
            }
        }
        rc = 1;
    } while (false);
    ::OsCloseSocket(s);
    return rc;
}

}  // namespace

uint32_t ParseDottedVersion(const char* text) { return ParseVersion(text ? text : ""); }

int ReadVersionConfig(const char* path, VersionConfig* out, RandomGenerator& random) {
    *out = VersionConfig();
    std::FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    std::vector<std::string> found;
    char line[kConfigLineMax + 1];
    while (ReadConfigLine(f, line)) {
        const char* eq = std::strchr(line, '=');
        if (!eq) continue;
        // Splits at the first '=', so a value may hold more of them: "web = a=b" gives the key
        // "web" and the value "a=b".
        const std::string key = Trim(std::string(line, eq - line)), value = Trim(eq + 1);
        if (key == "ver") {
            out->version = ParseDottedVersion(value.c_str());
        } else if (key == "port") {
            out->port = static_cast<uint16_t>(std::atoi(value.c_str()));
        } else if (key == "web") {
            out->web = value.substr(0, 255);
        } else if (key == "exe") {
            out->exe = value.substr(0, 255);
        } else if (key == "app") {
            out->app = value.substr(0, 63);
        } else if (key.size() > 4 && key.compare(0, 4, "addr") == 0 &&
                   key.find_first_not_of("0123456789", 4) == std::string::npos) {
            // The number decides only whether an address counts: addr199 is taken and addr200 is
            // ignored. A bare "addr" has no digits and does not get this far.
            if (std::atoi(key.c_str() + 4) < 200) found.push_back(value);
        }
    }
    std::fclose(f);
    if (found.empty()) return -1;
    random.Seed(platform::NowMs());
    std::vector<int> remaining(found.size());
    for (size_t i = 0; i < remaining.size(); ++i) remaining[i] = static_cast<int>(i);
    // Draws without repeats: the picked index is overwritten by the last one and the list shrinks.
    // From {0,1,2}, picking place 0 emits address 0 and leaves {2,1}.
    while (!remaining.empty()) {
        const size_t pick = static_cast<size_t>(random.Next()) % remaining.size();
        out->addresses.push_back(found[remaining[pick]]);
        remaining[pick] = remaining.back();
        remaining.pop_back();
    }
    return 1;
}

int WriteUserDat(const char* path, uint32_t account, uint32_t worldId) {
    // A read-only file would make the open below fail, so its attributes are reset first.
    if (platform::PathExists(path)) platform::SetNormalAttributes(path);
    std::FILE* f = std::fopen(path, "w+b");
    if (!f) return -1;
    const uint32_t words[4] = {100, account, worldId, 0};
    const bool ok = std::fwrite(words, sizeof words, 1, f) == 1;
    std::fclose(f);
    return ok ? 1 : -1;
}

bool ParseVersionReplyHead(const uint8_t* head, size_t size, VersionReply* r) {
    // Guards the fixed offsets below; the last endpoint value ends at 188 + 24 = 212.
    if (size < static_cast<size_t>(kVersionReplyHead)) return false;
    r->code = static_cast<int32_t>(bytes::LoadBe32(head));
    r->value1 = static_cast<int32_t>(bytes::LoadBe32(head + 4));
    r->value2 = static_cast<int32_t>(bytes::LoadBe32(head + 8));
    r->requiredVersion = bytes::LoadBe32(head + 12);
    r->value4 = static_cast<int32_t>(bytes::LoadBe32(head + 16));
    r->noticeLength = static_cast<int32_t>(bytes::LoadBe32(head + 20));
    // The length is stored as received while the text is cut, so noticeLength may exceed what
    // notice holds.
    CutText(head + 24, r->noticeLength, r->notice);
    r->secondLength = static_cast<int32_t>(bytes::LoadBe32(head + 104));
    CutText(head + 108, r->secondLength, r->second);
    for (int i = 0; i < 3; ++i) {
        // Copied as raw bytes to stay in network order; the value beside it is converted.
        std::memcpy(&r->endpointAddress[i], head + 188 + 8 * i, 4);
        r->endpointValue[i] = bytes::LoadBe32(head + 192 + 8 * i);
    }
    return true;
}

void WriteVersionReplyArea(const VersionReply& r, uint8_t out[kVersionReplyArea]) {
    // Entries beyond the count, and short texts' tails, rely on this zero fill.
    std::memset(out, 0, kVersionReplyArea);
    bytes::StoreLe32(out, static_cast<uint32_t>(r.code));
    bytes::StoreLe32(out + 4, static_cast<uint32_t>(r.value1));
    bytes::StoreLe32(out + 8, static_cast<uint32_t>(r.value2));
    bytes::StoreLe32(out + 12, r.requiredVersion);
    bytes::StoreLe32(out + 16, static_cast<uint32_t>(r.value4));
    bytes::StoreLe32(out + 20, static_cast<uint32_t>(r.noticeLength));
    // Exactly 80 bytes, since the next field starts at 24 + 80 = 104.
    std::memcpy(out + 24, r.notice, kVersionTextMax);
    bytes::StoreLe32(out + 104, static_cast<uint32_t>(r.secondLength));
    std::memcpy(out + 108, r.second, kVersionTextMax);
    for (int i = 0; i < 3; ++i) {
        std::memcpy(out + 188 + 8 * i, &r.endpointAddress[i], 4);
        bytes::StoreLe32(out + 192 + 8 * i, r.endpointValue[i]);
    }
    // At most 128 entries, whose last byte ends at 216 + 8 * 128 = 1240, the size of the area.
    const int n = std::clamp(r.entryCount, 0, kVersionEntryArea / 8);
    // Written in bytes, as on the wire: 3 entries give 24.
    bytes::StoreLe32(out + 212, static_cast<uint32_t>(n * 8));
    for (int i = 0; i < n; ++i) {
        bytes::StoreLe32(out + 216 + 8 * i, r.entryType[i]);
        bytes::StoreLe32(out + 220 + 8 * i, r.entryValue[i]);
    }
}

namespace {
std::mutex g_upgradeReplyMutex;
VersionReply g_upgradeReply;
}  // namespace

void KeepUpgradeReply(const VersionReply& reply) {
    std::lock_guard<std::mutex> lock(g_upgradeReplyMutex);
    g_upgradeReply = reply;
}

// Returns a copy made while the lock is held, so the caller can read it freely during a later
// KeepUpgradeReply; before the first one it is a default reply.
VersionReply KeptUpgradeReply() {
    std::lock_guard<std::mutex> lock(g_upgradeReplyMutex);
    return g_upgradeReply;
}

void ParseVersionEntries(const uint8_t* data, size_t size, VersionReply* r) {
    // Bounded by the data and by the arrays; a tail shorter than 8 bytes is ignored.
    const size_t n = std::min<size_t>(size / 8, kVersionEntryArea / 8);
    r->entryCount = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) {
        r->entryType[i] = bytes::LoadBe32(data + 8 * i);
        r->entryValue[i] = bytes::LoadBe32(data + 8 * i + 4);
    }
}

int VersionServerCheck(uint32_t account, uint32_t worldId, const VersionCheckHooks& hooks, VersionReply* reply) {
    // Done before the configuration is read, so the file is written even when the check then ends
    // for want of addresses. A failed write does not stop the check.
    WriteUserDat(hooks.userDatPath.c_str(), account, worldId);
    VersionConfig cfg;
    RandomGenerator random;
    if (ReadVersionConfig(hooks.configPath.c_str(), &cfg, random) < 0) return -1;
    auto box = [&](int code, const char* text, int value) {
        if (hooks.box) hooks.box(code, text, value);
    };
    auto sleep = [&](uint32_t ms) {
        if (hooks.sleep) hooks.sleep(ms);
    };
    auto stopped = [&] { return hooks.stopped && hooks.stopped(); };
    const char* retry = "连接版本服务器失败，三秒后将自动重试！";
    // A wait of 1 s and then 3 s follows each failed try except the last: two addresses make 10
    // tries and 9 waits.
    for (int pass = 0; pass < 5; ++pass) {
        for (size_t i = 0; i < cfg.addresses.size(); ++i) {
            // This is where a stop during the waits takes effect, before another address is tried.
            if (stopped()) return -1;
            box(109, "正在连接版本服务器", 0);
            if (hooks.attempt) hooks.attempt(cfg.addresses[i]);
            bool noSocket = false;
            if (OneAttempt(cfg, cfg.addresses[i], account, worldId, hooks, reply, &noSocket) == 1) return 1;
            if (noSocket) return -1;
            if (i + 1 < cfg.addresses.size()) {
                sleep(1000);
                box(110, retry, 10);
                sleep(3000);
            }
        }
        if (pass < 4) {
            sleep(1000);
            box(110, retry, 10);
            sleep(3000);
        }
    }
    // A stop during the last try must end quietly, without the failure box.
    if (stopped()) return -1;
    box(0, "连接版本服务器失败！", 0);
    return -1;
}
